// The exam start screen: the time shown for a new or interrupted attempt,
// the begin button, and the attempt start request with its items flag.

#include "StageFixture.h"
#include "support/StubServer.h"

namespace zaviro::stages::testing {
namespace {

constexpr std::int64_t kLevel = 1040;  // algebra level 10

class StartExamTest : public StageFixture {
 protected:
  // User 57 appears again in the rows and the read-back of the storing test, so these have to
  // change together. The stub's address must be set before a screen opens.
  void SetUp() override {
    signedIn(57);
    app.global.WebApiServerURL = stub.baseUrl();
  }
  // The exam of level kLevel as the level list hands it over.
  void exam(int status, double total, int minutes, int seconds, std::int64_t attempt,
            int storedItems) {
    // Fills only app.global. A negative storedItems leaves ExamQuestions without a value, 0 gives
    // an empty list, and 2 gives items 900 and 901.
    wire::UnlockLevelResponse e;
    e.RelationGameLevelandStageId = kLevel;
    e.ExamScopeMainId = 321;
    e.ExamAttemptId = attempt;
    if (storedItems >= 0) {
      e.ExamQuestions.emplace();
      for (int i = 0; i < storedItems; ++i) {
        wire::ExamQuestion q;
        q.nAssessmentItemId = 900 + i;
        e.ExamQuestions->push_back(q);
      }
    }
    wire::RelationGameLevelandStage level;
    level.Id = kLevel;
    level.LevelStatus = status;
    level.TotalTime = total;
    level.ConsumedTimeMinutePart = minutes;
    level.ConsumedTimeSecondPart = seconds;
    e.RelationGameLevelandStageData = level;
    app.global.UnlockLevelResponse = e;
  }
  testsupport::StubServer stub;
};

struct TimeCase {
  const char* name;
  int status;
  double total;
  int minutes, seconds;
  const char* shown;
  const std::string* unit;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TimeCase; without it a failing case is printed as raw bytes.
void PrintTo(const TimeCase& c, std::ostream* os) {
  *os << c.name;
}

// StartExamTest already derives from the GoogleTest base, so the parameter comes through
// WithParamInterface; TestWithParam would bring in that base a second time.
class RemainingTime : public StartExamTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(RemainingTime, IsShownWithItsUnit) {
  const TimeCase& c = GetParam();
  exam(c.status, c.total, c.minutes, c.seconds, 0, -1);
  open(screens::StartExam);
  EXPECT_EQ(text("ExamMinutes"), display(c.shown));
  EXPECT_EQ(text("MinuteHeadingTitle"), display(*c.unit));
  EXPECT_EQ(text("MinuteHeading"), display(GlobalData::StartExam_Miniute_Title));
  EXPECT_EQ(text("Line1Text"), display(GlobalData::StartExam_Line1_Text));
  EXPECT_EQ(text("Line4Text"), display(GlobalData::StartExam_Line1_Sub3_Text));
  EXPECT_EQ(text("ReviewResultNote"), display(GlobalData::StartExam_Review_Note_Text));
  EXPECT_FALSE(visible("AsyncLoader"));
  EXPECT_FALSE(visible("MessageDialoge"));
}

// Status 2 shows the whole total, so 12:05 used still gives 30. Status 3 subtracts the used time:
// 30 minus 12 gives 18 minutes. Once the minute part reaches the total, the unit turns to seconds
// and the number is 60 minus the second part, so 45 gives 15 and 60 gives 0. A fraction is cut,
// not rounded: 30.6 shows 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemainingTime,
    ::testing::Values(
        TimeCase{"NewLevel", 2, 30, 0, 0, "30", &GlobalData::Minute_Heading},
        TimeCase{"NewLevelIgnoresOldTime", 2, 30, 12, 5, "30", &GlobalData::Minute_Heading},
        TimeCase{"TwelveMinutesUsed", 3, 30, 12, 0, "18", &GlobalData::Minute_Heading},
        TimeCase{"SecondsLeft", 3, 30, 30, 45, "15", &GlobalData::Second_Heading},
        TimeCase{"NothingLeft", 3, 30, 30, 60, "0", &GlobalData::Second_Heading},
        TimeCase{"FractionOfAMinute", 2, 30.6, 0, 0, "30", &GlobalData::Minute_Heading}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartExamTest, WithNoTimeLeftTheBeginButtonHidesAndNothingOpens) {
  // Attempt 88 and two items are enough to open the exam in the next test, so only the used time
  // of 30:60 stops it here.
  exam(3, 30, 30, 60, 88, 2);
  open(screens::StartExam);
  tap("btnBeginYourJourny");
  EXPECT_FALSE(visible("btnBeginYourJourny"));
  EXPECT_EQ(app.screen(), screens::StartExam);
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST_F(StartExamTest, AStartedAttemptWithTimeLeftOpensTheExamWithoutARequest) {
  // Status 3 with 18 of 30 minutes left and the items already in memory, so nothing has to be
  // fetched.
  exam(3, 30, 12, 0, 88, 2);
  open(screens::StartExam);
  tap("btnBeginYourJourny");
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::ExamConduction);
  EXPECT_EQ(stub.requestCount(), 0u);
}

struct FlagCase {
  const char* name;
  int storedItems;  // -1: none at all
  std::int64_t attempt;
  // Last segment of the request path: "0" when at least one item is held, "1" when the list is
  // missing or empty.
  const char* flag;
};

void PrintTo(const FlagCase& c, std::ostream* os) {
  *os << c.name;
}

class ItemsFlag : public StartExamTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ItemsFlag, TellsTheServerWhetherTheItemsAreStored) {
  const FlagCase& c = GetParam();
  exam(2, 30, 0, 0, c.attempt, c.storedItems);
  // In the path, 321 is the exam's scope and 2 is the module, not the level status, which is 2 as
  // well. Reason 99 neither starts the attempt nor raises a message, so the request can be checked
  // alone.
  stub.on("GET", std::string("/Game/SE/321/2/") + c.flag, {200, "{\"Reason\":99}"});
  open(screens::StartExam);
  tap("btnBeginYourJourny");
  app.advance(2);
  const auto received = stub.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].path, std::string("/Game/SE/321/2/") + c.flag);
  EXPECT_EQ(app.screen(), screens::StartExam);
  EXPECT_EQ(dialog(), "");
}

// The attempt id has no say in the flag: with 88 and no items it is still "1".
INSTANTIATE_TEST_SUITE_P(Cases, ItemsFlag,
                         ::testing::Values(FlagCase{"StoredItemsNoAttempt", 3, 0, "0"},
                                           FlagCase{"NoItems", -1, 0, "1"},
                                           FlagCase{"EmptyItems", 0, 0, "1"},
                                           FlagCase{"NoItemsButAnAttempt", -1, 88, "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartAnswerCase {
  const char* name;
  std::string body;
  std::size_t itemsAfter;  // in memory
  std::string shows;
  bool started;
};

void PrintTo(const StartAnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class StartAnswer : public StartExamTest, public ::testing::WithParamInterface<StartAnswerCase> {};

TEST_P(StartAnswer, StartsTheAttemptOnlyOnSuccess) {
  const StartAnswerCase& c = GetParam();
  setLevel(kLevel, 2, 0, 0, 0, 321);
  exam(2, 30, 0, 0, 0, 2);
  // The two items in memory make the flag "0"; without items the request would end in /1 and miss
  // this answer.
  stub.on("GET", "/Game/SE/321/2/0", {200, c.body});
  open(screens::StartExam);
  tap("btnBeginYourJourny");
  app.advance(2);
  // Asserted because the next line dereferences it. After a failed start the count must still be
  // 2, so a refusal does not cost the student the items already held.
  ASSERT_TRUE(app.global.UnlockLevelResponse->ExamQuestions.has_value());
  EXPECT_EQ(app.global.UnlockLevelResponse->ExamQuestions->size(), c.itemsAfter);
  EXPECT_EQ(dialog(), c.shows.empty() ? "" : alert(c.shows));
  // A start has to reach the record in memory, the level's status, which goes from 2 to 3, and the
  // UserAttempts row. After a failure the status stays 2, so the next tap asks the server again.
  if (c.started) {
    EXPECT_EQ(app.screen(), screens::ExamConduction);
    EXPECT_EQ(app.global.UnlockLevelResponse->ExamAttemptId, 654);
    EXPECT_EQ(levelStatus(kLevel), "3");
    EXPECT_EQ(stored("SELECT ExamAttemptId FROM UserAttempts WHERE RelationGameLevelandStageId = " +
                     std::to_string(kLevel)),
              "654");
  } else {
    EXPECT_EQ(app.screen(), screens::StartExam);
    EXPECT_EQ(levelStatus(kLevel), "2");
  }
}

// Of these codes only Reason 2 starts the attempt. Missing and empty lists both keep the two held
// items, while a non-empty list replaces them even though the request said "0". Reason 16 fails
// without a message, and a body that is not JSON gets the no-connection message despite HTTP
// status 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartAnswer,
    ::testing::Values(
        StartAnswerCase{"EmptyItemsKeepTheStoredOnes",
                        "{\"Reason\":2,\"ExamAttemptId\":654,\"ExamQuestions\":[]}", 2, "", true},
        StartAnswerCase{"MissingItemsKeepTheStoredOnes", "{\"Reason\":2,\"ExamAttemptId\":654}", 2,
                        "", true},
        StartAnswerCase{"NewItemsReplaceThem",
                        "{\"Reason\":2,\"ExamAttemptId\":654,\"ExamQuestions\":[{"
                        "\"nAssessmentItemId\":1},{\"nAssessmentItemId\":2},{"
                        "\"nAssessmentItemId\":3}],\"ExamAttemptDetails\":[{\"nAssessmentItemId\":"
                        "2,\"ReplyOptionId\":17}]}",
                        3, "", true},
        StartAnswerCase{"Error", "{\"Reason\":3}", 2, GlobalData::ErrorOccurMessage, false},
        StartAnswerCase{"SQLException", "{\"Reason\":5}", 2, GlobalData::SQLExceptionMessage,
                        false},
        StartAnswerCase{"UnnamedCode", "{\"Reason\":16}", 2, "", false},
        StartAnswerCase{"Unreadable", "not json", 2,
                        GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The items of a started attempt are stored under the level's own scope, level
// and user, in place of those the unlock stored: a restart reads back only
// the new ones, with the new attempt.
TEST_F(StartExamTest, StartedItemsLandUnderTheLevelsScopeAndReplaceTheUnlocksOnes) {
  setLevel(kLevel, 2, 0, 0, 0, 321);
  exam(2, 30, 0, 0, 0, 2);
  for (int item : {900, 901}) {
    sql().exec(
        "INSERT INTO ExamAttempt (UserProfileId, RelationGameLevelandStageId, ExamScopeMainId, "
        "AssessmentItemId, ItemOrder, AssessmentItemVignetteId, IsPairedItem, ExamAttemptId, "
        "SrNo) VALUES (57, " +
        std::to_string(kLevel) + ", 321, " + std::to_string(item) + ", 1, 0, 0, 0, 1)");
  }
  // The answer names neither scope, level nor user, so the stored rows have to take them from the
  // level and the signed-in student.
  stub.on("GET", "/Game/SE/321/2/0",
          {200,
           "{\"Reason\":2,\"ExamAttemptId\":654,\"ExamQuestions\":[{\"nAssessmentItemId\":1,"
           "\"ItemOrder\":1},{\"nAssessmentItemId\":2,\"ItemOrder\":2},{\"nAssessmentItemId\":3,"
           "\"ItemOrder\":3}]}"});
  open(screens::StartExam);
  tap("btnBeginYourJourny");
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::ExamConduction);
  // The inner select sorts by Id so that the joined text follows the order of storing. Its filter
  // misses items kept under another scope, user or level, and the unfiltered count after it
  // catches such rows and any leftover 900 or 901.
  EXPECT_EQ(stored("SELECT group_concat(AssessmentItemId) FROM (SELECT AssessmentItemId FROM "
                   "ExamAttempt WHERE ExamScopeMainId = 321 AND UserProfileId = 57 AND "
                   "RelationGameLevelandStageId = " +
                   std::to_string(kLevel) + " ORDER BY Id)"),
            "1,2,3");
  EXPECT_EQ(rowCount("ExamAttempt"), "3");

  db::DatabaseManager dm(app.headless.platform(), app.global);
  // A new DatabaseManager stands in for the restart. The seeded rows had attempt 0, so 654 can
  // only come from the start.
  const auto restarted = dm.GetExamQueastionsByRelationGameLevelandStageId(kLevel, 57);
  ASSERT_TRUE(restarted.ExamQuestions.has_value());
  std::vector<std::int64_t> items;
  for (const auto& q : *restarted.ExamQuestions) items.push_back(q.nAssessmentItemId);
  EXPECT_EQ(items, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(restarted.ExamAttemptId, 654);
  EXPECT_EQ(restarted.ExamScopeMainId, 321);
}

TEST_F(StartExamTest, BackGoesWhereTheOpeningScreenSaidOrToTheMap) {
  exam(2, 30, 0, 0, 0, -1);
  // A scene name of blanks counts as none and leads to the map. The rounds share one app, so the
  // previous scene is set anew before each opening.
  for (const auto& [previous, expected] :
       std::vector<std::pair<std::optional<std::string>, std::string>>{
           {std::nullopt, screens::QudratStages},
           {std::string("  "), screens::QudratStages},
           {std::string(screens::QudratSubjectLevels), screens::QudratSubjectLevels}}) {
    app.global.StartExamPreviousScene = previous;
    app.global.CurrentSubjectGameLevelStageId = 7;
    open(screens::StartExam);
    tap("btnBackFromStart");
    app.advance(2);
    EXPECT_EQ(app.screen(), expected);
  }
}

}  // namespace
}  // namespace zaviro::stages::testing
