/*
 * Plays the browser's side of a sign-in against a LoopbackRedirect, with real sockets on the
 * loopback address and raw HTTP text. Listener and client share one thread, so each exchange
 * follows one order: listen, connect, send, poll, and only then read the answer, because reading
 * blocks until the program closes the connection. The tests check both ends of an exchange: the
 * decoded query values that poll() hands to the program, and the page the browser is left with.
 * Stray, oversized and silent connections must leave the listener open for the real callback.
 */
#include "platform/oauth/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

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
  // Without MSG_NOSIGNAL, writing to a connection the program has already closed would raise
  // SIGPIPE and end the whole test process.
  void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // What the program answered, once it has closed the connection.
  std::string answer() {
    // recv() returns 0 only when the other side has closed, so this gathers the full answer, but
    // it would block forever on a connection the program keeps open. Call it after the polls that
    // answer the request.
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
    // A closed listener can bring nothing more, so its empty result is returned at once and not
    // after the remaining rounds.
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
    // The icon request is answered with 404 during these polls but must not count as the callback:
    // no values come out and the listener stays open.
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(loopback.poll());
    EXPECT_NE(icon.answer().find("404"), std::string::npos);
    EXPECT_TRUE(loopback.listening());
  }
  Browser back(loopback.redirectUri());
  // The blank line that ends a request is still missing here, so the listener has to keep this
  // part between polls. The query also fixes the decoding order: a plus becomes a space before
  // percent codes are decoded, otherwise "a%2Bb" would end as "a b".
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

// The page the browser is left with says what happened: a refusal is not a
// success, and the network's reason is shown as text, never as markup.
TEST(LoopbackRedirect, ThePageSaysWhatTheAnswerCarries) {
  const struct {
    const char* query;
    // The description decodes to "<b>disabled</b> account" and must appear escaped. The search for
    // "<b>" covers the whole page, so the page's own markup cannot use that tag either.
    std::vector<std::string> says, never;
  } cases[] = {
      {"error=server_error&error_description=%3Cb%3Edisabled%3C%2Fb%3E+account&state=s",
       {"لم يكتمل تسجيل الدخول", "&lt;b&gt;disabled&lt;/b&gt; account"},
       {"تمّ تسجيل الدخول", "<b>"}},
      {"error=temporarily_unavailable&state=s",
       {"لم يكتمل تسجيل الدخول", "temporarily_unavailable"},
       {"تمّ تسجيل الدخول"}},
      {"error=access_denied&state=s", {"أُلغي تسجيل الدخول"}, {"تمّ تسجيل الدخول"}},
      {"state=s", {"لم يكتمل تسجيل الدخول"}, {"تمّ تسجيل الدخول"}},
      {"code=c&state=s", {"عُد إلى زافيرو لإكمال تسجيل الدخول"}, {"لم يكتمل"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    LoopbackRedirect loopback;
    ASSERT_TRUE(loopback.listen());
    Browser back(loopback.redirectUri());
    back.send(std::string("GET /callback?") + c.query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // A refusal also comes out of poll() as values, so the program learns of it and is not left
    // waiting.
    ASSERT_TRUE(pollSome(loopback));
    const std::string page = back.answer();
    EXPECT_NE(page.find("200 OK"), std::string::npos);
    for (const auto& text : c.says) EXPECT_NE(page.find(text), std::string::npos) << text;
    for (const auto& text : c.never) EXPECT_EQ(page.find(text), std::string::npos) << text;
  }
}

TEST(LoopbackRedirect, AnOversizedRequestIsDroppedAndTheRealOneStillComes) {
  LoopbackRedirect loopback;
  ASSERT_TRUE(loopback.listen());
  {
    Browser flood(loopback.redirectUri());
    // The request line never ends, so only the size limit can stop the listener from collecting
    // it.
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
  // This connection stays open for the whole test. A listener that waited for its bytes, or served
  // one connection at a time, would never reach the callback.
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
