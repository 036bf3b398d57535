/*
 * Checks how the server refuses to open a level. One table of cases opens a level, takes it to a
 * chosen progress and opens it again by the same route; a second posts requests that cannot open
 * anything. Cases run against a TestServer of their own, so an id can come back in several of them
 * without the earlier state showing through. Reason 2 is the answer the tests take as success, and
 * other values name the refusal. The closing tests cover what a user needs before opening and that
 * two users do not block each other.
 */
#include <gtest/gtest.h>

#include "Player.h"
#include "TestServer.h"

namespace zaviro::devserver::test {
namespace {

// How far the level got before it is opened again.
enum class Progress { Opened, Started, Finished };

struct RefusalCase {
  const char* name;
  std::int64_t levelId;
  bool stage;  // opened through "GCE/{CER}" rather than "UL/{ULR}"
  Progress progress;
  // Expected from the second opening; the first has to succeed with 2.
  std::int32_t reason;
};

// The case by its name in test listings.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class LevelRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LevelRefusalTest, OpeningAgainIsRefusedWithItsReason) {
  const auto& c = GetParam();
  TestServer s;
  Player p = Player::ready(s, "refused@example.com");
  // Both openings go through this one lambda, so the second repeats the route and id of the first
  // exactly.
  auto open = [&] { return c.stage ? p.openStage(c.levelId) : p.openLevel(c.levelId); };
  auto first = open();
  // An assertion, because a failed first opening would make the refusal below say nothing about
  // opening again.
  ASSERT_EQ(first.Reason, 2);
  // Finished goes through the start as well, since finish needs the attempt id that start returns.
  if (c.progress != Progress::Opened) {
    auto started = p.start(first.ExamScopeMainId, 1);
    ASSERT_EQ(started.Reason, 2);
    if (c.progress == Progress::Finished) {
      ASSERT_EQ(p.finish(started.ExamAttemptId).Reason, 2);
    }
  }
  auto refused = open();
  EXPECT_EQ(refused.Reason, c.reason);
  EXPECT_EQ(refused.Status, 0);
  // Passes when the question list is absent and when it is present but empty.
  EXPECT_FALSE(refused.ExamQuestions && !refused.ExamQuestions->empty());
}

// A level that was merely opened gives 12 on the level route and 16 on the stage route, while 13
// and 14 are shared by both. For example, SubjectLevelCompleted opens 1270, starts it, finishes it
// and expects 14 from the next opening.
INSTANTIATE_TEST_SUITE_P(
    Situations, LevelRefusalTest,
    ::testing::Values(RefusalCase{"SubjectLevelAlreadyUnlocked", 1001, false, Progress::Opened, 12},
                      RefusalCase{"SubjectLevelInProgress", 1131, false, Progress::Started, 13},
                      RefusalCase{"SubjectLevelCompleted", 1270, false, Progress::Finished, 14},
                      RefusalCase{"StartStageAlreadyGenerated", 1, true, Progress::Opened, 16},
                      RefusalCase{"StartStageInProgress", 1, true, Progress::Started, 13},
                      RefusalCase{"StartStageCompleted", 1, true, Progress::Finished, 14},
                      RefusalCase{"EndStageAlreadyGenerated", 902, true, Progress::Opened, 16},
                      RefusalCase{"EndStageCompleted", 902, true, Progress::Finished, 14}),
    [](const auto& info) { return std::string(info.param.name); });

// Requests that cannot open anything, whoever sends them.
struct BadOpenCase {
  const char* name;
  const char* path;
  // A function rather than a fixed text, because the profile id exists only once the test has
  // signed its player in.
  std::function<std::string(std::int64_t user)> body;
  std::int32_t reason;
};

// The case by its name in test listings.
void PrintTo(const BadOpenCase& c, std::ostream* os) {
  *os << c.name;
}

class BadOpenTest : public ::testing::TestWithParam<BadOpenCase> {};

TEST_P(BadOpenTest, IsRefused) {
  const auto& c = GetParam();
  TestServer s;
  Player p = Player::ready(s, "opener@example.com");
  // Posted through the server instead of the Player's own calls, which could not send a broken
  // body or a foreign user id.
  auto answer = s.postAs<wire::UnlockLevelResponse>(c.path, c.body(p.profileId()));
  EXPECT_EQ(answer.Reason, c.reason);
  EXPECT_EQ(answer.Status, 0);
  // A scope id of 0 shows that no exam came with the refusal.
  EXPECT_EQ(answer.ExamScopeMainId, 0);
}

std::string unlock(std::int64_t user, std::int64_t level, std::int64_t module) {
  return wire::toJson(wire::UnLockLevelRequest{user, level, module});
}

// Levels 1 and 1001 can be opened by their own routes; sent by the other route they get 15, the
// same as the unknown level 99999.
INSTANTIATE_TEST_SUITE_P(
    Requests, BadOpenTest,
    ::testing::Values(
        BadOpenCase{"UnknownLevel", "/Game/UL/{ULR}",
                    [](std::int64_t u) { return unlock(u, 99999, 2); }, 15},
        BadOpenCase{"StartStageThroughTheLevelRequest", "/Game/UL/{ULR}",
                    [](std::int64_t u) { return unlock(u, 1, 2); }, 15},
        BadOpenCase{"SubjectLevelThroughTheStageRequest", "/Game/GCE/{CER}",
                    [](std::int64_t u) { return unlock(u, 1001, 2); }, 15},
        BadOpenCase{"NoUser", "/Game/UL/{ULR}", [](std::int64_t) { return unlock(0, 1001, 2); }, 1},
        BadOpenCase{"NoLevel", "/Game/GCE/{CER}", [](std::int64_t u) { return unlock(u, 0, 2); },
                    1},
        BadOpenCase{"UnknownUser", "/Game/UL/{ULR}",
                    [](std::int64_t u) { return unlock(u + 1000, 1001, 2); },
                    0},  // refused before it is read: not the signed-in user
        BadOpenCase{"OtherModule", "/Game/UL/{ULR}",
                    [](std::int64_t u) { return unlock(u, 1001, 1); }, 9},
        BadOpenCase{"NotJson", "/Game/GCE/{CER}",
                    [](std::int64_t) { return std::string("UserProfileId=5"); }, 1},
        BadOpenCase{"NumberAsWords", "/Game/GCE/{CER}",
                    [](std::int64_t) {
                      // Well-formed JSON with a word where a number belongs gets the same reason
                      // as a body that is not JSON.
                      return std::string(
                          R"({"UserProfileId": "five", "RelationGameLevelandStageId": 1})");
                    },
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelOpening, NeedsAVerifiedUserWhoChoseQudrat) {
  TestServer s;
  Player unverified(s);
  ASSERT_EQ(unverified.registerEmail("new@example.com", "pw-123456", "جديد").Reason, 2);
  unverified.signIn("new@example.com", "pw-123456");
  EXPECT_EQ(unverified.openStage(1).Reason, 3);

  // This account signs in without registering first. Player.module is 2 from the start, so the
  // request already names module 2, and the 9 comes from what the server has recorded for the
  // user.
  Player noModule(s);
  ASSERT_EQ(noModule.signIn("demo@zaviro.test", "zaviro-demo").Reason, 2);
  EXPECT_EQ(noModule.openStage(1).Reason, 9);
  ASSERT_EQ(noModule.chooseModule(2).Reason, 2);
  EXPECT_EQ(noModule.openStage(1).Reason, 2);
}

TEST(LevelOpening, EveryUserHasAnExamOfTheirOwn) {
  TestServer s;
  Player a = Player::ready(s, "a@example.com");
  Player b = Player::ready(s, "b@example.com");
  auto first = a.openLevel(1005);
  auto second = b.openLevel(1005);
  ASSERT_EQ(first.Reason, 2);
  ASSERT_EQ(second.Reason, 2);  // another user's unlock refuses nothing
  EXPECT_NE(first.ExamScopeMainId, second.ExamScopeMainId);
  EXPECT_EQ(first.ExamQuestions->size(), 10u);
}

}  // namespace
}  // namespace zaviro::devserver::test
