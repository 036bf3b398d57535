#include "platform/oauth/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "wire/PercentEncoding.h"

namespace zaviro::platform {

namespace {

// The first value of a key counts: a repeated one cannot replace it.
std::map<std::string, std::string> parseQuery(std::string_view query) {
  std::map<std::string, std::string> values;
  // emplace leaves an existing entry alone where operator[] would overwrite it: "code=a&code=b"
  // gives a. A pair without a key is dropped.
  for (auto& [key, value] : wire::PercentEncoding::decodeQuery(query))
    if (!key.empty()) values.emplace(std::move(key), std::move(value));
  return values;
}

// Text for an HTML page: the provider's words never become markup.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string LoopbackRedirect::pageFor(const std::map<std::string, std::string>& values) {
  // A missing key reads the same as an empty value, so "error=" is not an error and "code=" is not
  // a code.
  const auto value = [&](const char* key) {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  };
  std::string heading, detail;
  // The error is tested before the code, so a callback carrying both is shown as a failure.
  if (const std::string error = value("error"); !error.empty()) {
    // A refusal or a cancellation: the page says so, never that it succeeded.
    heading = error == "access_denied" ? "أُلغي تسجيل الدخول." : "لم يكتمل تسجيل الدخول.";
    // The bare error code stands in for a missing description. A cancellation gets no reason line,
    // since the user caused it.
    const std::string reason = value("error_description");
    if (error != "access_denied")
      detail =
          "<p>سبب الرفض من الشبكة: <bdi>" + escaped(reason.empty() ? error : reason) + "</bdi></p>";
    detail += "<p>يمكنك إغلاق هذه الصفحة والعودة إلى زافيرو.</p>";
  } else if (value("code").empty()) {
    heading = "لم يكتمل تسجيل الدخول.";
    detail =
        "<p>لم يصل من الشبكة ما يُتمّ به تسجيل الدخول. يمكنك إغلاق هذه الصفحة والعودة إلى "
        "زافيرو.</p>";
  } else {
    heading = "عُد إلى زافيرو لإكمال تسجيل الدخول.";
    detail = "<p>يمكنك إغلاق هذه الصفحة.</p>";
  }
  // heading and detail are inserted as markup, so text from the callback must have gone through
  // escaped() before it gets here.
  return "<!doctype html><html lang=\"ar\" dir=\"rtl\"><head><meta charset=\"utf-8\"><title>"
         "زافيرو</title></head><body style=\"font-family:sans-serif;text-align:center;"
         "margin-top:3rem\"><h1>" +
         heading + "</h1>" + detail + "</body></html>";
}

LoopbackRedirect::~LoopbackRedirect() {
  close();
}

bool LoopbackRedirect::listen() {
  // A second listen() would otherwise lose the descriptor of the first socket.
  close();
  // Non-blocking, so that accept4() in poll() returns at once when nobody is waiting;
  // close-on-exec, so that a program started later does not inherit the port.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname() below writes the choice back into
  // address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close();
    return false;
  }
  // The port is in network byte order: the bytes C3 50 mean 50000.
  port_ = ntohs(address.sin_port);
  return true;
}

// May be called in any state and more than once, as the destructor and listen() do; -1 marks that
// there is no listener.
void LoopbackRedirect::close() {
  dropConnections();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
  port_ = 0;
}

void LoopbackRedirect::dropConnections() {
  for (auto& c : connections_)
    if (c.fd >= 0) ::close(c.fd);
  connections_.clear();
}

// Meaningful only while listening, since close() sets the port to 0. The address is numeric
// because the listener is IPv4 only, and a name such as localhost could lead to ::1.
std::string LoopbackRedirect::redirectUri() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/callback";
}

void LoopbackRedirect::answer(int fd, int status, const std::string& body) {
  // Content-Length counts bytes, which body.size() gives, not characters; the Arabic text takes
  // more than one byte per letter.
  const std::string head =
      "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
      "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  const std::string all = head + body;
  std::size_t sent = 0;
  while (sent < all.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the browser has closed would raise SIGPIPE,
    // which ends the process by default.
    const ssize_t n = ::send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the browser went away: nothing more to tell it
    sent += static_cast<std::size_t>(n);
  }
}

std::optional<std::map<std::string, std::string>> LoopbackRedirect::poll() {
  if (listener_ < 0) return std::nullopt;
  // At the limit, further connections wait in the system's queue until a place is free.
  while (connections_.size() < kMaxConnections) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    connections_.push_back({fd, {}});
  }
  // i moves on only past a connection that is kept: after erasing number 1 of three, the former
  // number 2 sits at index 1 and is looked at next.
  for (std::size_t i = 0; i < connections_.size();) {
    bool finished = false;
    auto values = take(connections_[i], finished);
    if (values) {
      // This also destroys the Connection take() has just worked on; values holds its own strings
      // and outlives it.
      close();  // one answer only
      return values;
    }
    if (finished) {
      ::close(connections_[i].fd);
      connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

std::optional<std::map<std::string, std::string>> LoopbackRedirect::take(Connection& c,
                                                                         bool& finished) {
  char buffer[2048];
  for (;;) {
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      c.received.append(buffer, static_cast<std::size_t>(n));
      // Checked after each read of at most 2048 bytes, so received never holds more than 8192 +
      // 2048 = 10240.
      if (c.received.size() > kMaxRequestBytes) {
        finished = true;
        return std::nullopt;
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    finished = true;  // closed or failed before a whole request
    return std::nullopt;
  }
  // The blank line ends the headers, and a GET needs nothing after it. finished is still false
  // here, so poll() keeps the connection.
  if (c.received.find("\r\n\r\n") == std::string::npos) return std::nullopt;  // more later
  finished = true;
  const std::string_view line = std::string_view(c.received).substr(0, c.received.find("\r\n"));
  std::string_view target;
  // "GET /callback?code=x HTTP/1.1" gives the target "/callback?code=x". Any other method leaves
  // the target empty and ends in the 404 below.
  if (line.substr(0, 4) == "GET ") {
    target = line.substr(4);
    target = target.substr(0, target.find(' '));
  }
  const auto question = target.find('?');
  // Without a question mark the whole target is compared. The match is exact, so "/callback/x" is
  // refused and the listener goes on waiting.
  if (target.substr(0, question) != "/callback") {
    answer(c.fd, 404, "");
    return std::nullopt;
  }
  // A callback without a query is still the one answer: a map is returned, not nullopt, and poll()
  // stops listening.
  auto values = parseQuery(question == std::string_view::npos ? std::string_view()
                                                              : target.substr(question + 1));
  answer(c.fd, 200, pageFor(values));
  return values;
}

}  // namespace zaviro::platform
