#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zaviro::platform {

// The one-shot address on 127.0.0.1 the browser comes back to after a sign-in
// at a social network: listens on a free port, takes the first request for
// "/callback", answers it with a short page and closes. Non-blocking: poll()
// is called from the frame loop.
class LoopbackRedirect {
 public:
  LoopbackRedirect() = default;
  ~LoopbackRedirect();
  LoopbackRedirect(const LoopbackRedirect&) = delete;
  LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

  // False when no port can be had.
  bool listen();
  void close();
  bool listening() const { return listener_ >= 0; }
  // "http://127.0.0.1:PORT/callback"
  std::string redirectUri() const;

  // The query of the callback request once it has come, decoded; nullopt
  // until then. Other requests (a browser's icon) are answered 404.
  std::optional<std::map<std::string, std::string>> poll();

  // What the browser is shown for the callback's values: a code only means
  // the program can go on (it still checks the answer), an error is said as one.
  static std::string pageFor(const std::map<std::string, std::string>& values);

  static constexpr std::size_t kMaxRequestBytes = 8 * 1024;
  static constexpr std::size_t kMaxConnections = 8;

 private:
  struct Connection {
    int fd = -1;
    std::string received;
  };
  void answer(int fd, int status, const std::string& body);
  void dropConnections();
  // The callback's values once `c` holds a whole request for it.
  std::optional<std::map<std::string, std::string>> take(Connection& c, bool& finished);

  int listener_ = -1;
  int port_ = 0;
  // Browsers open spare connections they may never use: several are watched
  // at once, so an idle one cannot hold the real answer back.
  std::vector<Connection> connections_;
};

}  // namespace zaviro::platform
