/*
 * Runs server answers through `SyncUserExamInformation` and checks what the sync leaves in the
 * progress table, the stored exam questions, the login records with their passwords and
 * preferences, and the social sessions. `entry` and `response` build an answer, the manager
 * `syncing` applies it, and the tests read back through its getters, `progressOf` or plain SQL.
 * The sync also works on session state in the fixture's `global`, so a test sets that up before it
 * syncs. Google and Facebook are replaced by doubles that count sign-outs and can be told to
 * throw.
 */
#include <cmath>
#include <stdexcept>

#include "DatabaseTestFixture.h"

namespace zaviro::db::testing {
namespace {

namespace LevelStatus = wire::Enumerations::LevelStatus;

// Stands in for the Facebook SDK. A log-out is counted before it throws, so a failing call still
// shows in `logOuts`.
class RecordingFacebook final : public platform::FacebookSdk {
 public:
  bool isInitialized() const override { return true; }
  void init(std::function<void()>, std::function<void(bool)>) override {}
  void activateApp() override {}
  // Reports no session, yet the tests expect one `logOut` call, so the sync must not make the
  // log-out depend on this.
  bool isLoggedIn() const override { return false; }
  void logInWithPublishPermissions(const std::vector<std::string>&,
                                   std::function<void()>) override {}
  void api(const std::string&, std::function<void(const GraphResult&)>) override {}
  std::string currentAccessTokenUserId() const override { return {}; }
  void logOut() override {
    ++logOuts;
    if (fail) throw std::runtime_error("facebook unavailable");
  }
  int logOuts = 0;
  bool fail = false;
};

class RecordingGoogle final : public platform::GoogleSignIn {
 public:
  bool hasDefaultInstance() const override { return true; }
  void setConfiguration(const Configuration&) override {}
  void signIn(std::function<void(const Outcome&)>) override {}
  void signOut() override {
    ++signOuts;
    if (fail) throw std::runtime_error("google unavailable");
  }
  int signOuts = 0;
  bool fail = false;
};

class SyncTest : public DatabaseTest {
 protected:
  // `status` is the server's number, not the one stored: 1 is stored as 3 and 2 as 4. An attempt
  // or scope of 0 means there is none.
  static wire::UserAttempts entry(std::int64_t level, int status, std::int64_t attempt = 0,
                                  std::int64_t scope = 0) {
    wire::UserAttempts e;
    e.RelationGamelevelStageId = level;
    e.Status = status;
    e.ExamAttemptId = attempt;
    e.ExamScopeMainId = scope;
    return e;
  }
  // The list is present even when `attempts` is empty; a test that needs it absent resets it
  // afterwards.
  static wire::SyncDataResponse response(std::int64_t profile, int authenticationType,
                                         std::vector<wire::UserAttempts> attempts) {
    wire::SyncDataResponse sync;
    sync.UserData.emplace();
    sync.UserData->UserProfileId = profile;
    sync.UserData->AuthenticationType = authenticationType;
    sync.UserAttempts = std::move(attempts);
    sync.Reason = 2;
    return sync;
  }
  // Gives "level:status " for each row in the order of Id, with a trailing space, so the expected
  // strings end in one too. No rows give an empty string.
  std::string progressOf(std::int64_t profile) {
    std::string text;
    for (const auto& row :
         query("SELECT RelationGameLevelandStageId, LevelStatus FROM UserAttempts WHERE "
               "UserProfileId = " +
               std::to_string(profile) + " ORDER BY Id")) {
      text += row[0] + ":" + row[1] + " ";
    }
    return text;
  }

  // Members are initialised from top to bottom: `social` is built from the two doubles and
  // `syncing` from `social`, so this order has to stay.
  RecordingFacebook facebook;
  RecordingGoogle google;
  platform::Platform social = tp.withSocial(facebook, google);
  DatabaseManager syncing{social, global};
};

struct StatusCase {
  const char* name;
  int status;
  std::int64_t examAttemptId;
  std::int64_t examScopeMainId;
  int stored;
};
// Makes googletest print the case name in a failure instead of the bytes of the struct.
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.name;
}

class SyncStatusMapping : public SyncTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SyncStatusMapping, StoresTheLevelStatusTheServerStateStandsFor) {
  const auto& c = GetParam();
  syncing.SyncUserExamInformation(
      response(5, 1, {entry(1001, c.status, c.examAttemptId, c.examScopeMainId)}));
  EXPECT_EQ(syncing.GetRelationGameLevelandStageById(1001, 5).LevelStatus, c.stored) << logText();
}

// Server status 0 depends on the ids: with a scope and no attempt the level is AVAILABLE, while an
// attempt 7 or a scope 0 makes it LOCKED. Statuses 1 and 2 map directly, and numbers outside 0 to
// 2, here 5 and -1, fall back to LOCKED.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncStatusMapping,
    ::testing::Values(StatusCase{"NotStartedWithExam", 0, 0, 55, LevelStatus::AVAILABLE},
                      StatusCase{"NotStartedWithAttempt", 0, 7, 55, LevelStatus::LOCKED},
                      StatusCase{"NotStartedWithoutExam", 0, 0, 0, LevelStatus::LOCKED},
                      StatusCase{"InProgress", 1, 7, 55, LevelStatus::INPROGRESS},
                      StatusCase{"Completed", 2, 7, 55, LevelStatus::COMPLETED},
                      StatusCase{"Unknown", 5, 0, 55, LevelStatus::LOCKED},
                      StatusCase{"Negative", -1, 0, 55, LevelStatus::LOCKED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncTest, StoresEveryFieldOfAnEntry) {
  wire::UserAttempts e = entry(1002, 1, 31, 41);
  e.Score = 62.5;
  e.ConsumedTimeMinutePart = 6;
  e.ConsumedTimeSecondPart = 7;
  e.AttemptedSection = 2;
  syncing.SyncUserExamInformation(response(5, 1, {e}));
  auto level = syncing.GetRelationGameLevelandStageById(1002, 5);
  EXPECT_EQ(level.ExamAttemptId, 31);
  EXPECT_EQ(level.ExamScopeMainId, 41);
  EXPECT_DOUBLE_EQ(level.MyScore, 62.5);
  EXPECT_EQ(level.ConsumedTimeMinutePart, 6);
  EXPECT_EQ(level.ConsumedTimeSecondPart, 7);
  EXPECT_EQ(level.AttemptedSection, 2);
}

TEST_F(SyncTest, ReplacesOnlyThatUsersProgressAndStoredExams) {
  syncing.SyncUserExamInformation(response(5, 1, {entry(1001, 2), entry(1002, 1)}));
  syncing.SyncUserExamInformation(response(6, 1, {entry(1001, 1)}));
  auto stored = wire::UnlockLevelResponse{};
  stored.UserProfileId = 5;
  stored.ExamScopeMainId = 77;
  stored.RelationGameLevelandStageId = 1003;
  stored.ExamQuestions.emplace(1);
  global.UnlockLevelResponse = stored;
  syncing.DumpExamAttemptData(stored);
  // `global` still holds user 5's exam here; the row ends up under user 6, so the owner is taken
  // from the argument.
  stored.UserProfileId = 6;
  stored.ExamScopeMainId = 78;
  syncing.DumpExamAttemptData(stored);

  // Level 1003 and scope 77 match the exam stored for user 5, but status 2 means finished, so its
  // questions go along with the old progress on 1001 and 1002.
  syncing.SyncUserExamInformation(response(5, 1, {entry(1003, 2, 0, 77)}));
  EXPECT_EQ(progressOf(5), "1003:4 ");
  EXPECT_EQ(progressOf(6), "1001:3 ");
  EXPECT_EQ(scalar("SELECT group_concat(UserProfileId) FROM ExamAttempt"), "6");
}

// The questions of an exam the server still has open under the same attempt
// keep their answers chosen here; those of a finished, replaced or unknown
// attempt go.
TEST_F(SyncTest, KeepsTheStoredQuestionsOfAnAttemptTheServerStillHasOpen) {
  // Stores two questions for a level and answers the first with option 7. Level 1001 gets items
  // 10011 and 10012, so a kept exam must show replies 7 and 0.
  auto stored = [&](std::int64_t level, std::int64_t scope, std::int64_t attempt) {
    wire::UnlockLevelResponse exam;
    exam.UserProfileId = 5;
    exam.ExamScopeMainId = scope;
    exam.ExamAttemptId = attempt;
    exam.RelationGameLevelandStageId = level;
    exam.ExamQuestions.emplace();
    for (std::int64_t item : {1, 2}) {
      wire::ExamQuestion q;
      q.nAssessmentItemId = level * 10 + item;
      exam.ExamQuestions->push_back(q);
    }
    global.UnlockLevelResponse = exam;
    syncing.DumpExamAttemptDataWithAnswers(exam);
    syncing.UpdateExamAttemptForReplyOptionId(level, scope, level * 10 + 1, 7, 5);
  };
  stored(1001, 71, 81);  // in progress, same attempt: kept with its answer
  stored(1002, 72, 82);  // finished on the server
  stored(1003, 73, 83);  // the server has another attempt
  stored(1004, 74, 0);   // opened, not started: kept
  stored(1005, 75, 85);  // not in the server's answer
  // Level 1001 has attempt 81 on both sides and level 1004 attempt 0 on both, while 1003 comes
  // with 93 instead of the stored 83.
  syncing.SyncUserExamInformation(response(5, 1,
                                           {entry(1001, 1, 81, 71), entry(1002, 2, 82, 72),
                                            entry(1003, 1, 93, 73), entry(1004, 0, 0, 74)}));
  EXPECT_EQ(query("SELECT RelationGameLevelandStageId, AssessmentItemId, ReplyOptionId FROM "
                  "ExamAttempt ORDER BY Id"),
            (Rows{{"1001", "10011", "7"},
                  {"1001", "10012", "0"},
                  {"1004", "10041", "7"},
                  {"1004", "10042", "0"}}));
  auto resumed = syncing.GetExamQueastionsByRelationGameLevelandStageId(1001, 5);
  ASSERT_TRUE(resumed.ExamQuestions.has_value());
  EXPECT_EQ(resumed.ExamAttemptId, 81);
  EXPECT_EQ(resumed.ExamQuestions->at(0).ReplyOptionId, 7);
  EXPECT_EQ(progressOf(5), "1001:3 1002:4 1003:3 1004:2 ");
}

// A time report at a whole minute left ("M-0") counts 60 seconds consumed;
// kept as 60, the resumed countdown starts at M:00 again, not a second more.
TEST_F(SyncTest, AWholeMinuteOfConsumedSecondsIsKeptAsSixty) {
  wire::UserAttempts e = entry(1002, 1, 31, 41);
  // Stored as 18 and 60, not carried over into 19 and 0.
  e.ConsumedTimeMinutePart = 18;
  e.ConsumedTimeSecondPart = 60;
  syncing.SyncUserExamInformation(response(5, 1, {e}));
  auto level = syncing.GetRelationGameLevelandStageById(1002, 5);
  EXPECT_EQ(level.ConsumedTimeMinutePart, 18);
  EXPECT_EQ(level.ConsumedTimeSecondPart, 60);
  EXPECT_FALSE(logContains("clamped")) << logText();
}

TEST_F(SyncTest, AnEmptyOrMissingListLeavesTheProgressAlone) {
  syncing.SyncUserExamInformation(response(5, 1, {entry(1001, 2)}));
  // An empty list is not read as "no progress", which would wipe the user's levels.
  syncing.SyncUserExamInformation(response(5, 1, {}));
  auto withoutList = response(5, 1, {});
  withoutList.UserAttempts.reset();
  syncing.SyncUserExamInformation(withoutList);
  auto withoutUser = response(5, 1, {entry(1002, 2)});
  // Without user data there is no profile to file the rows under.
  withoutUser.UserData.reset();
  syncing.SyncUserExamInformation(withoutUser);
  syncing.SyncUserExamInformation(std::nullopt);
  EXPECT_EQ(progressOf(5), "1001:4 ");
}

TEST_F(SyncTest, ASyncThatFailsHalfWayLeavesTheOldProgress) {
  syncing.SyncUserExamInformation(response(5, 1, {entry(1001, 2), entry(1002, 2)}));
  // ABORT undoes the refused insert alone and leaves an open transaction as it was. The old rows
  // come back only if the sync removes and inserts within one transaction and rolls it back.
  exec(
      "CREATE TRIGGER RefuseLevel BEFORE INSERT ON UserAttempts "
      "WHEN NEW.RelationGameLevelandStageId = 1005 "
      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  std::vector<wire::UserAttempts> entries;
  for (std::int64_t level = 1001; level <= 1010; ++level) entries.push_back(entry(level, 1));
  syncing.SyncUserExamInformation(response(5, 1, entries));
  EXPECT_EQ(progressOf(5), "1001:4 1002:4 ");
  EXPECT_TRUE(logContains("SyncUserExamInformation: refused by the test")) << logText();
}

TEST_F(SyncTest, AnIdTooLargeForTheFileFailsTheWholeSync) {
  syncing.SyncUserExamInformation(response(5, 1, {entry(1001, 2)}));
  // The attempt id 5000000000 does not fit in 32 bits. The sync gives up as a whole, so level
  // 1002, which is fine by itself, is not stored either. A level id of that size is merely
  // skipped, see the cases below.
  syncing.SyncUserExamInformation(
      response(5, 1, {entry(1002, 2), entry(1003, 2, 5'000'000'000, 9)}));
  EXPECT_EQ(progressOf(5), "1001:4 ");
}

// Entries no catalogue level or no exam can have: skipped or clamped, each
// with a log line, while the rest of the answer is stored.
struct ImpossibleEntryCase {
  const char* name;
  wire::UserAttempts entry;
  const char* stored;  // "level:status:score:minutes:seconds:section", or "" when skipped
  const char* logged;
};
void PrintTo(const ImpossibleEntryCase& c, std::ostream* os) {
  *os << c.name;
}

// Unlike `entry`, fixes the status at 2, so each stored row of these cases reads 4, and takes the
// values that can be clamped.
wire::UserAttempts attemptOf(std::int64_t level, double score, int minutes, int seconds,
                             int section = 1) {
  wire::UserAttempts e;
  e.RelationGamelevelStageId = level;
  e.Status = 2;
  e.Score = score;
  e.ConsumedTimeMinutePart = minutes;
  e.ConsumedTimeSecondPart = seconds;
  e.AttemptedSection = section;
  return e;
}

class SyncImpossibleEntry : public SyncTest,
                            public ::testing::WithParamInterface<ImpossibleEntryCase> {};

TEST_P(SyncImpossibleEntry, IsSkippedOrClampedAndTheRestIsStored) {
  const auto& c = GetParam();
  // The sound entry goes first, so it is row 0 whatever happens to the second.
  syncing.SyncUserExamInformation(response(5, 1, {attemptOf(1001, 7, 3, 4), c.entry}));
  const Rows rows = query(
      "SELECT RelationGameLevelandStageId || ':' || LevelStatus || ':' || MyScore || ':' || "
      "ConsumedTimeMinutePart || ':' || ConsumedTimeSecondPart || ':' || AttemptedSection "
      "FROM UserAttempts WHERE UserProfileId = 5 ORDER BY Id");
  ASSERT_GE(rows.size(), 1u) << logText();
  EXPECT_EQ(rows[0][0], "1001:4:7.0:3:4:1");
  if (std::string(c.stored).empty()) {
    EXPECT_EQ(rows.size(), 1u);
  } else {
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], c.stored);
  }
  EXPECT_TRUE(logContains(c.logged)) << logText();
}

// Unknown levels are skipped, impossible values are pulled to the nearest limit: scores to 0 or
// 100, minutes and sections up to 0, seconds down to 60. NaN has no nearest limit and becomes 0.
// The limit for seconds is 60 rather than 59, since a whole minute is reported that way.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncImpossibleEntry,
    ::testing::Values(
        ImpossibleEntryCase{"NegativeLevelId", attemptOf(-7, 1, 0, 0), "",
                            "the entry for level -7 is skipped"},
        ImpossibleEntryCase{"UnknownLevelId", attemptOf(424242, 1, 0, 0), "",
                            "the entry for level 424242 is skipped"},
        ImpossibleEntryCase{"LevelIdBeyond32Bits", attemptOf(5'000'000'000, 1, 0, 0), "",
                            "the entry for level 5000000000 is skipped"},
        ImpossibleEntryCase{"HugeScore", attemptOf(1002, 1e30, 2, 3), "1002:4:100.0:2:3:1",
                            "impossible values of level 1002 are clamped: score"},
        ImpossibleEntryCase{"NegativeScore", attemptOf(1002, -4, 2, 3), "1002:4:0.0:2:3:1",
                            "level 1002 are clamped: score"},
        ImpossibleEntryCase{"NotANumberScore", attemptOf(1002, std::nan(""), 2, 3),
                            "1002:4:0.0:2:3:1", "level 1002 are clamped: score"},
        ImpossibleEntryCase{"NegativeMinutes", attemptOf(1002, 5, -12, 3), "1002:4:5.0:0:3:1",
                            "level 1002 are clamped: minutes -12 to 0"},
        ImpossibleEntryCase{"SecondsOutOfRange", attemptOf(1002, 5, 2, 75), "1002:4:5.0:2:60:1",
                            "level 1002 are clamped: seconds 75 to 60"},
        ImpossibleEntryCase{"NegativeSection", attemptOf(1002, 5, 2, 3, -1), "1002:4:5.0:2:3:0",
                            "level 1002 are clamped: section -1 to 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncTest, AnAnswerWithOnlyImpossibleLevelsLeavesTheProgressAlone) {
  syncing.SyncUserExamInformation(response(5, 1, {entry(1001, 2)}));
  // Both entries are skipped, which leaves nothing to store; the old progress must then stay, as
  // with an empty list.
  syncing.SyncUserExamInformation(response(5, 1, {entry(-7, 2), entry(424242, 1)}));
  EXPECT_EQ(progressOf(5), "1001:4 ");
}

TEST_F(SyncTest, AChangedAccountTypeForgetsItsLocalSignIn) {
  // The login has type 2 and the answer says 1, which is what counts as a changed account type.
  wire::UserLoginInfo social = login(1, 5, "s@x.org", "social-pw");
  social.AuthenticationType = 2;
  social.SocialType = 2;
  social.SocialUserId = "G-1";
  syncing.insertUserLoginInfo(social);
  syncing.insertUserLoginInfo(login(2, 9, "other@x.org", "other-pw"));
  syncing.SetLAstLoginFlagByUserLoginInfoId(1);
  syncing.UpdateRememberMe(true);
  syncing.UpdateFillLogin(true);
  syncing.UpdateUserPreferred(1, 3);
  signIn(1, 5);
  global.CurrentLoginAuthenticationType = 2;
  global.googlesigninuser = platform::GoogleSignIn::User{"s@x.org", "G-1", "S"};
  global.googlesignInconfiguration = platform::GoogleSignIn::Configuration{};
  global.fbResult = platform::FacebookSdk::GraphResult{};

  syncing.SyncUserExamInformation(response(5, 1, {entry(1001, 2)}));

  // The record of login 1 stays but loses its last-login flag, type and social identity; login 2,
  // of another user, is unchanged.
  EXPECT_EQ(query("SELECT Id, IsLastLogin, AuthenticationType, SocialType, SocialUserId FROM "
                  "UserLoginInfo ORDER BY Id"),
            (Rows{{"1", "0", "0", "0", ""}, {"2", "0", "1", "0", ""}}));
  EXPECT_FALSE(tp.credentials.get(DatabaseManager::passwordKey(1)).has_value());
  EXPECT_EQ(tp.credentials.get(DatabaseManager::passwordKey(2)), "other-pw");
  // Preferences 1 and 5 are switched off while 3 keeps its value.
  EXPECT_EQ(syncing.getUserPreference(1)->Value, "0");
  EXPECT_EQ(syncing.getUserPreference(5)->Value, "0");
  EXPECT_EQ(syncing.getUserPreference(3)->Value, "1");
  EXPECT_EQ(progressOf(5), "1001:4 ");
  // The session record in memory keeps type 2, although the stored row now says 0.
  EXPECT_EQ(global.LoggedInUserDetail->UserLoginInfo->AuthenticationType, 2);
  EXPECT_EQ(google.signOuts, 1);
  EXPECT_FALSE(global.googlesigninuser.has_value());
  EXPECT_FALSE(global.googlesignInconfiguration.has_value());
  EXPECT_EQ(facebook.logOuts, 1);
  EXPECT_FALSE(global.fbResult.has_value());
  EXPECT_EQ(syncing.LocalAuthentication("s@x.org", "social-pw"), 0);
}

TEST_F(SyncTest, TheSameAccountTypeKeepsTheLoginsAndStillEndsTheFacebookSession) {
  syncing.insertUserLoginInfo(login(1, 5, "a@x.org", "pw"));
  signIn(1, 5);
  global.googlesigninuser = platform::GoogleSignIn::User{};
  global.fbResult = platform::FacebookSdk::GraphResult{};
  // The type matches the 1 that `login` sets. The list is empty, yet the Facebook session ends, so
  // this step does not depend on there being progress to store.
  syncing.SyncUserExamInformation(response(5, 1, {}));
  // "11" is the last-login flag 1 followed by type 1.
  EXPECT_EQ(scalar("SELECT IsLastLogin || AuthenticationType FROM UserLoginInfo"), "11");
  EXPECT_EQ(tp.credentials.get(DatabaseManager::passwordKey(1)), "pw");
  EXPECT_EQ(google.signOuts, 0);
  EXPECT_TRUE(global.googlesigninuser.has_value());
  EXPECT_EQ(facebook.logOuts, 1);
  EXPECT_FALSE(global.fbResult.has_value());
}

TEST_F(SyncTest, NobodySignedInTouchesNoAccountAndNoSocialSession) {
  syncing.insertUserLoginInfo(login(1, 5, "a@x.org", "pw"));
  global.googlesigninuser = platform::GoogleSignIn::User{};
  // Type 2 differs from the stored 1, but with nobody signed in the account and the sessions are
  // left alone; progress is stored all the same.
  syncing.SyncUserExamInformation(response(5, 2, {entry(1001, 2)}));
  EXPECT_EQ(scalar("SELECT IsLastLogin || AuthenticationType FROM UserLoginInfo"), "11");
  EXPECT_EQ(google.signOuts + facebook.logOuts, 0);
  EXPECT_EQ(progressOf(5), "1001:4 ");
}

TEST_F(SyncTest, FailingSignOutsAreLoggedAndPassedOver) {
  signIn(1, 5);
  global.CurrentLoginAuthenticationType = 2;
  global.googlesigninuser = platform::GoogleSignIn::User{};
  // Both sign-outs throw. Neither failure may stop the other sign-out, the clearing of the
  // remembered Google user or the storing of the progress.
  google.fail = true;
  facebook.fail = true;
  syncing.SyncUserExamInformation(response(5, 1, {entry(1001, 2)}));
  EXPECT_FALSE(global.googlesigninuser.has_value());
  EXPECT_TRUE(logContains("google unavailable"));
  EXPECT_TRUE(logContains("facebook unavailable"));
  EXPECT_EQ(progressOf(5), "1001:4 ");
}

}  // namespace
}  // namespace zaviro::db::testing
