// The nginx front that scripts/cluster runs, before real server processes:
// what it serves itself, what it passes on, and what it holds back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "Cluster.h"
#include "FrontFixture.h"
#include "support/ClosedPort.h"
#include "support/LoopbackListener.h"
#include "support/TempFolder.h"

namespace zaviro::cluster {
namespace {

constexpr const char* kVideo = "/ContentAuthorization/UpLoadFile/objective-701.mp4";
constexpr const char* kCaptions = "/ContentAuthorization/UpLoadFile/objective-701.vtt";

// A server that takes each request whole and then drops the connection
// without answering: a process that died with the request in hand.
class Dropper {
 public:
  Dropper() {
    const auto listener = testsupport::listenOnLoopback(16);
    listener_ = listener.fd;
    port_ = listener.port;
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
          const auto n = ::read(c, buffer, sizeof buffer);
          if (n <= 0) break;
          request.append(buffer, static_cast<std::size_t>(n));
        }
        if (!request.empty()) ++taken_;
        ::close(c);
      }
    });
  }
  ~Dropper() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  int port() const { return port_; }
  int taken() const { return taken_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> taken_{0};
  std::thread thread_;
};

using FrontTest = FrontFixture;

TEST_F(FrontTest, ServesTheVideosFromTheFolderOnlyWithTheAccessCode) {
  ServerProcess server(serverArgs(folder.path() / "data"));
  ASSERT_TRUE(server.start());
  Front front(folder.path() / "nginx", videos, {server.port()});
  ASSERT_TRUE(front.ok()) << front.error();
  httplib::Client c("127.0.0.1", front.port());
  // The first request makes the video, which under sanitizers on a busy
  // machine takes longer than the client's usual five seconds.
  c.set_read_timeout(120, 0);
  const std::string code = "?accesscode=80716";
  const std::string served = std::string("GET ") + kVideo + "?… 200";

  // Not made yet: a server makes it and answers.
  auto first = c.Get(std::string(kVideo) + code);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  EXPECT_EQ(first->get_header_value("Content-Type"), "video/mp4");
  ASSERT_GT(first->body.size(), 10'000u);
  ASSERT_TRUE(server.settle());
  ASSERT_EQ(server.count(served), 1u);

  // Then the front serves it from the folder, after the server's check.
  const auto checks = server.count("GET /ContentAuthorization/Access 204");
  auto again = c.Get(std::string(kVideo) + code);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(again->body, first->body);
  auto part = c.Get(std::string(kVideo) + code, {{"Range", "bytes=1000-1999"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, first->body.substr(1000, 1000));
  auto tail = c.Get(std::string(kVideo) + code, {{"Range", "bytes=-10"}});
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->status, 206);
  EXPECT_EQ(tail->body, first->body.substr(first->body.size() - 10));
  // Several ranges: the whole body once, as the server answers them.
  auto several = c.Get(std::string(kVideo) + code, {{"Range", "bytes=0-0,10-10"}});
  ASSERT_TRUE(several);
  EXPECT_EQ(several->status, 200);
  EXPECT_EQ(several->body, first->body);
  auto past = c.Get(std::string(kVideo) + code, {{"Range", "bytes=99999999-"}});
  ASSERT_TRUE(past);
  EXPECT_EQ(past->status, 416);
  auto captions = c.Get(std::string(kCaptions) + code);
  ASSERT_TRUE(captions);
  EXPECT_EQ(captions->status, 200);
  EXPECT_EQ(captions->get_header_value("Content-Type"), "text/vtt; charset=utf-8");
  EXPECT_EQ(captions->body.rfind("WEBVTT\n\n", 0), 0u);
  ASSERT_TRUE(server.settle());
  EXPECT_EQ(server.count(served), 1u) << "the folder's copy was served";
  EXPECT_EQ(server.count("GET /ContentAuthorization/Access 204"), checks + 6);

  // Without the code, or with a wrong one, nothing of it leaves.
  for (const std::string target :
       {std::string(kVideo), std::string(kVideo) + "?accesscode=80717",
        std::string(kCaptions) + "?accesscode=", std::string(kVideo) + "?accesscode=80716x"}) {
    SCOPED_TRACE(target);
    auto refused = c.Get(target, {{"Range", "bytes=0-99"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(refused->body.find(first->body.substr(0, 64)), std::string::npos);
  }
  // Another name, or a path, is the server's to refuse; the check itself
  // cannot be reached from outside.
  auto unknown = c.Get(std::string("/ContentAuthorization/UpLoadFile/x.mp4") + code);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  auto escape = c.Get("/ContentAuthorization/UpLoadFile/..%2Fdata%2Fcode.key" + code);
  ASSERT_TRUE(escape);
  EXPECT_NE(escape->status, 200);
  EXPECT_NE(escape->status, 206);
  auto check = c.Get("/ContentAuthorization/Access",
                     {{"X-Original-URI", std::string(kVideo) + "?accesscode=00000"}});
  ASSERT_TRUE(check);
  EXPECT_EQ(check->status, 404);
}

TEST_F(FrontTest, TriesAnotherServerOnlyForARequestThatReachedNone) {
  ServerProcess server(serverArgs(folder.path() / "data"));
  ASSERT_TRUE(server.start());
  const int closed = testsupport::closedPort();
  Dropper dropper;
  Front front(folder.path() / "nginx", videos, {closed, dropper.port(), server.port()});
  ASSERT_TRUE(front.ok()) << front.error();
  httplib::Client c("127.0.0.1", front.port());
  // Each request starts at the next server in turn: within three requests
  // one meets each. A refused connection goes on to the next server; a
  // request the dropper took is answered 502 and sent nowhere else.
  int answered = 0, failed = 0;
  const std::string body = R"({"UserProfileId":1,"ExamAttemptId":1})";
  for (int i = 0; i < 6; ++i) {
    auto r = c.Post("/Game/GEAI/%7BEAIR%7D", body, "application/json");
    ASSERT_TRUE(r);
    if (r->status == 502)
      ++failed;
    else
      ++answered;
  }
  ASSERT_TRUE(server.settle());
  EXPECT_EQ(dropper.taken(), failed);
  EXPECT_GE(failed, 1);
  EXPECT_GE(answered, 1);
  EXPECT_EQ(server.count("POST /Game/GEAI/%7BEAIR%7D"), static_cast<std::size_t>(answered))
      << "no request was sent twice";
}

TEST_F(FrontTest, HoldsTheServersBodyLimit) {
  ServerProcess server(serverArgs(folder.path() / "data"));
  ASSERT_TRUE(server.start());
  Front front(folder.path() / "nginx", videos, {server.port()});
  ASSERT_TRUE(front.ok()) << front.error();
  httplib::Client c("127.0.0.1", front.port());
  const std::string large(256 * 1024 + 1, 'x');
  auto refused = c.Post("/Game/GEAI/%7BEAIR%7D", large, "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 413);
  // Chunked, with no length announced: refused once the chunks pass it.
  std::size_t sent = 0;
  auto chunked = c.Post(
      "/Game/GEAI/%7BEAIR%7D",
      [&](std::size_t, httplib::DataSink& sink) {
        const std::string piece(64 * 1024, 'x');
        if (sent > 512 * 1024) {
          sink.done();
          return true;
        }
        sent += piece.size();
        return sink.write(piece.data(), piece.size());
      },
      "application/json");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->status, 413);
  ASSERT_TRUE(server.settle());
  EXPECT_EQ(server.count("/Game/GEAI/"), 0u) << "nothing of it reached a server";
  // A body within the limit goes through (and is the server's to read).
  auto within = c.Post("/Game/GEAI/%7BEAIR%7D", std::string(1000, ' '), "application/json");
  ASSERT_TRUE(within);
  EXPECT_NE(within->status, 413);
  ASSERT_TRUE(server.settle());
  EXPECT_EQ(server.count("POST /Game/GEAI/%7BEAIR%7D"), 1u);
}

// The same client, pointed at the front instead of a server, plays the start
// stage to its result and reaches the lesson video at the front's address.
TEST_F(FrontTest, TheClientPlaysThroughTheFrontAsAgainstOneServer) {
  ServerProcess server(serverArgs(folder.path() / "data"));
  ASSERT_TRUE(server.start());
  Front front(folder.path() / "nginx", videos, {server.port()});
  ASSERT_TRUE(front.ok()) << front.error();
  DriverProcess driver(ZAVIRO_HEADLESS_BINARY, driverArgs(folder.path() / "client", front.url()));
  ASSERT_NO_FATAL_FAILURE(signInToTheModuleChoice(driver));
  const auto chosen = testsupport::playExam(driver, openStartStage(driver));
  ASSERT_EQ(driver.screen(), "ExamResult");
  const auto attempt = testsupport::attemptOf(driver.all());
  ASSERT_NE(attempt, 0);
  driver.tap("btnRecommendations", 5);
  ASSERT_EQ(driver.screen(), "ExamRecommendations");
  driver.tap("Recomendation_PreFeb_Controller#1", 5);
  driver.tap("btnObjectiveVideo", 1);
  ASSERT_EQ(driver.screen(), "PlayRecommendationVideo");
  const std::string url(driver.dump().at("video").at("url").as_string());
  EXPECT_EQ(url.rfind(front.url() + "ContentAuthorization/UpLoadFile/", 0), 0u) << url;
  driver.quit();

  ASSERT_FALSE(chosen.empty());
  std::int32_t total = 0;
  EXPECT_EQ(heldByServer(front.url(), attempt, total), chosen);
  EXPECT_EQ(total, static_cast<std::int32_t>(chosen.size()));
  ASSERT_TRUE(server.settle());
  EXPECT_GE(server.count("POST /Game/GEAI/"), chosen.size())
      << "the answers went through the front";
}

}  // namespace
}  // namespace zaviro::cluster
