#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Database.h"
#include "Schema.h"
#include "SessionStore.h"
#include "Statement.h"
#include "TestServer.h"
#include "support/PrivatePostgres.h"
#include "support/TempFolder.h"

namespace zaviro::devserver::test {
namespace {

constexpr platform::Micros kSecond = platform::kMicrosPerSecond;

// A store on a database of its own: the suite's (PostgreSQL in its
// variant) or an SQLite file in a temporary folder.
std::unique_ptr<Database> sessionDatabase(const testsupport::TempFolder& folder) {
  std::string address = testsupport::PrivatePostgres::suiteDatabase();
  if (address.empty()) address = "sqlite:" + (folder / "sessions.sqlite").string();
  std::string error;
  auto db = Database::open(address, {}, error);
  if (!db) throw std::runtime_error(error);
  auto lock = db->lockForStartup(error);
  if (!lock || !Schema::prepare(*db, error)) throw std::runtime_error(error);
  return db;
}

struct Store {
  testsupport::TempFolder folder;
  std::unique_ptr<Database> db = sessionDatabase(folder);
  platform::VirtualClock virtualClock;
  VirtualServerClock clock{virtualClock};
  SessionStore sessions{*db, clock, 100};
  bool live(const std::string& token) {
    return sessions.fromAuthorization("Bearer " + token).has_value();
  }
};

TEST(SessionStore, AnAccountKeepsItsNewestSessionsOnly) {
  Store s;
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < SessionStore::kMaxSessionsPerLogin + 3; ++i)
    tokens.push_back(s.sessions.issue(7, 70));
  const std::string other = s.sessions.issue(8, 80);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.live(tokens[i]), i >= 3);
  }
  EXPECT_TRUE(s.live(other));
  EXPECT_EQ(s.sessions.live(), SessionStore::kMaxSessionsPerLogin + 1);
}

TEST(SessionStore, SessionsEndAtTheirTimeAndAreDroppedInThatOrder) {
  Store s;
  std::vector<std::string> early;
  for (int i = 0; i < 200; ++i) early.push_back(s.sessions.issue(1000 + i, 1));
  s.virtualClock.advance(60 * kSecond);
  const std::string later = s.sessions.issue(1, 1);
  s.virtualClock.advance(50 * kSecond);  // the early ones are past their 100 s
  EXPECT_FALSE(s.live(early.front()));
  EXPECT_TRUE(s.live(later));
  // Each issue drops a bounded share of the expired: all of them go soon.
  for (int i = 0; i < 8; ++i) s.sessions.issue(2, 2);
  EXPECT_EQ(s.sessions.live(), 1u + 8u);
  s.virtualClock.advance(100 * kSecond);
  EXPECT_FALSE(s.live(later));
}

TEST(SessionStore, RevokingKeepsOnlyTheNamedSessionAndConversionSessionsSignNothing) {
  Store s;
  const std::string a = s.sessions.issue(5, 50);
  const std::string b = s.sessions.issue(5, 50);
  const std::string c = s.sessions.issue(6, 60);
  s.sessions.revokeOthers(5, "Bearer " + b);
  EXPECT_FALSE(s.live(a));
  EXPECT_TRUE(s.live(b));
  EXPECT_TRUE(s.live(c));
  s.sessions.revokeOthers(5);
  EXPECT_FALSE(s.live(b));

  const std::string pending = s.sessions.issue(9, 90, true);
  EXPECT_FALSE(s.live(pending));
  auto conversion = s.sessions.conversionOf("Bearer " + pending);
  ASSERT_TRUE(conversion);
  EXPECT_EQ(conversion->loginId, 9);
  EXPECT_FALSE(s.sessions.conversionOf("Bearer " + c));
}

// A sign-in by the read that finds its account (one statement on
// PostgreSQL) keeps the same account cap and expiry as issue(), opens a
// session the store honours, and opens none when the read finds nobody.
TEST(SessionStore, ASignInByItsAccountsReadIssuesAsIssueDoes) {
  Store s;
  // Stands for an account read: the login and profile of a known name.
  const std::string account =
      "SELECT CAST(? AS BIGINT) AS Id, CAST(? AS BIGINT) AS UserProfileId, 'seen' AS Note WHERE "
      "CAST(? AS TEXT) = 'known'";
  auto signIn = [&](std::int64_t login, const std::string& name, std::string* note = nullptr) {
    return s.sessions.signIn(
        account,
        [&](const Statement& row) {
          EXPECT_EQ(row.i64(0), login);
          if (note != nullptr) *note = row.text(2);
        },
        login, login * 10, name);
  };
  const std::string expiring = s.sessions.issue(3, 30);
  s.virtualClock.advance(101 * kSecond);

  std::vector<std::string> tokens;
  std::string note;
  for (std::size_t i = 0; i < SessionStore::kMaxSessionsPerLogin + 3; ++i) {
    // The cap counts the sessions issue() opened too.
    if (i == 1) {
      tokens.push_back(s.sessions.issue(7, 70));
      continue;
    }
    const auto in = signIn(7, "known", &note);
    ASSERT_TRUE(in.ok && in.found);
    ASSERT_EQ(in.token.size(), 64u);
    tokens.push_back(in.token);
  }
  EXPECT_EQ(note, "seen");
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.live(tokens[i]), i >= 3);
  }
  const auto session = s.sessions.fromAuthorization("Bearer " + tokens.back());
  ASSERT_TRUE(session);
  EXPECT_EQ(session->loginId, 7);
  EXPECT_EQ(session->profileId, 70);
  EXPECT_FALSE(session->conversionOnly);
  // The expired one went with the first sign-in, as with issue().
  EXPECT_EQ(s.sessions.live(), SessionStore::kMaxSessionsPerLogin);

  bool called = false;
  const auto nobody = s.sessions.signIn(
      account, [&](const Statement&) { called = true; }, std::int64_t{8}, std::int64_t{80},
      std::string("unknown"));
  EXPECT_TRUE(nobody.ok);
  EXPECT_FALSE(nobody.found);
  EXPECT_TRUE(nobody.token.empty());
  EXPECT_FALSE(called);
  EXPECT_EQ(s.sessions.live(), SessionStore::kMaxSessionsPerLogin);
  EXPECT_FALSE(s.live(expiring));
}

}  // namespace
}  // namespace zaviro::devserver::test
