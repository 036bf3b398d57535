/*
 * Checks what a sync answer tells a device about a user's levels. One test follows a single level
 * from untouched to finished, another works out when the server may answer that nothing is new,
 * and a parameterised one feeds it unusable queries. Reason carries the verdict: 2 with the full
 * state, 17 when the device is up to date.
 */
#include <gtest/gtest.h>

#include "Player.h"
#include "TestServer.h"

namespace zaviro::devserver::test {
namespace {

// The result points into the given response, so callers keep that response in a named variable for
// as long as they use the entry. Null means that the list is absent or the level is not in it.
const wire::UserAttempts* entryFor(const wire::SyncDataResponse& sync, std::int64_t level) {
  if (!sync.UserAttempts) return nullptr;
  for (const auto& a : *sync.UserAttempts)
    if (a.RelationGamelevelStageId == level) return &a;
  return nullptr;
}

TEST(Sync, SendsTheStateOfEveryLevelAsItMoves) {
  TestServer s;
  Player p = Player::ready(s, "sync@example.com");
  auto fresh = p.sync("phone-a");
  ASSERT_EQ(fresh.Reason, 2);
  ASSERT_TRUE(fresh.UserAttempts && fresh.UserData);
  EXPECT_EQ(fresh.UserAttempts->size(), 272u);  // every level of the catalogue
  for (const auto& a : *fresh.UserAttempts) {
    // Status 0 covers both an untouched level and an opened one; the exam scope id tells them
    // apart, being 0 until the level is opened.
    EXPECT_EQ(a.Status, 0);
    EXPECT_EQ(a.ExamScopeMainId, 0);
  }
  EXPECT_EQ(fresh.UserData->UserProfileId, p.profileId());
  EXPECT_EQ(fresh.UserData->AuthenticationType, 1);

  auto opened = p.openLevel(1021);
  const auto afterOpening = p.sync("phone-a");
  auto available = entryFor(afterOpening, 1021);
  ASSERT_TRUE(available);
  EXPECT_EQ(available->Status, 0);  // with an exam and no attempt: available
  EXPECT_EQ(available->ExamScopeMainId, opened.ExamScopeMainId);
  EXPECT_EQ(available->ExamAttemptId, 0);

  auto started = p.start(opened.ExamScopeMainId, 1);
  const auto& first = (*started.ExamQuestions)[0];
  // The trailing 3 and 20 are the minutes and seconds used, and the course id is the section. The
  // next sync must return all three.
  p.fetch(started.ExamAttemptId, first.nAssessmentItemId, 0, 0, first.CourseExpertyId, 3, 20);
  auto inProgress = p.sync("phone-a");
  auto running = entryFor(inProgress, 1021);
  ASSERT_TRUE(running);
  EXPECT_EQ(running->Status, 1);
  EXPECT_EQ(running->ExamAttemptId, started.ExamAttemptId);
  EXPECT_EQ(running->ConsumedTimeMinutePart, 3);
  EXPECT_EQ(running->ConsumedTimeSecondPart, 20);
  EXPECT_EQ(running->AttemptedSection, first.CourseExpertyId);

  ASSERT_EQ(p.finish(started.ExamAttemptId).Reason, 2);
  const auto afterFinishing = p.sync("phone-a");
  auto done = entryFor(afterFinishing, 1021);
  ASSERT_TRUE(done);
  // The level has now gone from 0 through 1 to 2, still under the attempt id it was started with.
  EXPECT_EQ(done->Status, 2);
  EXPECT_EQ(done->ExamAttemptId, started.ExamAttemptId);
  EXPECT_EQ(done->Score, 0);
}

// The server compares with the last device only, so the sequence a, a, b, a, a gives 2, 17, 2, 2,
// 17.
TEST(Sync, SameDeviceOnlyWhenThisDeviceSynchronisedLastAndNothingChanged) {
  TestServer s;
  Player p = Player::ready(s, "device@example.com");
  ASSERT_EQ(p.sync("phone-a").Reason, 2);
  auto same = p.sync("phone-a");
  // Still a success, with Status 1, but the list of levels is left out.
  EXPECT_EQ(same.Reason, 17);
  EXPECT_EQ(same.Status, 1);
  EXPECT_FALSE(same.UserAttempts);

  EXPECT_EQ(p.sync("tablet-b").Reason, 2);  // another device
  EXPECT_EQ(p.sync("phone-a").Reason, 2);   // no longer the last one
  EXPECT_EQ(p.sync("phone-a").Reason, 17);

  // Opening a level makes the next sync full even for the same device, and that sync brings the
  // device up to date again.
  p.openLevel(1002);  // a change
  EXPECT_EQ(p.sync("phone-a").Reason, 2);
  EXPECT_EQ(p.sync("phone-a").Reason, 17);
}

struct BadSyncCase {
  const char* name;
  std::string query;
  std::int32_t reason;
};

// The case by its name in test listings.
void PrintTo(const BadSyncCase& c, std::ostream* os) {
  *os << c.name;
}

class BadSyncTest : public ::testing::TestWithParam<BadSyncCase> {};

TEST_P(BadSyncTest, IsRefused) {
  TestServer s;
  // Signed in first, so that a query is refused for its own content and not for lack of a session.
  s.signInDemo();
  auto answer =
      s.getAs<wire::SyncDataResponse>("/user/?sud=" + TestServer::encode(GetParam().query));
  // The body is read whatever the HTTP status, so a 401 can be compared too: it carries Reason 0.
  EXPECT_EQ(answer.Reason, GetParam().reason);
  EXPECT_EQ(answer.Status, 0);
  EXPECT_FALSE(answer.UserAttempts);
}

// Reason 1 means the query could not be used, 0 that it named somebody else. The names become
// parts of test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Queries, BadSyncTest,
    ::testing::Values(BadSyncCase{"NotJson", "UserProfileId=5001", 1},
                      BadSyncCase{"NoDevice", R"({ "UserProfileId": 5001,"DeviceId":"" })", 1},
                      BadSyncCase{"NoUser", R"({ "UserProfileId": 0,"DeviceId":"d" })", 1},
                      BadSyncCase{"UnknownUser", R"({ "UserProfileId": 987654,"DeviceId":"d" })",
                                  0},  // not the signed-in user: refused before it is read
                      BadSyncCase{"TextForANumber", R"({ "UserProfileId": "x","DeviceId":"d" })",
                                  1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zaviro::devserver::test
