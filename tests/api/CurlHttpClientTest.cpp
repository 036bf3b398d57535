/*
 * Checks a curl-based HTTP client against a local server whose answers are scripted per method and
 * path. A test scripts a route, sends a request, and drives the client with `pumpUntil` or
 * `settle` until the returned handle has what it waits for; then it compares the handle's view
 * with what the server received. Replies that are held back or never sent make states in the
 * middle of a transfer observable. The handle owns its transfer, so a test must keep it alive for
 * as long as it wants the answer.
 */
#include "platform/curl/CurlHttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/ClosedPort.h"
#include "support/PumpUntil.h"
#include "support/StubServer.h"

namespace zaviro::platform {
namespace {

using namespace std::chrono_literals;
using testsupport::pumpUntil;
using testsupport::StubServer;

class CurlHttpClientTest : public ::testing::Test {
 protected:
  // Paths are given without a leading slash because the base address ends in one, while the routes
  // given to `stub.on` start with it.
  std::unique_ptr<HttpRequest> get(const std::string& path) {
    return http.send(HttpRequestSpec{HttpMethod::Get, stub.baseUrl() + path, "", {}});
  }
  // True means the request has ended, not that it succeeded: failed requests are done as well, so
  // tests check the error separately.
  bool finish(HttpRequest& request) {
    return pumpUntil(http, [&] { return request.isDone(); });
  }

  StubServer stub;  // outlives the client: its connections close first
  CurlHttpClient http;
};

TEST_F(CurlHttpClientTest, PostSendsItsUtf8BodyWithAFixedLengthAndNoExpect) {
  stub.on("POST", "/Game/UL/{ULR}", {200, R"({"Status":1,"Reason":2})"});
  const std::string body = R"({"FullName":"محمد العتيبي","Email":"a@b.sa"})";
  auto request = http.send(HttpRequestSpec{HttpMethod::Post,
                                           stub.baseUrl() + "Game/UL/{ULR}",
                                           body,
                                           {{"Content-Type", "application/json"}}});
  ASSERT_TRUE(finish(*request));

  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->statusCode(), 200);
  EXPECT_EQ(request->text(), R"({"Status":1,"Reason":2})");
  const auto received = stub.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].body, body);
  EXPECT_EQ(received[0].header("Content-Type"), "application/json");
  // The length must count bytes, not characters: the Arabic name has 12 characters including the
  // space but takes 23 bytes in UTF-8. A character count would cut the body short.
  EXPECT_EQ(received[0].header("Content-Length"), std::to_string(body.size()));
  EXPECT_FALSE(received[0].hasHeader("Transfer-Encoding"));
  // curl can add this header to a POST by itself and then hold the body back while it waits for an
  // interim answer.
  EXPECT_FALSE(received[0].hasHeader("Expect"));
}

TEST_F(CurlHttpClientTest, GetSendsNoBodyAndItsHeaders) {
  stub.on("GET", "/user/UV/1234", {200, "{}"});
  auto request = http.send(
      HttpRequestSpec{HttpMethod::Get, stub.baseUrl() + "user/UV/1234", "", {{"X-Trace", "7"}}});
  ASSERT_TRUE(finish(*request));

  const auto received = stub.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].body, "");
  EXPECT_EQ(received[0].header("X-Trace"), "7");
  EXPECT_EQ(request->text(), "{}");
}

TEST_F(CurlHttpClientTest, HttpErrorStatusIsAnErrorWithTheBodyStillReadable) {
  stub.on("GET", "/Game/GER/{ERR}", {500, "<html><body>Server Error</body></html>", "text/html"});
  auto request = get("Game/GER/{ERR}");
  ASSERT_TRUE(finish(*request));

  // An answer did arrive, so the error carries the "HTTP " prefix with the status, and body and
  // progress are complete. A transport failure, tested next, has neither prefix nor status.
  EXPECT_EQ(request->error(), "HTTP 500");
  EXPECT_EQ(request->statusCode(), 500);
  EXPECT_EQ(request->text(), "<html><body>Server Error</body></html>");
  EXPECT_EQ(request->progress(), 1.0);
}

TEST_F(CurlHttpClientTest, RefusedConnectionIsATransportError) {
  const int port = testsupport::closedPort();
  ASSERT_GT(port, 0);
  auto request = http.send(HttpRequestSpec{
      HttpMethod::Get, "http://127.0.0.1:" + std::to_string(port) + "/user/", "", {}});
  ASSERT_TRUE(finish(*request));

  EXPECT_NE(request->error(), "");
  EXPECT_EQ(request->error().find("HTTP "), std::string::npos) << request->error();
  EXPECT_EQ(request->statusCode(), 0);
  EXPECT_EQ(request->text(), "");
  // A failed request must leave the count too, or waiting for it to reach zero would never end.
  EXPECT_EQ(http.inFlight(), 0u);
}

TEST_F(CurlHttpClientTest, SettleWaitsForAnAnswerThatIsComing) {
  stub.on("GET", "/user/UV/1", {200, R"({"Reason":2})"});
  auto request = get("user/UV/1");
  // The 10 seconds are an upper limit; the call has to come back with the request done.
  http.settle(10s);
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->text(), R"({"Reason":2})");
}

TEST_F(CurlHttpClientTest, SettleGivesUpOnAnAnswerThatNeverComes) {
  StubServer::Reply never{200, "{}"};
  never.delivery = StubServer::Delivery::Never;
  stub.on("GET", "/user/UV/1", never);
  auto request = get("user/UV/1");
  // Returns (the budget is spent) with the request still open; a second call
  // owes it nothing more.
  http.settle(100ms);
  http.settle(100ms);
  EXPECT_FALSE(request->isDone());
  EXPECT_EQ(http.inFlight(), 1u);
}

// `midTransfer` is the progress expected once 250 of the 1000 bytes have arrived: 250 / 1000 =
// 0.25 with a known length, 0 for a chunked reply, which announces no total.
struct ProgressCase {
  const char* name;
  bool chunked;
  double midTransfer;
};

class CurlProgressTest : public CurlHttpClientTest,
                         public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(CurlProgressTest, FollowsTheBytesOfAKnownLengthAndStaysZeroWithout) {
  StubServer::Reply reply{200, std::string(1000, 'x')};
  reply.chunked = GetParam().chunked;
  reply.delivery = StubServer::Delivery::WhenReleased;
  reply.sendFirst = 250;
  stub.on("GET", "/Game/GQOTD/5", reply);
  auto request = get("Game/GQOTD/5");
  // The server holds the rest back after 250 bytes, so this state is stable and the checks below
  // cannot race with the transfer. It also shows that `text()` grows while the request is open.
  ASSERT_TRUE(pumpUntil(http, [&] { return request->text().size() == 250; }));

  EXPECT_FALSE(request->isDone());
  EXPECT_DOUBLE_EQ(request->progress(), GetParam().midTransfer);

  stub.release("GET", "/Game/GQOTD/5");
  ASSERT_TRUE(finish(*request));
  // The chunked case goes straight from 0 to 1 here, since the end is the first point at which its
  // size is known.
  EXPECT_EQ(request->progress(), 1.0);
  EXPECT_EQ(request->text(), std::string(1000, 'x'));
}

INSTANTIATE_TEST_SUITE_P(Answers, CurlProgressTest,
                         ::testing::Values(ProgressCase{"ContentLength", false, 0.25},
                                           ProgressCase{"Chunked", true, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurlHttpClientTest, DestroyingTheHandleCancelsTheTransfer) {
  // Big enough that writing it to a closed connection must fail.
  StubServer::Reply reply{200, std::string(32 * 1024 * 1024, ' ')};
  reply.delivery = StubServer::Delivery::WhenReleased;
  stub.on("GET", "/Game/GQOTD/5", reply);
  auto request = get("Game/GQOTD/5");
  // The request must have reached the server before it is cancelled, or there would be no delivery
  // 0 to ask about.
  ASSERT_TRUE(pumpUntil(http, [&] { return stub.requestCount() == 1; }));

  // Dropped before the release, so the server starts writing the held reply only after the client
  // has let go. The count falls to zero at once, without pumping.
  request.reset();
  EXPECT_EQ(http.inFlight(), 0u);
  stub.release("GET", "/Game/GQOTD/5");
  ASSERT_TRUE(stub.waitForDelivery(0, 10s));
  // False means the reply could not be written out in full, which shows that the connection was
  // really closed.
  EXPECT_EQ(stub.delivered(0), false) << "the connection was still open";
}

TEST_F(CurlHttpClientTest, MoreParallelRequestsThanConnectionsAllFinish) {
  stub.on("GET", "/user/UV/1", {200, "{}"});
  // The handles are kept because destroying one would cancel its transfer.
  std::vector<std::unique_ptr<HttpRequest>> requests;
  for (int i = 0; i < 15; ++i) requests.push_back(get("user/UV/1"));
  ASSERT_TRUE(pumpUntil(http, [&] { return http.inFlight() == 0; }));
  for (const auto& request : requests) {
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->text(), "{}");
  }
  // Exactly one request per handle reached the server: none was dropped, merged or repeated while
  // waiting for a connection.
  EXPECT_EQ(stub.requestCount(), 15u);
}

TEST_F(CurlHttpClientTest, AnswerBeyondTheSizeLimitIsRefused) {
  // A separate client with a limit of 1024 bytes, which the 4096-byte answer exceeds. It has to be
  // pumped itself; `finish` would drive the fixture's client instead.
  CurlHttpClient small(CurlHttpClient::Options{std::chrono::seconds(15), 6, 1024});
  stub.on("GET", "/Game/GQOTD/5", {200, std::string(4096, 'x')});
  auto request =
      small.send(HttpRequestSpec{HttpMethod::Get, stub.baseUrl() + "Game/GQOTD/5", "", {}});
  ASSERT_TRUE(pumpUntil(small, [&] { return request->isDone(); }));
  EXPECT_NE(request->error().find("larger than 1024"), std::string::npos) << request->error();
}

TEST_F(CurlHttpClientTest, ObserverHearsOfEveryRequestSent) {
  std::vector<std::string> seen;
  http.setSendObserver([&](const HttpRequestSpec& spec) { seen.push_back(spec.url); });
  stub.on("GET", "/user/UV/1", {200, "{}"});
  auto request = get("user/UV/1");
  // Checked without pumping, so the observer is called during `send`, not when the answer comes.
  EXPECT_EQ(seen, std::vector<std::string>{stub.baseUrl() + "user/UV/1"});
}

}  // namespace
}  // namespace zaviro::platform
