#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zaviro::testsupport {

// A listening socket on 127.0.0.1 at a free port, closed on exec: what a
// test's own stand-in server, or the socket a front inherits, starts from.
struct LoopbackListener {
  int fd = -1;  // -1 when none could be made
  int port = 0;
};

inline LoopbackListener listenOnLoopback(int backlog) {
  LoopbackListener l;
  l.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (l.fd < 0) return l;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(l.fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(l.fd, backlog) != 0 ||
      ::getsockname(l.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(l.fd);
    return {};
  }
  l.port = ntohs(address.sin_port);
  return l;
}

}  // namespace zaviro::testsupport
