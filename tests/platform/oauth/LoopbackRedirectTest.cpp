#include "platform/oauth/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace zaviro::platform {
namespace {

// A browser's connection to the program's loopback address.
class Browser {
 public:
  explicit Browser(const std::string& redirectUri) {
    const int port = std::stoi(redirectUri.substr(redirectUri.rfind(':') + 1));
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Browser() { ::close(fd_); }
  bool connected() const { return connected_; }
  void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // What the program answered, once it has closed the connection.
  std::string answer() {
    std::string all;
    char buffer[1024];
    ssize_t n = 0;
    while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) all.append(buffer, n);
    return all;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// Polls until the request that was sent has been taken in (each poll reads
// what has arrived; bounded, never waiting on time).
std::optional<std::map<std::string, std::string>> pollSome(LoopbackRedirect& loopback) {
  for (int i = 0; i < 1000; ++i) {
    auto values = loopback.poll();
    if (values || !loopback.listening()) return values;
  }
  return std::nullopt;
}

TEST(LoopbackRedirect, TakesOnlyTheCallbackAnswersItAndCloses) {
  LoopbackRedirect loopback;
  ASSERT_TRUE(loopback.listen());
  EXPECT_EQ(loopback.redirectUri().rfind("http://127.0.0.1:", 0), 0u);
  {
    Browser icon(loopback.redirectUri());
    ASSERT_TRUE(icon.connected());
    icon.send("GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n");
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(loopback.poll());
    EXPECT_NE(icon.answer().find("404"), std::string::npos);
    EXPECT_TRUE(loopback.listening());
  }
  Browser back(loopback.redirectUri());
  back.send("GET /callback?code=a%2Bb&state=s+t&state=other HTTP/1.1\r\n");
  EXPECT_FALSE(loopback.poll());  // half a request: more next frame
  back.send("Host: 127.0.0.1\r\n\r\n");
  auto values = pollSome(loopback);
  ASSERT_TRUE(values);
  EXPECT_EQ((*values)["code"], "a+b");
  EXPECT_EQ((*values)["state"], "s t");  // the first value counts
  EXPECT_NE(back.answer().find("200 OK"), std::string::npos);
  EXPECT_FALSE(loopback.listening());
}

TEST(LoopbackRedirect, AnOversizedRequestIsDroppedAndTheRealOneStillComes) {
  LoopbackRedirect loopback;
  ASSERT_TRUE(loopback.listen());
  {
    Browser flood(loopback.redirectUri());
    flood.send("GET /callback?x=" + std::string(LoopbackRedirect::kMaxRequestBytes + 10, 'x'));
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(loopback.poll());
    EXPECT_TRUE(loopback.listening());
  }
  Browser back(loopback.redirectUri());
  back.send("GET /callback?code=c1&state=s1 HTTP/1.1\r\n\r\n");
  auto values = pollSome(loopback);
  ASSERT_TRUE(values);
  EXPECT_EQ((*values)["code"], "c1");
}

TEST(LoopbackRedirect, ASpareConnectionThatSaysNothingHoldsNothingBack) {
  LoopbackRedirect loopback;
  ASSERT_TRUE(loopback.listen());
  Browser spare(loopback.redirectUri());  // opened ahead, never used
  EXPECT_FALSE(loopback.poll());
  Browser back(loopback.redirectUri());
  back.send("GET /callback?code=c2&state=s2 HTTP/1.1\r\n\r\n");
  auto values = pollSome(loopback);
  ASSERT_TRUE(values);
  EXPECT_EQ((*values)["code"], "c2");
}

}  // namespace
}  // namespace zaviro::platform
