#include "platform/oauth/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace zaviro::platform {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::map<std::string, std::string> parseQuery(std::string_view query) {
  std::map<std::string, std::string> values;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const auto eq = pair.find('=');
    std::string key = decode(pair.substr(0, eq));
    // The first value of a key counts: a repeated one cannot replace it.
    if (!key.empty() && values.count(key) == 0)
      values[key] = eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return values;
}

}  // namespace

LoopbackRedirect::~LoopbackRedirect() {
  close();
}

bool LoopbackRedirect::listen() {
  close();
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close();
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

void LoopbackRedirect::close() {
  dropConnection();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
  port_ = 0;
}

void LoopbackRedirect::dropConnection() {
  if (connection_ >= 0) ::close(connection_);
  connection_ = -1;
  received_.clear();
}

std::string LoopbackRedirect::redirectUri() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/callback";
}

void LoopbackRedirect::answer(int fd, int status, const std::string& body) {
  const std::string head =
      "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
      "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  const std::string all = head + body;
  std::size_t sent = 0;
  while (sent < all.size()) {
    const ssize_t n = ::send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the browser went away: nothing more to tell it
    sent += static_cast<std::size_t>(n);
  }
}

std::optional<std::map<std::string, std::string>> LoopbackRedirect::poll() {
  if (listener_ < 0) return std::nullopt;
  if (connection_ < 0) {
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection_ < 0) return std::nullopt;
  }
  char buffer[2048];
  for (;;) {
    const ssize_t n = ::recv(connection_, buffer, sizeof buffer, 0);
    if (n > 0) {
      received_.append(buffer, static_cast<std::size_t>(n));
      if (received_.size() > kMaxRequestBytes) {
        dropConnection();
        return std::nullopt;
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    dropConnection();  // closed or failed before a whole request
    return std::nullopt;
  }
  const auto end = received_.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;  // more next frame
  const std::string_view line = std::string_view(received_).substr(0, received_.find("\r\n"));
  std::string_view target;
  if (line.substr(0, 4) == "GET ") {
    target = line.substr(4);
    target = target.substr(0, target.find(' '));
  }
  const auto question = target.find('?');
  const std::string_view path = target.substr(0, question);
  if (path != "/callback") {
    answer(connection_, 404, "");
    dropConnection();
    return std::nullopt;
  }
  auto values = parseQuery(question == std::string_view::npos ? std::string_view()
                                                              : target.substr(question + 1));
  answer(connection_, 200,
         "<!doctype html><html lang=\"ar\" dir=\"rtl\"><head><meta charset=\"utf-8\"><title>زافيرو"
         "</title></head><body style=\"font-family:sans-serif;text-align:center;margin-top:3rem\">"
         "<h1>تمّ تسجيل الدخول. يمكنك إغلاق هذه الصفحة والعودة إلى زافيرو.</h1></body></html>");
  close();
  return values;
}

}  // namespace zaviro::platform
