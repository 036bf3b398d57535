/*
 * Plain blocking socket calls to the loopback address, with small parsers for the raw answers that
 * come back. `readAnswer` cuts one answer at a time out of the stream and keeps what it read
 * beyond it in `pending_`, where the next `readAnswer` or `readAll` starts. A descriptor of -1
 * marks an object with no connection, after a failed connect or a move.
 */
#include "RawSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace zaviro::devserver::test {

RawSocket::RawSocket(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  // Set before connecting, so the limit covers every later read and write.
  timeval wait{30, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RawSocket::~RawSocket() {
  if (fd_ >= 0) ::close(fd_);
}

RawSocket::RawSocket(RawSocket&& other) noexcept
    : fd_(other.fd_), pending_(std::move(other.pending_)) {
  // Otherwise both destructors would close the same descriptor.
  other.fd_ = -1;
}

bool RawSocket::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error; a SIGPIPE would end the whole
    // test process. A short write is normal, so the loop goes on with the rest.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void RawSocket::halfClose() {
  ::shutdown(fd_, SHUT_WR);
}

std::string RawSocket::readAll() {
  std::string out = std::exchange(pending_, std::string());
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // End of stream, timeout and error all end here with what has arrived so far.
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string RawSocket::readAnswer() {
  std::string& out = pending_;
  char buffer[65536];
  for (;;) {
    const auto end = out.find("\r\n\r\n");
    if (end != std::string::npos) {
      std::size_t length = 0;
      // The header must start before the blank line, so the same text in a body is not taken for
      // it; 16 is the length of "Content-Length: ". With the blank line at 80 and a length of 20,
      // the answer is 80 + 4 + 20 = 104 bytes. Without the header the body counts as empty.
      const auto at = out.find("Content-Length: ");
      if (at != std::string::npos && at < end)
        length = std::strtoull(out.c_str() + at + 16, nullptr, 10);
      if (out.size() >= end + 4 + length) {
        std::string answer = out.substr(0, end + 4 + length);
        out.erase(0, end + 4 + length);  // the next answer's bytes stay
        return answer;
      }
    }
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::exchange(out, std::string());
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

bool RawSocket::answerWaiting() {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

bool RawSocket::closedByPeer() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    // A timeout sets another errno and so gives false.
    return n == 0 || errno == ECONNRESET;
  }
}

int statusOf(std::string_view answer) {
  // Nine characters of prefix and three digits make the 12 needed.
  if (answer.substr(0, 9) != "HTTP/1.1 " || answer.size() < 12) return 0;
  return std::atoi(std::string(answer.substr(9, 3)).c_str());
}

std::string bodyOf(std::string_view answer) {
  const auto end = answer.find("\r\n\r\n");
  return end == std::string_view::npos ? std::string() : std::string(answer.substr(end + 4));
}

long peakResidentKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

void allowManyFiles() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    // A process may raise its soft limit up to the hard one without privileges.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace zaviro::devserver::test
