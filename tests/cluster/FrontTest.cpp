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
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Cluster.h"
#include "FrontFixture.h"
#include "VideoRoute.h"
#include "support/ClosedPort.h"
#include "support/LoopbackListener.h"
#include "support/TempFolder.h"

namespace zaviro::cluster {
namespace {

constexpr const char* kVideo = "/ContentAuthorization/UpLoadFile/objective-701.mp4";
constexpr const char* kCaptions = "/ContentAuthorization/UpLoadFile/objective-701.vtt";

// A server that takes each request whole and then drops the connection
// without answering: a process that died with the request in hand. Holding,
// it keeps the connection instead and never answers: a process that hangs.
class Dropper {
 public:
  explicit Dropper(bool hold = false) {
    const auto listener = testsupport::listenOnLoopback(16);
    listener_ = listener.fd;
    port_ = listener.port;
    thread_ = std::thread([this, hold] {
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
        std::lock_guard lock(mutex_);
        if (hold)
          held_.push_back(c);
        else
          ::close(c);
      }
    });
  }
  ~Dropper() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
    letGo();
  }
  // Drops the connections it holds.
  void letGo() {
    std::lock_guard lock(mutex_);
    for (int c : held_) ::close(c);
    held_.clear();
  }
  int port() const { return port_; }
  int taken() const { return taken_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> taken_{0};
  std::mutex mutex_;
  std::vector<int> held_;
  std::thread thread_;
};

using FrontTest = FrontFixture;

TEST_F(FrontTest, ServesTheVideosFromTheFolderOnlyWithTheAccessCode) {
  ServerProcess server(serverArgs(folder.path() / "data"));
  ASSERT_TRUE(server.start());
  Front front(folder.path() / "nginx", videos, {server.port()}, frontOptions());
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
  Front front(folder.path() / "nginx", videos, {closed, dropper.port(), server.port()},
              frontOptions());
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
  Front front(folder.path() / "nginx", videos, {server.port()}, frontOptions());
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
  Front front(folder.path() / "nginx", videos, {server.port()}, frontOptions());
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

// What nginx answers itself (a video without its code, no server to be had,
// a body too large, a client over its share of connections) is the servers'
// error record, which the client reads as theirs, never an HTML page.
TEST_F(FrontTest, ItsOwnRefusalsAreTheServersJsonRecord) {
  ServerProcess server(serverArgs(folder.path() / "data"));
  ASSERT_TRUE(server.start());
  Front front(folder.path() / "nginx", videos, {server.port()}, frontOptions());
  ASSERT_TRUE(front.ok()) << front.error();
  const int closed = testsupport::closedPort();
  Front nowhere(folder.path() / "nowhere", videos, {closed}, frontOptions());
  ASSERT_TRUE(nowhere.ok()) << nowhere.error();
  Dropper dropper;
  Front dropped(folder.path() / "dropped", videos, {dropper.port()}, frontOptions());
  ASSERT_TRUE(dropped.ok()) << dropped.error();
  Dropper hanging(true);
  auto oneEach = frontOptions();
  oneEach.connectionsPerAddress = 1;
  Front crowded(folder.path() / "crowded", videos, {hanging.port()}, oneEach);
  ASSERT_TRUE(crowded.ok()) << crowded.error();
  // One request of this address stays under way at the hanging server.
  std::thread held([&] {
    httplib::Client c("127.0.0.1", crowded.port());
    c.set_read_timeout(120, 0);
    c.Get("/Game/held");
  });
  for (long i = 0; hanging.taken() == 0 && i < 100'000'000; ++i) std::this_thread::yield();
  ASSERT_EQ(hanging.taken(), 1);

  const std::string large(256 * 1024 + 1, 'x');
  struct Case {
    const char* name;
    const Front& at;
    std::function<httplib::Result(httplib::Client&)> send;
    int status;
  };
  const Case cases[] = {
      {"a video without its code", front, [](httplib::Client& c) { return c.Get(kVideo); }, 403},
      {"the check, asked from outside", front,
       [](httplib::Client& c) { return c.Get("/ContentAuthorization/Access"); }, 404},
      {"a body too large", front,
       [&](httplib::Client& c) {
         return c.Post("/Game/GEAI/%7BEAIR%7D", large, "application/json");
       },
       413},
      {"no server to be had", nowhere, [](httplib::Client& c) { return c.Get("/user/?u=a&p=b"); },
       502},
      {"the video's check with no server", nowhere,
       [](httplib::Client& c) { return c.Get(std::string(kVideo) + "?accesscode=80716"); }, 500},
      {"a server that dropped the request", dropped,
       [](httplib::Client& c) { return c.Get("/user/?u=a&p=b"); }, 502},
      {"over the address's share of connections", crowded,
       [](httplib::Client& c) { return c.Get("/user/?u=a&p=b"); }, 503},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    httplib::Client c("127.0.0.1", k.at.port());
    auto r = k.send(c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(r->body, R"({"Status":0,"Reason":3})");
    EXPECT_EQ(r->has_header("Retry-After"), k.status == 503);
  }
  // The servers' own answers pass as they are.
  httplib::Client c("127.0.0.1", front.port());
  auto unknown = c.Get(std::string("/ContentAuthorization/UpLoadFile/x.mp4") + "?accesscode=80716");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(unknown->body, "no such video\n");
  hanging.letGo();
  held.join();
}

// The access-code check counts a guess where it lands: a check that reached
// a server which then failed is not asked again of another (the front
// answers it as failed), so no code is counted twice.
TEST_F(FrontTest, TheAccessCheckIsAskedOfOneServerOnly) {
  ServerProcess server(serverArgs(folder.path() / "data"));
  ASSERT_TRUE(server.start());
  Dropper dropper;
  Front front(folder.path() / "nginx", videos, {dropper.port(), server.port()}, frontOptions());
  ASSERT_TRUE(front.ok()) << front.error();
  httplib::Client c("127.0.0.1", front.port());
  // Round robin: each server meets every other check.
  constexpr int kRequests = 4;
  int refused = 0, failed = 0;
  for (int i = 0; i < kRequests; ++i) {
    auto r = c.Get(std::string(kVideo) + "?accesscode=00000");
    ASSERT_TRUE(r);
    refused += r->status == 403;
    failed += r->status == 500;
  }
  ASSERT_TRUE(server.settle());
  EXPECT_EQ(refused + failed, kRequests);
  EXPECT_GE(dropper.taken(), 1);
  EXPECT_EQ(dropper.taken(), failed);
  EXPECT_EQ(server.count("GET /ContentAuthorization/Access "),
            static_cast<std::size_t>(kRequests - dropper.taken()))
      << "a check the dropper took was not asked again";
}

// Any local program can connect to a server from the front's address and
// name any client in X-Real-IP: without the front's secret beside it the
// name counts for nothing, and wrong codes count against the address the
// request came from. Through the front, what a client says of itself in
// those headers is replaced by what the front saw.
TEST_F(FrontTest, AForgedClientAddressCountsAgainstTheRealOne) {
  ServerProcess server(serverArgs(folder.path() / "data"));
  ASSERT_TRUE(server.start());
  Front front(folder.path() / "nginx", videos, {server.port()}, frontOptions());
  ASSERT_TRUE(front.ok()) << front.error();
  std::ifstream in(secret);
  std::string theSecret;
  std::getline(in, theSecret);
  ASSERT_FALSE(theSecret.empty());
  auto check = [&](int port, const char* client, const char* secretSent, const char* code) {
    httplib::Client c("127.0.0.1", port);
    httplib::Headers headers{{"X-Real-IP", client}};
    if (secretSent != nullptr) headers.emplace("X-Front-Secret", secretSent);
    // Straight to the server: the check itself; through the front: a video.
    const std::string target = std::string(kVideo) + "?accesscode=" + code;
    if (port == server.port()) headers.emplace("X-Original-URI", target);
    auto r = c.Get(port == server.port() ? std::string("/ContentAuthorization/Access") : target,
                   headers);
    return r ? r->status : 0;
  };
  // A new name for every wrong guess, and no secret.
  for (int i = 0;
       i < devserver::VideoRoute::kWrongCodesPerAddress + devserver::VideoRoute::kWrongCodesShed;
       ++i) {
    const std::string forged = "192.0.2." + std::to_string(i + 1);
    ASSERT_EQ(check(server.port(), forged.c_str(), nullptr, "00000"), 403);
  }
  EXPECT_EQ(check(server.port(), "198.51.100.1", nullptr, "80716"), 403)
      << "the guesses counted against 127.0.0.1, which is held out";
  EXPECT_EQ(check(server.port(), "198.51.100.1", "a-guessed-secret-0123456789abcdef", "80716"),
            403);
  EXPECT_EQ(check(server.port(), "198.51.100.1", theSecret.c_str(), "80716"), 204)
      << "with the front's secret the name is the client's";
  // The front passes on the address it saw, with its own secret.
  EXPECT_EQ(check(front.port(), "198.51.100.2", "a-guessed-secret-0123456789abcdef", "80716"), 403);
}

}  // namespace
}  // namespace zaviro::cluster
