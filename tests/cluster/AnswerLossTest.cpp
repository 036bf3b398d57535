// One server process on a private PostgreSQL, and the database connection
// lost in the middle of writing answer reports: each report lands whole or
// not at all, and one that did not land is never answered 200.
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>

#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Cluster.h"
#include "api/Endpoints.h"
#include "support/ExamTaker.h"
#include "support/Journey.h"
#include "support/PrivatePostgres.h"
#include "support/TempFolder.h"
#include "wire/JsonMapper.h"

namespace zaviro::cluster {
namespace {

struct ConnectionCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};

class AnswerLoss : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pg.installed()) GTEST_SKIP() << pg.error();
    ASSERT_TRUE(pg.running()) << pg.error();
    server = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--data", (folder.path() / "data").string(), "--database",
                                 pg.url(), "--no-video-pregeneration", "--reduced-password-cost"});
    ASSERT_TRUE(server->start()) << ::testing::PrintToString(server->lines());
    db.reset(PQconnectdb(pg.url().c_str()));
    ASSERT_EQ(PQstatus(db.get()), CONNECTION_OK) << PQerrorMessage(db.get());
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()) + "/"; }

  // The first value of `sql` on the test's own connection ("" for none).
  std::string value(const std::string& sql) {
    PGresult* r = PQexec(db.get(), sql.c_str());
    const auto status = PQresultStatus(r);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        << sql << ": " << PQresultErrorMessage(r);
    std::string v = status == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return v;
  }

  // A question request as the exam page sends it, reporting `reply` to
  // `reported` (0: none) at the given time; its status and body.
  std::pair<int, std::string> ask(std::int64_t next, std::int64_t reported, std::int64_t reply,
                                  std::int32_t seconds) {
    const wire::ExamAssessmentItemRequest request{attempt,      next,         reported,    reply, 0,
                                                  seconds / 60, seconds % 60, taker.module};
    httplib::Client c("127.0.0.1", server->port());
    c.set_read_timeout(60, 0);  // a safety net: a hang fails here
    auto r = c.Post("/Game/GEAI/%7BEAIR%7D", {{"Authorization", "Bearer " + taker.token()}},
                    wire::toJson(request), "application/json");
    return r ? std::pair{r->status, r->body} : std::pair{0, std::string()};
  }

  testsupport::TempFolder folder;
  testsupport::PrivatePostgres pg;
  std::unique_ptr<ServerProcess> server;
  std::unique_ptr<PGconn, ConnectionCloser> db;
  testsupport::ExamTaker taker{""};
  std::int64_t attempt = 0;
};

// Three answers reported at once, two of them (X, Z) held up by rows the
// test has locked, after each has set the attempt's time and before its
// answer is in: every connection that waits is killed (pg_terminate_backend)
// where it stands, as a database lost mid-write. Y, sent while X waits,
// lands in whatever unit of work it gathers into. Every report is answered
// 200 with its answer and time stored, or 503 with none of it; then all
// three are taken again.
TEST_F(AnswerLoss, AConnectionKilledMidWriteLeavesEachReportWholeOrNone) {
  taker = testsupport::ExamTaker(url());
  ASSERT_EQ(taker.signIn(testsupport::kDemoEmail, testsupport::kDemoPassword).Reason, 2);
  httplib::Client c("127.0.0.1", server->port());
  const httplib::Headers signedIn{{"Authorization", "Bearer " + taker.token()}};
  auto opened = c.Post("/Game/GCE/%7BCER%7D", signedIn,
                       api::Endpoints::startEndStageJson(taker.profileId(), 1, taker.module),
                       "application/json");
  ASSERT_TRUE(opened);
  const auto stage = wire::fromJson<wire::UnlockLevelResponse>(opened->body);
  ASSERT_TRUE(stage) << opened->body;
  auto startedAnswer = c.Get("/Game/SE/" + std::to_string(stage->ExamScopeMainId) + "/" +
                                 std::to_string(taker.module) + "/1",
                             signedIn);
  ASSERT_TRUE(startedAnswer);
  const auto started = wire::fromJson<wire::UnlockLevelResponse>(startedAnswer->body);
  ASSERT_TRUE(started && started->ExamQuestions && started->ExamQuestions->size() >= 4);
  attempt = started->ExamAttemptId;
  const auto& questions = *started->ExamQuestions;

  // The first four questions shown, with the time at 0:40.
  std::vector<std::int64_t> items, options;
  for (int i = 0; i < 4; ++i) {
    const auto [status, body] = ask(questions[i].nAssessmentItemId, 0, 0, 10 * (i + 1));
    ASSERT_EQ(status, 200) << body;
    const auto item = wire::fromJson<wire::ExamAssessmentItemResponse>(body);
    ASSERT_TRUE(item && item->nAssessmentItemOption && !item->nAssessmentItemOption->empty());
    items.push_back(item->nAssessmentItemId);
    options.push_back(item->nAssessmentItemOption->back().Id);
  }
  const std::string seq =
      value("SELECT Seq FROM ExamAttempt WHERE Id = " + std::to_string(attempt));
  ASSERT_FALSE(seq.empty());
  auto heldTime = [&] {
    return value(
        "SELECT ConsumedTimeMinutePart * 60 + ConsumedTimeSecondPart FROM ExamAttempt "
        "WHERE Seq = " +
        seq);
  };
  auto heldAnswer = [&](std::int64_t item) {
    return value("SELECT ReplyOptionId FROM ExamAnswer WHERE AttemptSeq = " + seq +
                 " AND AssessmentItemId = " + std::to_string(item));
  };
  ASSERT_EQ(heldTime(), "40");

  // X and Z wait on the test's uncommitted answers to their items; Y does not.
  struct Report {
    const char* name;
    std::size_t index;
    std::int32_t seconds;
    bool held;
  };
  const Report reports[] = {{"X", 0, 60, true}, {"Y", 1, 70, false}, {"Z", 2, 80, true}};
  value("BEGIN");
  value("INSERT INTO ExamAnswer(AttemptSeq, AssessmentItemId, ReplyOptionId, IsCorrect) VALUES (" +
        seq + ", " + std::to_string(items[0]) + ", 0, 0), (" + seq + ", " +
        std::to_string(items[2]) + ", 0, 0)");
  const std::string waiting =
      "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = "
      "current_database() AND pid <> pg_backend_pid()";
  std::vector<std::future<std::pair<int, std::string>>> answers;
  auto send = [&](const Report& r) {
    answers.push_back(std::async(std::launch::async, [&, r] {
      return ask(items[3], items[r.index], options[r.index], r.seconds);
    }));
  };
  send(reports[0]);
  std::string count;
  for (int i = 0; i < 100000 && count != "1"; ++i) count = value(waiting);
  ASSERT_EQ(count, "1") << "X waits, its time set and its answer not";
  send(reports[1]);
  send(reports[2]);
  // Every write that waits is cut off where it stands, until all are answered.
  auto allAnswered = [&] {
    for (auto& a : answers)
      if (a.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    return true;
  };
  int killed = 0;
  for (int i = 0; i < 1000000 && !allAnswered(); ++i)
    killed += std::stoi(value(
        "SELECT count(*) FROM (SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
        "wait_event_type = 'Lock' AND datname = current_database() AND pid <> pg_backend_pid()) "
        "AS t"));
  ASSERT_TRUE(allAnswered());
  EXPECT_GE(killed, 1);
  value("ROLLBACK");

  int expectedTime = 40;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const Report& r = reports[i];
    SCOPED_TRACE(r.name);
    const auto [status, body] = answers[i].get();
    const std::string held = heldAnswer(items[r.index]);
    std::printf("%s: %d, stored \"%s\" (%d connections cut off)\n", r.name, status, held.c_str(),
                killed);
    if (r.held) EXPECT_EQ(status, 503) << "its write was cut off";
    if (status == 200) {
      EXPECT_EQ(held, std::to_string(options[r.index])) << "answered 200: stored whole";
      expectedTime = std::max(expectedTime, r.seconds);
    } else {
      EXPECT_EQ(status, 503);
      EXPECT_EQ(body, R"({"Status":0,"Reason":3})");
      EXPECT_EQ(held, "") << "answered 503: none of it stored";
    }
  }
  EXPECT_EQ(heldTime(), std::to_string(expectedTime)) << "no time of a report that was not stored";

  // The server is back on new connections: each report is taken whole.
  for (const auto& r : reports) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ask(items[3], items[r.index], options[r.index], r.seconds).first, 200);
    EXPECT_EQ(heldAnswer(items[r.index]), std::to_string(options[r.index]));
  }
  EXPECT_EQ(heldTime(), "80");
}

}  // namespace
}  // namespace zaviro::cluster
