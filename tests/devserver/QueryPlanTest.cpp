// Every statement the server prepares for requests while a student goes
// through the whole game finds its rows through an index: none reads a table that grows with
// the number of users from end to end, so a request costs the same at a
// thousand users as at a hundred thousand.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Database.h"
#include "Player.h"
#include "PostgresStore.h"
#include "TestServer.h"
#include "content/ContentBank.h"

namespace zaviro::devserver::test {
namespace {

// Tables whose rows come with users (accounts, their codes, sessions, the
// guess limits' keys, known devices, the stand-in provider's grants, exams,
// attempts, answers). The content bank, the catalogue and the days of
// the question of the day do not grow with users.
const std::set<std::string> kGrowing = {"UserProfile",
                                        "UserLogin",
                                        "AccessCode",
                                        "PasswordResetGrant",
                                        "SyncState",
                                        "ExamScope",
                                        "ExamScopeCourse",
                                        "ExamScopeItem",
                                        "ExamAttempt",
                                        "ExamAnswer",
                                        "QuestionOfTheDayAnswer",
                                        "LevelBest",
                                        "Session",
                                        "GuessKey",
                                        "KnownCaller",
                                        "ProviderGrant",
                                        "ProviderToken"};

// The table each name in a statement stands for ("ExamAttempt a" makes "a").
std::map<std::string, std::string> aliases(const std::string& sql) {
  std::map<std::string, std::string> names;
  static const std::regex table(R"((?:FROM|JOIN|UPDATE|INTO)\s+(\w+)(?:\s+(?:AS\s+)?(\w+))?)",
                                std::regex::icase);
  static const std::set<std::string> keywords = {
      "WHERE", "JOIN", "ON",    "SET",   "VALUES", "LEFT", "INNER", "GROUP",  "ORDER",
      "LIMIT", "AND",  "USING", "CROSS", "SELECT", "AS",   "WITH",  "DEFAULT"};
  for (std::sregex_iterator it(sql.begin(), sql.end(), table), end; it != end; ++it) {
    const std::string name = (*it)[1];
    names[name] = name;
    std::string alias = (*it)[2];
    std::string upper = alias;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!alias.empty() && keywords.count(upper) == 0) names[alias] = name;
  }
  return names;
}

// The full scans of growing tables in a statement: its plan's "SCAN t"
// lines, and in its program every cursor on such a table (or one of its
// indexes) that is walked from its first row (Rewind) or its last (Last)
// with no bound to stop at — the plan text does not name every one
// ("SEARCH a" with no index).
std::vector<std::string> growingScans(sqlite3* db, const std::string& sql) {
  std::vector<std::string> found;
  auto each = [&](const std::string& text, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, text.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      found.push_back(std::string("cannot explain: ") + sqlite3_errmsg(db));
    } else {
      while (sqlite3_step(s) == SQLITE_ROW) row(s);
    }
    sqlite3_finalize(s);
  };
  auto textOf = [](sqlite3_stmt* s, int column) {
    const auto* t = sqlite3_column_text(s, column);
    return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  const auto names = aliases(sql);
  static const std::regex scan(R"(^SCAN (\w+))");
  each("EXPLAIN QUERY PLAN " + sql, [&](sqlite3_stmt* s) {
    const std::string detail = textOf(s, 3);
    std::smatch m;
    if (!std::regex_search(detail, m, scan)) return;
    const auto it = names.find(m[1]);
    const std::string table = it != names.end() ? it->second : std::string(m[1]);
    if (kGrowing.count(table) != 0) found.push_back(detail);
  });
  std::map<std::int64_t, std::string> pages;  // root page -> its table
  each("SELECT rootpage, tbl_name FROM sqlite_schema WHERE rootpage > 0",
       [&](sqlite3_stmt* s) { pages[sqlite3_column_int64(s, 0)] = textOf(s, 1); });
  std::map<std::int64_t, std::string> cursors;  // cursor -> its table
  // An index walked from one end that the program stops at a bound (an
  // IdxGT after a Rewind: "ExpiresAt <= ?") reads only the rows in range.
  std::map<std::int64_t, std::string> walks;  // cursor -> its unbounded walk
  each("EXPLAIN " + sql, [&](sqlite3_stmt* s) {
    const std::string op = textOf(s, 1);
    const std::int64_t p1 = sqlite3_column_int64(s, 2);
    if (op == "OpenRead" || op == "OpenWrite") {
      cursors[p1] = pages[sqlite3_column_int64(s, 3)];
    } else if ((op == "Rewind" || op == "Last") && kGrowing.count(cursors[p1]) != 0) {
      walks[p1] = op + " over " + cursors[p1];
    } else if (op == "IdxGT" || op == "IdxGE" || op == "IdxLT" || op == "IdxLE") {
      walks.erase(p1);
    }
  });
  for (const auto& [cursor, walk] : walks) found.push_back(walk);
  return found;
}

bool growing(std::string table) {
  // PostgreSQL names a table as it folded it: in lower case, or quoted.
  table.erase(std::remove(table.begin(), table.end(), '"'), table.end());
  for (auto& c : table) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string name : kGrowing) {
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == table) return true;
  }
  return false;
}

// The same on PostgreSQL, from the statement's generic plan (the one a
// prepared statement keeps whatever its values) with sequential scans
// priced out of reach: a "Seq Scan" left on a growing table means no index
// can serve it, and an index scan with no condition walks its whole index.
std::vector<std::string> growingScans(PGconn* pg, const std::string& sql) {
  std::vector<std::string> found;
  int count = 0;
  const std::string text = numberedParameters(sql, count);
  PGresult* r = PQprepare(pg, "planned", text.c_str(), 0, nullptr);
  const bool prepared = PQresultStatus(r) == PGRES_COMMAND_OK;
  PQclear(r);
  if (!prepared) return {std::string("cannot prepare: ") + PQerrorMessage(pg)};
  std::string explain = "EXPLAIN EXECUTE planned";
  for (int i = 0; i < count; ++i) explain += i == 0 ? "(NULL" : ", NULL";
  if (count > 0) explain += ")";
  r = PQexec(pg, explain.c_str());
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    found.push_back(std::string("cannot explain: ") + PQerrorMessage(pg));
  } else {
    std::vector<std::string> lines;
    for (int i = 0; i < PQntuples(r); ++i) lines.emplace_back(PQgetvalue(r, i, 0));
    static const std::regex node(
        R"((Seq Scan|Index Scan|Index Only Scan)(?: Backward)?(?: using \S+)? on (\S+))");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::smatch m;
      if (!std::regex_search(lines[i], m, node) || !growing(m[2])) continue;
      bool bounded = false;
      // The node's own lines come before its first child's "->".
      for (std::size_t j = i + 1; j < lines.size() && lines[j].find("->") == std::string::npos; ++j)
        bounded = bounded || lines[j].find("Index Cond:") != std::string::npos;
      if (m[1] == "Seq Scan" || !bounded) found.push_back(m[0]);
    }
  }
  PQclear(r);
  PQclear(PQexec(pg, "DEALLOCATE planned"));
  return found;
}

TEST(QueryPlans, NoRequestStatementScansATableThatGrowsWithUsers) {
  TestServer s;
  // What the start prepares (a file's one-time upgrade among them) runs once,
  // not per request.
  const auto atStart = s.server().database().preparedTexts();
  const std::set<std::string> startUp(atStart.begin(), atStart.end());
  const ContentBank& bank = s.server().bank();
  const std::string email = "plans@example.com";
  Player p = Player::ready(s, email, "Pa55word!");
  Player other = Player::ready(s, "other@example.com");
  ASSERT_EQ(p.sync("device-1").Reason, 2);

  // The start stage, answered and finished, then everything read about it.
  auto opened = p.openStage(1);
  ASSERT_EQ(opened.Reason, 2);
  auto started = p.start(opened.ExamScopeMainId, 1);
  ASSERT_EQ(started.Reason, 2);
  const auto attempt = p.answerAll(started, [&](std::size_t i, const auto& item) {
    return i % 2 == 0 ? bank.correctOption(item.nAssessmentItemId) : 0;
  });
  ASSERT_EQ(p.finish(attempt).Reason, 2);
  auto result = p.result(attempt);
  ASSERT_EQ(result.Reason, 2);
  ASSERT_TRUE(result.ResultDetails && !result.ResultDetails->empty());
  p.summary(attempt, 0);
  p.summary(attempt, result.ResultDetails->front().ExamScopeCourseId);
  p.detail(attempt, started.ExamQuestions->front().nAssessmentItemId);
  p.attempts(1);
  p.recommendations(attempt, 0);
  // A subject level: opened, started, left half done (times reported), resumed.
  auto level = p.openLevel(1021);
  ASSERT_EQ(level.Reason, 2);
  auto second = p.start(level.ExamScopeMainId, 1);
  p.fetch(second.ExamAttemptId, second.ExamQuestions->front().nAssessmentItemId);
  s.post("/Game/UEAT/{UEATR}",
         wire::toJson(wire::ExamAssessmentItemRequest{second.ExamAttemptId, 0, 0, 0, 0, 1, 5, 2}),
         p.token);
  p.openLevel(1021);
  p.sync("device-2");
  // Another user's top score on the same level.
  other.openLevel(1021);
  // The question of the day, asked and answered.
  auto today = s.getAs<wire::ExamAssessmentItemResponse>(
      "/Game/GQOTD/" + std::to_string(p.profileId()), p.token);
  if (today.QuestionOfTheDayId > 0) {
    wire::QuestionOfTheDayAttemptRequest answer{0,
                                                p.profileId(),
                                                today.QuestionOfTheDayId,
                                                today.nAssessmentItemId,
                                                bank.correctOption(today.nAssessmentItemId),
                                                2,
                                                ""};
    s.post("/Game/SQOTD/{SQOTDR}", wire::toJson(answer), p.token);
  }
  // A forgotten password: the mailed code, the sign-in by it, a new password.
  s.get("/user/UFP/" + TestServer::encode(email) + "/");
  auto byCode = s.getAs<wire::AuthenticationResponse>(
      "/user/VACFP/" + TestServer::encode(s.lastCode(email, "reset-password")));
  ASSERT_EQ(byCode.Reason, 2);
  s.post("/user/CP/{CPR}",
         wire::toJson(wire::ChangePasswordRequest{false, "new-Pa55", "", p.loginId()}));
  EXPECT_EQ(p.signIn(email, "new-Pa55").Reason, 2);
  // A social account.
  s.proveNext(s.proofFor(2, "g-plans", "g@example.com", "G"));
  wire::RegistrationRequest social;
  social.Email = "g@example.com";
  social.FullName = "G";
  social.IsVerify = true;
  social.AuthenticationType = 2;
  social.SocialType = 2;
  social.SocialUserId = "g-plans";
  s.post("/user/RS/{RR}", wire::toJson(social));

  std::vector<std::string> texts;
  for (const auto& sql : s.server().database().preparedTexts())
    if (startUp.count(sql) == 0) texts.push_back(sql);
  ASSERT_GT(texts.size(), 30u) << "the journey prepared too few statements to judge";
  const std::string& database = s.server().options().database;
  if (database.rfind("postgres", 0) == 0) {
    PGconn* pg = PQconnectdb(database.c_str());
    ASSERT_EQ(PQstatus(pg), CONNECTION_OK) << PQerrorMessage(pg);
    for (const char* setting :
         {"SET plan_cache_mode = force_generic_plan", "SET enable_seqscan = off"}) {
      PGresult* r = PQexec(pg, setting);
      EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(pg);
      PQclear(r);
    }
    for (const auto& sql : texts) {
      const auto scans = growingScans(pg, sql);
      EXPECT_TRUE(scans.empty()) << sql << "\n  " << ::testing::PrintToString(scans);
    }
    PQfinish(pg);
    return;
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((s.dataDir() / "devserver.sqlite").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr),
            SQLITE_OK);
  for (const auto& sql : texts) {
    const auto scans = growingScans(db, sql);
    EXPECT_TRUE(scans.empty()) << sql << "\n  " << ::testing::PrintToString(scans);
  }
  sqlite3_close(db);
}

}  // namespace
}  // namespace zaviro::devserver::test
