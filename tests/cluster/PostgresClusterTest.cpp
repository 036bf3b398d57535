// Several server processes on one private PostgreSQL behind the nginx front,
// and the faults an operator meets: a process killed, the database stopped,
// every process restarted, the connection pool used up. The client is the
// real headless driver; time in it is its virtual clock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Cluster.h"
#include "FrontFixture.h"
#include "api/Endpoints.h"
#include "support/LoopbackListener.h"
#include "support/PrivatePostgres.h"

namespace zaviro::cluster {
namespace {

using testsupport::shownItem;

class PostgresCluster : public FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!pg.installed()) GTEST_SKIP() << pg.error();
    ASSERT_TRUE(pg.running()) << pg.error();
  }

  // `count` processes on the database, one data and one videos folder, and
  // the front before them (before process i, at `upstream(i)` when given).
  void start(int count, std::vector<std::string> extra = {},
             const std::function<int(std::size_t)>& upstream = {}) {
    for (int i = 0; i < count; ++i) {
      std::vector<std::string> args = serverArgs(folder.path() / "data");
      args.insert(args.end(), {"--database", pg.url()});
      args.insert(args.end(), extra.begin(), extra.end());
      servers.push_back(std::make_unique<ServerProcess>(args));
      ASSERT_TRUE(servers.back()->start()) << ::testing::PrintToString(servers.back()->lines());
    }
    std::vector<int> ports;
    for (std::size_t i = 0; i < servers.size(); ++i)
      ports.push_back(upstream ? upstream(i) : servers[i]->port());
    front = std::make_unique<Front>(folder.path() / "nginx", videos, ports, frontOptions());
    ASSERT_TRUE(front->ok()) << front->error();
  }
  std::string clientData() const { return (folder.path() / "client").string(); }

  // Answers the question `shown` shows with one of its options and goes on;
  // what the next frames showed.
  std::vector<json::object> answer(DriverProcess& driver, const std::vector<json::object>& shown,
                                   std::map<std::int64_t, std::int64_t>& chosen) {
    bool paired = false;
    auto item = shownItem(shown, paired);
    EXPECT_TRUE(item && !paired);
    if (!item || paired || !item->nAssessmentItemOption || item->nAssessmentItemOption->empty())
      return {};
    const auto option = item->nAssessmentItemOption->back().Id;
    driver.page("option-" + std::to_string(option));
    chosen[item->nAssessmentItemId] = option;
    return driver.page("next");
  }
  // Plays on from `shown` to the result, and checks that the database holds
  // every option chosen, asked through the front (by a sign-in of its own:
  // `played` runs before it, while the client's requests are all there is).
  void finishAndCheck(DriverProcess& driver, const std::vector<json::object>& shown,
                      std::map<std::int64_t, std::int64_t> chosen,
                      const std::function<void()>& played = {}) {
    // A question shown again (after a lost connection) may be answered
    // anew: the later choice is the one that counts.
    for (const auto& [item, option] : testsupport::playExam(driver, shown)) chosen[item] = option;
    EXPECT_EQ(driver.screen(), "ExamResult");
    const auto attempt = testsupport::attemptOf(driver.all());
    ASSERT_NE(attempt, 0);
    if (played) played();
    std::int32_t total = 0;
    EXPECT_EQ(heldByServer(front->url(), attempt, total), chosen);
    EXPECT_EQ(total, static_cast<std::int32_t>(chosen.size()));
  }
  // The option the database holds for the item ("" for none); the database
  // has one student, so one attempt.
  std::string heldInDatabase(std::int64_t item) {
    std::unique_ptr<PGconn, void (*)(PGconn*)> db(PQconnectdb(pg.url().c_str()), PQfinish);
    PGresult* r = PQexec(
        db.get(),
        ("SELECT ReplyOptionId FROM ExamAnswer WHERE AssessmentItemId = " + std::to_string(item))
            .c_str());
    std::string value =
        PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return value;
  }
  // The demo account's sign-in request, as the client sends it.
  static std::string demoSignIn() {
    return "/user/?u=" + api::Endpoints::encodeComponent(kDemoEmail) +
           "&p=" + api::Endpoints::encodeComponent(kDemoPassword);
  }
  // Whether the process answers a sign-in with anything but 503 again
  // (bounded: a safety net only).
  static bool answersAgain(const ServerProcess& s) {
    httplib::Client c("127.0.0.1", s.port());
    c.set_keep_alive(true);
    const std::string signIn = demoSignIn();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      auto r = c.Get(signIn);
      if (r && r->status != 503) return r->status == 200;
    }
    return false;
  }
  static bool called(const std::vector<json::object>& events, const std::string& function) {
    return testsupport::calls(events, function);
  }
  void databaseAwayMidExam(const std::function<bool()>& away, const std::function<bool()>& back);

  testsupport::PrivatePostgres pg;
  std::vector<std::unique_ptr<ServerProcess>> servers;
  std::unique_ptr<Front> front;
};

// Signed in while only the first process runs; the exam then goes to the
// other two alone, which honour the session the first one issued.
TEST_F(PostgresCluster, SignInOnOneProcessTheExamOnTheOthers) {
  ASSERT_NO_FATAL_FAILURE(start(3));
  servers[1]->stop();
  servers[2]->stop();
  DriverProcess driver(ZAVIRO_HEADLESS_BINARY, driverArgs(clientData(), front->url()));
  ASSERT_NO_FATAL_FAILURE(signInToTheModuleChoice(driver));
  ASSERT_TRUE(servers[0]->settle());
  EXPECT_GT(servers[0]->count("GET /user?"), 0u) << "the first process signed the student in";

  ASSERT_TRUE(servers[1]->start());
  ASSERT_TRUE(servers[2]->start());
  servers[0]->stop();
  const auto signInsBefore = servers[1]->count("GET /user?") + servers[2]->count("GET /user?");
  const auto shown = openStartStage(driver);
  finishAndCheck(driver, shown, {}, [&] {
    ASSERT_TRUE(servers[1]->settle());
    ASSERT_TRUE(servers[2]->settle());
    for (int i : {1, 2}) {
      SCOPED_TRACE(i);
      EXPECT_GT(servers[i]->count("POST /Game/GEAI/"), 0u) << "both took questions";
    }
    EXPECT_EQ(servers[1]->count("GET /user?") + servers[2]->count("GET /user?"), signInsBefore)
        << "no second sign-in was needed";
    for (const auto& s : servers) EXPECT_EQ(s->count(" 401 "), 0u);
  });
  driver.quit();
}

// Between the front and one server process: passes everything on until it
// is armed; then, the moment that process has answered a question request,
// it kills the process with SIGKILL and drops the connection before the
// answer reaches the front. From then on its port refuses, as a dead
// process's does.
class KillOnAnswer {
 public:
  KillOnAnswer() {
    const auto listener = testsupport::listenOnLoopback(64);
    listener_ = listener.fd;
    port_ = listener.port;
  }
  ~KillOnAnswer() {
    close();
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& t : relays_) t.join();
  }
  int port() const { return port_; }
  // Starts relaying to the process (once its port is known).
  void relayTo(const ServerProcess& target) {
    target_ = &target;
    acceptor_ = std::thread([this] {
      for (;;) {
        const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        std::lock_guard lock(mutex_);
        relays_.emplace_back([this, c] { relay(c); });
      }
    });
  }
  void arm() { armed_ = true; }
  bool killed() const { return killed_; }

 private:
  void close() {
    std::lock_guard lock(mutex_);
    if (listener_ < 0) return;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    listener_ = -1;
  }
  void relay(int front) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(target_->port()));
    if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      bool question = false;
      char buffer[65536];
      pollfd fds[2] = {{front, POLLIN, 0}, {server, POLLIN, 0}};
      while (!killed_ && ::poll(fds, 2, 100) >= 0) {
        if (killed_) break;
        bool ended = false;
        for (int i = 0; i < 2 && !ended; ++i) {
          if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
          const auto n = ::read(fds[i].fd, buffer, sizeof buffer);
          if (n <= 0) {
            ended = true;
            break;
          }
          if (i == 0)
            question = std::string_view(buffer, static_cast<std::size_t>(n))
                           .starts_with("POST /Game/GEAI/");
          if (i == 1 && question && armed_ && !killed_.exchange(true)) {
            // The process has done the request's work and begun its answer.
            ::kill(target_->pid(), SIGKILL);
            close();
            ended = true;
            break;
          }
          for (ssize_t sent = 0; sent < n && !ended;) {
            const auto w =
                ::write(fds[1 - i].fd, buffer + sent, static_cast<std::size_t>(n - sent));
            ended = w <= 0;
            sent += w > 0 ? w : 0;
          }
        }
        if (ended) break;
      }
    }
    ::close(server);
    ::close(front);
  }

  int listener_ = -1;
  int port_ = 0;
  const ServerProcess* target_ = nullptr;
  std::atomic<bool> armed_{false}, killed_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> relays_;
};

// One process dies with SIGKILL in the middle of the exam, right after it
// has taken an answer and before its reply is out: the client goes on
// through the others and every chosen option is in the database.
TEST_F(PostgresCluster, AProcessKilledMidRequestLosesNothing) {
  KillOnAnswer relay;
  ASSERT_NO_FATAL_FAILURE(
      start(3, {}, [&](std::size_t i) { return i == 1 ? relay.port() : servers[i]->port(); }));
  relay.relayTo(*servers[1]);
  DriverProcess driver(ZAVIRO_HEADLESS_BINARY, driverArgs(clientData(), front->url()));
  ASSERT_NO_FATAL_FAILURE(signInToTheModuleChoice(driver));
  std::map<std::int64_t, std::int64_t> chosen;
  auto shown = openStartStage(driver);
  shown = answer(driver, shown, chosen);
  relay.arm();
  // Round robin brings a question request to that process within a few.
  for (int i = 0; i < 6 && !relay.killed(); ++i) shown = answer(driver, shown, chosen);
  ASSERT_TRUE(relay.killed());
  // The front had no reply to pass on, and sent the request nowhere else.
  bool lost = false;
  for (const auto& e : driver.all())
    lost = lost || (e.at("event") == "log" &&
                    e.at("line").as_string() ==
                        "ExamConduction: a question report was not answered (HTTP 502)");
  EXPECT_TRUE(lost) << "the request was under way when its process died";
  servers[1]->stop(SIGKILL);  // reaped
  // The answer whose reply was lost is sent again; the exam goes on.
  driver.advance(10);
  bool paired = false;
  if (!shownItem(shown, paired)) shown = driver.all();
  finishAndCheck(driver, shown, chosen);
  driver.quit();
}

// PostgreSQL goes away for 30 s of the exam's time (`away`, until `back`):
// the servers answer 503 with the record the client reads as a lost
// connection, the exam page shows its banner, the options chosen meanwhile
// are kept, and once the database is back the exam goes on to its result
// with nothing lost.
void PostgresCluster::databaseAwayMidExam(const std::function<bool()>& away,
                                          const std::function<bool()>& back) {
  ASSERT_NO_FATAL_FAILURE(start(2));
  DriverProcess driver(ZAVIRO_HEADLESS_BINARY, driverArgs(clientData(), front->url()));
  ASSERT_NO_FATAL_FAILURE(signInToTheModuleChoice(driver));
  std::map<std::int64_t, std::int64_t> chosen;
  auto shown = openStartStage(driver);
  shown = answer(driver, shown, chosen);

  ASSERT_TRUE(away());
  // Every process answers within its own bounds, and says the store is away.
  for (const auto& s : servers) {
    httplib::Client c("127.0.0.1", s->port());
    c.set_read_timeout(30, 0);  // a safety net: a hang fails here
    auto refused = c.Get(demoSignIn());
    ASSERT_TRUE(refused) << "no answer";
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(refused->body, R"({"Status":0,"Reason":3})");
    EXPECT_TRUE(refused->has_header("Retry-After"));
  }
  auto events = driver.page("timerHeartBeat-11-50");
  EXPECT_TRUE(called(events, "showInternetDisConnectivity")) << "the banner shows";
  // Going back to a question already loaded works from the client's cache;
  // the option chosen there is kept on the device until the server has it.
  driver.page("previous");
  shown = driver.page("next");
  bool paired = false;
  const auto keptItem = shownItem(shown, paired);
  ASSERT_TRUE(keptItem);
  shown = answer(driver, shown, chosen);
  const auto keptOption = chosen[keptItem->nAssessmentItemId];
  for (int s = 40; s >= 20; s -= 10)
    driver.page("timerHeartBeat-11-" + std::to_string(s)), driver.advance(10);

  ASSERT_TRUE(back());
  // A process that failed to reach the database lets a moment pass before
  // it tries again: until each answers, the client's clock stands still.
  for (const auto& s : servers) ASSERT_TRUE(answersAgain(*s));
  events = driver.page("timerHeartBeat-10-50");
  const auto more = driver.advance(1);
  events.insert(events.end(), more.begin(), more.end());
  EXPECT_TRUE(called(events, "internetConnected")) << "the banner goes once the database is back";
  // The current question comes again with the recovery, and the option
  // chosen while the database was away has reached it.
  EXPECT_TRUE(called(events, "displayItemSingle") || called(events, "displayItemPaired"));
  EXPECT_EQ(heldInDatabase(keptItem->nAssessmentItemId), std::to_string(keptOption));
  finishAndCheck(driver, driver.all(), chosen);
  driver.quit();
}

// Stopped: connections are refused at once.
TEST_F(PostgresCluster, TheDatabaseStoppedMidExamThenBack) {
  databaseAwayMidExam([&] { return pg.halt(); }, [&] { return pg.resume(); });
}

// Hung (the server and its backends stopped with SIGSTOP): connections stay
// open and nothing answers on them; each process gives up within its own
// bounds instead of holding the request, and takes the database back once it
// goes on.
TEST_F(PostgresCluster, TheDatabaseHungMidExamThenBack) {
  databaseAwayMidExam([&] { return pg.freeze(); }, [&] { return pg.thaw(); });
}

// Every process stopped and started again (an operator's restart): the
// signed-in client goes on with its session, without signing in again.
TEST_F(PostgresCluster, SignedInClientsKeepWorkingAcrossARestartOfEveryProcess) {
  ASSERT_NO_FATAL_FAILURE(start(2));
  DriverProcess driver(ZAVIRO_HEADLESS_BINARY, driverArgs(clientData(), front->url()));
  ASSERT_NO_FATAL_FAILURE(signInToTheModuleChoice(driver));
  std::vector<std::size_t> signIns;
  for (auto& s : servers) {
    ASSERT_TRUE(s->settle());
    signIns.push_back(s->count("GET /user?"));
  }
  for (auto& s : servers) s->stop();
  for (auto& s : servers) ASSERT_TRUE(s->start());
  const auto shown = openStartStage(driver);
  finishAndCheck(driver, shown, {}, [&] {
    for (std::size_t i = 0; i < servers.size(); ++i) {
      ASSERT_TRUE(servers[i]->settle());
      EXPECT_EQ(servers[i]->count("GET /user?"), signIns[i]) << "no second sign-in";
      EXPECT_EQ(servers[i]->count(" 401 "), 0u);
    }
  });
  driver.quit();
}

struct ConnectionCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};

// Requests that hold every connection of the pool (held up by a lock the
// test takes in the database): the next one waits its bounded while and is
// answered 503; once they are through, service returns.
TEST_F(PostgresCluster, APoolUsedUpAnswers503ThenServiceReturns) {
  ASSERT_NO_FATAL_FAILURE(start(1, {"--database-pool", "2", "--database-wait", "200"}));
  std::unique_ptr<PGconn, ConnectionCloser> db(PQconnectdb(pg.url().c_str()));
  ASSERT_EQ(PQstatus(db.get()), CONNECTION_OK) << PQerrorMessage(db.get());
  auto exec = [&](const std::string& sql) {
    PGresult* r = PQexec(db.get(), sql.c_str());
    const auto status = PQresultStatus(r);
    std::string value = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql;
    return value;
  };
  const std::string signIn = demoSignIn();
  auto get = [&] {
    httplib::Client c("127.0.0.1", servers[0]->port());
    c.set_read_timeout(30, 0);
    auto r = c.Get(signIn);
    return r ? r->status : 0;
  };
  ASSERT_EQ(get(), 200);

  exec("BEGIN");
  exec("LOCK TABLE UserLogin IN ACCESS EXCLUSIVE MODE");
  auto first = std::async(std::launch::async, get);
  auto second = std::async(std::launch::async, get);
  // Both wait on the lock, each holding a connection of the pool.
  std::string waiting;
  for (int i = 0; i < 100000 && waiting != "2"; ++i)
    waiting = exec(
        "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
        "datname = current_database()");
  ASSERT_EQ(waiting, "2");
  EXPECT_EQ(get(), 503) << "no connection came within the wait";
  exec("COMMIT");
  EXPECT_EQ(first.get(), 200);
  EXPECT_EQ(second.get(), 200);
  EXPECT_EQ(get(), 200) << "service returned";
}

}  // namespace
}  // namespace zaviro::cluster
