#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ChildServer.h"
#include "IdentityProvider.h"
#include "Schema.h"
#include "support/ClosedPort.h"
#include "support/PrivatePostgres.h"
#include "support/TempFolder.h"

namespace zaviro::devserver::test {
namespace {

// One row, one column of `sql` on `url` as text ("" when there is none).
std::string queryOne(const std::string& url, const std::string& sql) {
  PGconn* c = PQconnectdb(url.c_str());
  std::string value;
  if (PQstatus(c) == CONNECTION_OK) {
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) value = PQgetvalue(r, 0, 0);
    if (PQresultStatus(r) == PGRES_COMMAND_OK) value = "done";
    PQclear(r);
  }
  PQfinish(c);
  return value;
}

// zaviro-devserver processes on one PostgreSQL database and one data folder,
// as several servers behind a front share them.
struct Cluster {
  testsupport::PrivatePostgres pg;
  testsupport::TempFolder data;
  std::string url;

  std::vector<std::string> arguments(const std::string& database) const {
    return {"--port",
            "0",
            "--data",
            data.path().string(),
            "--database",
            database,
            "--quiet",
            "--reduced-password-cost",
            "--no-video-pregeneration"};
  }
  std::unique_ptr<ChildServer> start(const std::string& database) const {
    return std::make_unique<ChildServer>(arguments(database));
  }
  // A server on the shared database with a pool of `size` connections and
  // a wait of `waitMs` for one.
  std::unique_ptr<ChildServer> startWithPool(const char* size, const char* waitMs) const {
    auto args = arguments(url);
    for (const char* extra : {"--database-pool", size, "--database-wait", waitMs})
      args.emplace_back(extra);
    return std::make_unique<ChildServer>(args);
  }
  // The port the child prints on its first line; 0 when it printed none.
  static int portOf(ChildServer& child) {
    const std::string first = child.line();
    std::smatch m;
    if (!std::regex_match(first, m, std::regex(R"(listening http://127\.0\.0\.1:(\d+)/)")))
      return 0;
    return std::stoi(m[1].str());
  }
};

struct SignedIn {
  std::string token;
  std::string profileId;
};

SignedIn signInDemo(int port) {
  httplib::Client client("127.0.0.1", port);
  auto answer = client.Get("/user/?u=demo%40zaviro.test&p=zaviro-demo");
  SignedIn who;
  if (!answer) return who;
  who.token = answer->get_header_value("X-Session-Token");
  std::smatch m;
  if (std::regex_search(answer->body, m, std::regex(R"("UserProfileId":(\d+))")))
    who.profileId = m[1].str();
  return who;
}

// The signed start-up synchronisation of the signed-in user.
httplib::Result syncOn(int port, const SignedIn& who) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(20, 0);
  const std::string query =
      "%7B%22UserProfileId%22%3A" + who.profileId + "%2C%22DeviceId%22%3A%22d-1%22%7D";
  return client.Get("/user/?sud=" + query, {{"Authorization", "Bearer " + who.token}});
}

// Each test on a private PostgreSQL server of its own; skipped where none is
// installed.
class SharedStore : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!cluster.pg.installed()) GTEST_SKIP() << cluster.pg.error();
    ASSERT_TRUE(cluster.pg.running()) << cluster.pg.error();
    cluster.url = cluster.pg.url();
  }
  // `count` more servers on the database, all started before any is waited
  // for (so they meet an empty database together); their ports join `ports`.
  void startServers(int count) {
    const std::size_t first = servers.size();
    for (int i = 0; i < count; ++i) servers.push_back(cluster.start(cluster.url));
    for (std::size_t i = first; i < servers.size(); ++i) {
      ports.push_back(Cluster::portOf(*servers[i]));
      ASSERT_GT(ports.back(), 0) << servers[i]->errors();
    }
  }

  Cluster cluster;
  std::vector<std::unique_ptr<ChildServer>> servers;
  std::vector<int> ports;
};

// Three servers started at once on one empty database: each migration is
// applied once, the content once, and all three serve. A token one of them
// issued is honoured by the others and by every server after all of them
// were stopped and started again.
TEST_F(SharedStore, ServersShareOneDatabaseAndItsSessionsOutliveThemAll) {
  ASSERT_NO_FATAL_FAILURE(startServers(3));
  const auto& migrations = Schema::migrations();
  EXPECT_EQ(queryOne(cluster.url, "SELECT COUNT(*) FROM SchemaMigration"),
            std::to_string(migrations.size()));
  EXPECT_EQ(queryOne(cluster.url, "SELECT COUNT(DISTINCT Version) FROM SchemaMigration"),
            std::to_string(migrations.size()));
  EXPECT_EQ(queryOne(cluster.url, "SELECT COUNT(*) FROM UserLogin"), "1");  // one demo account
  const std::string items = queryOne(cluster.url, "SELECT COUNT(*) FROM AssessmentItem");
  EXPECT_NE(items, "0");

  const SignedIn who = signInDemo(ports[0]);
  ASSERT_EQ(who.token.size(), 64u);
  for (int port : ports) {
    auto answer = syncOn(port, who);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << answer->body;
    EXPECT_NE(answer->body.find("\"Status\":1"), std::string::npos) << answer->body;
  }
  EXPECT_EQ(
      queryOne(cluster.url, "SELECT COUNT(*) FROM Session WHERE Digest = '" + who.token + "'"), "0")
      << "the token itself is never stored";

  for (auto& s : servers) s->signal(SIGTERM);
  for (auto& s : servers) EXPECT_EQ(s->wait(), 0);
  servers.clear();
  ports.clear();
  ASSERT_NO_FATAL_FAILURE(startServers(2));
  for (int port : ports) {
    auto answer = syncOn(port, who);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << answer->body;
  }
  EXPECT_EQ(queryOne(cluster.url, "SELECT COUNT(*) FROM AssessmentItem"), items);
}

// What an operator can get wrong in --database: each stops the start with a
// message saying what, and a failing exit, before anything listens.
TEST_F(SharedStore, ABadDatabaseStopsTheStartBeforeListening) {
  const std::string newer = cluster.pg.createDatabase("newer");
  ASSERT_EQ(queryOne(newer,
                     "CREATE TABLE SchemaMigration (Version BIGINT PRIMARY KEY, AppliedAt BIGINT "
                     "NOT NULL); INSERT INTO SchemaMigration VALUES (999, 0)"),
            "done");
  const int closed = testsupport::closedPort();
  struct Case {
    const char* name;
    std::string database;
    const char* said;
  };
  const Case cases[] = {
      {"unreachable", "postgresql://zaviro@127.0.0.1:" + std::to_string(closed) + "/zaviro",
       "cannot connect to PostgreSQL"},
      {"wrong password", cluster.pg.urlWithPassword("not-the-password"), "password"},
      {"no such database", cluster.pg.createDatabase("other") + "_missing", "does not exist"},
      {"newer schema", newer, "newer than this server knows"},
      {"unknown kind", "mysql://127.0.0.1/zaviro", "--database takes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto child = cluster.start(c.database);
    EXPECT_EQ(child->line(), "");  // no listening line, nothing at all
    const int status = child->wait();
    EXPECT_NE(status, 0);
    const std::string said = child->errors();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(said.find("not-the-password"), std::string::npos) << said;
  }
  EXPECT_EQ(queryOne(newer, "SELECT MAX(Version) FROM SchemaMigration"), "999");
}

// The database server stopping under a running server: requests are answered
// 503 with the refusal the app reads as a failed transport, at once, never a
// 200 made of nothing; once it is back, the same session works again.
TEST_F(SharedStore, ADatabaseLostWhileRunningAnswers503AndServiceReturns) {
  ASSERT_NO_FATAL_FAILURE(startServers(1));
  const int port = ports[0];
  const SignedIn who = signInDemo(port);
  ASSERT_FALSE(who.token.empty());

  ASSERT_TRUE(cluster.pg.halt());
  for (int i = 0; i < 3; ++i) {
    auto answer = syncOn(port, who);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 503);
    EXPECT_EQ(answer->body, "{\"Status\":0,\"Reason\":3}");
    EXPECT_EQ(answer->get_header_value("Retry-After"), "1");
  }
  httplib::Client client("127.0.0.1", port);
  auto signIn = client.Get("/user/?u=demo%40zaviro.test&p=zaviro-demo");
  ASSERT_TRUE(signIn);
  EXPECT_EQ(signIn->status, 503);
  EXPECT_FALSE(signIn->has_header("X-Session-Token"));

  ASSERT_TRUE(cluster.pg.resume());
  // The pool opens its connections again on their next use.
  auto back = syncOn(port, who);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, 200) << back->body;
  EXPECT_NE(back->body.find("\"Status\":1"), std::string::npos);
}

// 200 wrong codes at once, spread over three servers on one database: the
// address's own share (10) and the shared lane (20) are counted in the
// database under the key's row lock, so no more checks run than the two
// allow together, whichever process each guess reached.
TEST_F(SharedStore, ConcurrentGuessesOverSeveralProcessesRunNoMoreChecksThanAllowed) {
  ASSERT_NO_FATAL_FAILURE(startServers(3));
  constexpr int kGuesses = 200;
  std::vector<int> statuses(kGuesses, 0);
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (int t = 0; t < 20; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready.load() < 20) {
      }
      for (int i = t; i < kGuesses; i += 20) {
        httplib::Client client("127.0.0.1", ports[static_cast<std::size_t>(i) % ports.size()]);
        char code[32];
        std::snprintf(code, sizeof code, "ZZ%02d-%04d", i % 100, i);
        auto answer = client.Get(std::string("/user/VACFP/") + code);
        statuses[static_cast<std::size_t>(i)] = answer ? answer->status : -1;
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int status : statuses) EXPECT_EQ(status, 200);
  auto failures = [&](const std::string& limiter, const std::string& key) {
    const std::string times =
        queryOne(cluster.url, "SELECT Failures FROM GuessKey WHERE Limiter = '" + limiter +
                                  "' AND Key = '" + key + "'");
    return times.empty() ? 0 : 1 + static_cast<int>(std::count(times.begin(), times.end(), ' '));
  };
  const int own = failures("code", "client:127.0.0.1");
  const int shed = failures("code-shed", "shed");
  EXPECT_EQ(own, 10);
  EXPECT_EQ(shed, 20);
  EXPECT_EQ(queryOne(cluster.url, "SELECT COUNT(*) FROM GuessKey WHERE Reservations <> ''"), "0")
      << "every reservation ended";
}

// The stand-in social sign-in through three processes, as a front's round
// robin would spread it: the code one of them made is exchanged at another,
// once only, and its access token is honoured by a third.
TEST_F(SharedStore, TheProvidersCodesAndTokensAreSharedAndSingleUse) {
  ASSERT_NO_FATAL_FAILURE(startServers(3));
  const std::string verifier = "a-verifier-of-the-program-at-least-forty-three-characters-long";
  const std::string query =
      "response_type=code&client_id=zaviro-desktop.apps.zaviro.test&redirect_uri=http%3A%2F%2F127."
      "0.0.1%3A49152%2Fcallback&state=s1&code_challenge=" +
      IdentityProvider::challengeOf(verifier) +
      "&code_challenge_method=S256&scope=openid%20email%20profile";
  httplib::Client a("127.0.0.1", ports[0]), b("127.0.0.1", ports[1]), c("127.0.0.1", ports[2]);
  auto page = a.Get("/idp/google/authorize?" + query);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  auto chosen =
      b.Post("/idp/google/consent", query + "&identity=sara", "application/x-www-form-urlencoded");
  ASSERT_TRUE(chosen);
  ASSERT_EQ(chosen->status, 302);
  std::smatch m;
  const std::string location = chosen->get_header_value("Location");
  ASSERT_TRUE(std::regex_search(location, m, std::regex("code=([^&]+)"))) << location;
  const std::string exchange =
      "grant_type=authorization_code&code=" + m[1].str() +
      "&redirect_uri=http%3A%2F%2F127.0.0.1%3A49152%2Fcallback&client_id=zaviro-desktop.apps."
      "zaviro.test&code_verifier=" +
      verifier;
  auto tokens = c.Post("/idp/google/token", exchange, "application/x-www-form-urlencoded");
  ASSERT_TRUE(tokens);
  ASSERT_EQ(tokens->status, 200) << tokens->body;
  auto again = a.Post("/idp/google/token", exchange, "application/x-www-form-urlencoded");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 400);
  ASSERT_TRUE(std::regex_search(tokens->body, m, std::regex(R"re("access_token":"([^"]+)")re")));
  auto me = b.Get("/idp/google/userinfo", {{"Authorization", "Bearer " + m[1].str()}});
  ASSERT_TRUE(me);
  EXPECT_EQ(me->status, 200) << me->body;
  EXPECT_NE(me->body.find("\"sub\""), std::string::npos) << me->body;
  EXPECT_EQ(queryOne(cluster.url,
                     "SELECT COUNT(*) FROM ProviderToken WHERE TokenHash = '" + m[1].str() + "'"),
            "0")
      << "tokens are kept under their hashes";
}

// A device that signed in to the account through one process is known to
// every other: a stranger's wrong guesses through a second process hold the
// account, not the owner's device at a third.
TEST_F(SharedStore, AKnownDeviceGetsInPastAStrangerThroughAnyProcess) {
  ASSERT_NO_FATAL_FAILURE(startServers(3));
  const std::string reasonRight = "\"Reason\":2";
  const httplib::Headers device = {{"X-Device-Key", "owner-device-0123456789abcdef0123456789"}};
  httplib::Client a("127.0.0.1", ports[0]), b("127.0.0.1", ports[1]), c("127.0.0.1", ports[2]);
  auto first = a.Get("/user/?u=demo%40zaviro.test&p=zaviro-demo", device);
  ASSERT_TRUE(first);
  ASSERT_NE(first->body.find(reasonRight), std::string::npos) << first->body;
  for (int i = 0; i < 30; ++i) {
    auto wrong = b.Get("/user/?u=demo%40zaviro.test&p=wrong-" + std::to_string(i));
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->body.find(reasonRight), std::string::npos);
  }
  // Without the device the right password is held as well (this address
  // guessed wrong thirty times).
  auto stranger = c.Get("/user/?u=demo%40zaviro.test&p=zaviro-demo");
  ASSERT_TRUE(stranger);
  EXPECT_EQ(stranger->body.find(reasonRight), std::string::npos) << stranger->body;
  auto owner = c.Get("/user/?u=demo%40zaviro.test&p=zaviro-demo", device);
  ASSERT_TRUE(owner);
  EXPECT_NE(owner->body.find(reasonRight), std::string::npos) << owner->body;
}

// Requests that cannot get their rows (another session holds the table
// locked) keep their connections only for a bounded wait for the answer, and
// requests beyond the pool wait a bounded time for a connection: all are
// answered 503, none hangs, and once the lock goes the same session is
// served again.
TEST_F(SharedStore, AnExhaustedPoolAnswers503AfterABoundedWaitAndServiceReturns) {
  auto server = cluster.startWithPool("2", "200");
  const int port = Cluster::portOf(*server);
  ASSERT_GT(port, 0) << server->errors();
  const SignedIn who = signInDemo(port);
  ASSERT_FALSE(who.token.empty());

  PGconn* holder = PQconnectdb(cluster.url.c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
  PQclear(PQexec(holder, "BEGIN"));
  PGresult* locked = PQexec(holder, "LOCK TABLE Session IN ACCESS EXCLUSIVE MODE");
  ASSERT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK);
  PQclear(locked);

  std::vector<int> statuses(4, 0);
  std::vector<std::thread> requests;
  for (std::size_t i = 0; i < statuses.size(); ++i)
    requests.emplace_back([&, i] {
      auto answer = syncOn(port, who);
      statuses[i] = answer ? answer->status : -1;
    });
  for (auto& t : requests) t.join();
  for (int status : statuses) EXPECT_EQ(status, 503);

  PQclear(PQexec(holder, "ROLLBACK"));
  PQfinish(holder);
  auto back = syncOn(port, who);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, 200) << back->body;
}

// A connection given back goes to one of the requests waiting for it, every
// time: with one connection and many requests at once, each is served in
// turn (a lost hand-over leaves the waiters to their bound, then 503).
TEST_F(SharedStore, RequestsBeyondThePoolAreServedInTurn) {
  auto server = cluster.startWithPool("1", "5000");
  const int port = Cluster::portOf(*server);
  ASSERT_GT(port, 0) << server->errors();
  const SignedIn who = signInDemo(port);
  ASSERT_FALSE(who.token.empty());

  constexpr int kRequests = 8;
  std::vector<std::vector<int>> statuses(32, std::vector<int>(kRequests, 0));
  std::vector<std::thread> requests;
  for (auto& mine : statuses)
    requests.emplace_back([&] {
      for (int& status : mine) {
        auto answer = syncOn(port, who);
        status = answer ? answer->status : -1;
      }
    });
  for (auto& t : requests) t.join();
  for (const auto& mine : statuses)
    for (int status : mine) EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace zaviro::devserver::test
