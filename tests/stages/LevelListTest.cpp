// The thirty levels of a subject: each state's pictures, marks, lines and
// scores, what a tap does, the unlock request and its answers, and lists the
// database gets wrong.

#include "StageFixture.h"
#include "stages/Level_Controller.h"
#include "support/StubServer.h"

namespace zaviro::stages::testing {
namespace {

// The subject these tests open by default. Level ids are derived from it with levelId(kStage, n),
// so the tests name levels by their number from 1 to 30 and not by database id.
constexpr int kStage = GlobalData::AlgebraGameLevelStageId;

class LevelListTest : public StageFixture {
 protected:
  // The level list takes its subject from app.global, so the names and the stage id must be set
  // before a test opens the screen. The two names come back in the unlock question and the
  // accessible names, and LevelPreviousSceneName is the screen that the back button and the back
  // key are expected to reach.
  void SetUp() override {
    signedIn(57);
    app.global.WebApiServerURL = stub.baseUrl();
    app.global.CurrentSubjectName = "جبر";
    app.global.CurrentCategoryName = "كمي";
    app.global.CurrentSubjectGameLevelStageId = kStage;
    app.global.LevelPreviousSceneName = std::string(screens::Qudrat_Quantitative_Subjects);
  }
  // Builds the element names of one list item: level(7, "Lock") is "Level7Lock", and level(7) is
  // "Level7", the item itself, which carries the number and takes the tap.
  std::string level(int n, const std::string& part = "") {
    return "Level" + std::to_string(n) + part;
  }
  testsupport::StubServer stub;
};

// One row of the state table: the status and scores to store for level 7, then everything the item
// must show for them.
struct LevelLook {
  const char* name;
  int status;  // 0: no attempt row
  // Right answers out of the level's ten questions, in whole numbers, so 8 is shown as 80 %.
  double myScore, topScore;
  const char* picture;
  bool lock, selected, score;
  const char* line;
  double lineHeight;
  // Compared only when score is true; the rows without a score leave it empty.
  const char* arrow;
  const char* spoken;  // after the subject's name
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LevelLook. Without it a failing case would be reported as the raw bytes of the struct.
void PrintTo(const LevelLook& c, std::ostream* os) {
  *os << c.name;
}

class LevelState : public LevelListTest, public ::testing::WithParamInterface<LevelLook> {};

TEST_P(LevelState, IsDrawnAsItsStatusSays) {
  const LevelLook& c = GetParam();
  // With status 0 nothing is stored, so the level has no attempt row at all. The list must then
  // draw it just like a row with status 1.
  if (c.status != 0) setLevel(levelId(kStage, 7), c.status, c.myScore, c.topScore, 70, 80);
  open(screens::QudratSubjectLevels);
  EXPECT_EQ(dialog(), "");
  EXPECT_EQ(image(level(7, "AttemptStatus")), c.picture);
  EXPECT_EQ(visible(level(7, "Lock")), c.lock);
  EXPECT_EQ(visible(level(7, "Selected")), c.selected);
  EXPECT_EQ(visible(level(7, "ScoreDetail")), c.score);
  EXPECT_EQ(image(level(7, "Line")), c.line);
  // The line is 10 high where the level is open or in progress and 2 otherwise, so a picture
  // changed without its height fails here.
  EXPECT_EQ(app.element(level(7, "Line"))->height(), c.lineHeight);
  EXPECT_EQ(app.element(level(7))->text(), display("7"));
  EXPECT_EQ(app.element(level(7))->get("accessibleName"),
            platform::PropertyValue(display(std::string("جبر، ") + c.spoken)));
  // The arrow and both score texts are checked only for completed levels; for the others it is
  // enough that ScoreDetail is hidden.
  if (c.score) {
    EXPECT_EQ(image(level(7, "ScoreOrientation")), c.arrow);
    // Label, then the score as the share of the level's ten questions, as
    // the result screen showed it.
    EXPECT_EQ(text(level(7, "MyScore")),
              display("نتيجتي: " + std::to_string(static_cast<int>(c.myScore) * 10) + " %"));
    EXPECT_EQ(text(level(7, "TopScore")),
              display("أعلى نتيجة: " + std::to_string(static_cast<int>(c.topScore) * 10) + " %"));
  }
  // The other levels are still locked.
  EXPECT_TRUE(visible(level(8, "Lock")));
  // The last item is checked as well, so a list that is drawn only in part does not pass.
  EXPECT_EQ(image(level(30, "AttemptStatus")), Level_Controller::LockedSprite);
}

// A completed level shares the locked picture and the thin line but has no lock mark, so the
// picture alone does not tell the two apart. The arrow compares the own score with the top one: 8
// and 8 are equal, 9 against 8 points up, 6 against 8 points down. The names become part of the
// test names and so must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelState,
    ::testing::Values(
        LevelLook{"NoRow", 0, 0, 0, "LevelLockedSprite", true, false, false, "LockedLineSprite", 2,
                  "", "المستوى 7، مقفل"},
        LevelLook{"Locked", 1, 0, 0, "LevelLockedSprite", true, false, false, "LockedLineSprite", 2,
                  "", "المستوى 7، مقفل"},
        LevelLook{"Available", 2, 0, 0, "LevelUnLockedSprite", false, false, false,
                  "UnLockedLineSprite", 10, "", "المستوى 7، مفتوح"},
        LevelLook{"InProgress", 3, 0, 0, "LevelInProgressSprite", false, true, false,
                  "UnLockedLineSprite", 10, "", "المستوى 7، قيد الحل"},
        LevelLook{"CompletedEqual", 4, 8, 8, "LevelLockedSprite", false, false, true,
                  "LockedLineSprite", 2, "ScoreEqualSprite", "المستوى 7، مكتمل، نتيجتي: 80 %"},
        LevelLook{"CompletedUp", 4, 9, 8, "LevelLockedSprite", false, false, true,
                  "LockedLineSprite", 2, "ScoreUpSprite", "المستوى 7، مكتمل، نتيجتي: 90 %"},
        LevelLook{"CompletedDown", 4, 6, 8, "LevelLockedSprite", false, false, true,
                  "LockedLineSprite", 2, "ScoreDownSprite", "المستوى 7، مكتمل، نتيجتي: 60 %"},
        // A status no one knows: no lock mark, no score, the locked picture.
        LevelLook{"UnknownStatus", 9, 0, 0, "LevelLockedSprite", false, false, false,
                  "LockedLineSprite", 2, "", "المستوى 7، مقفل"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelListTest, ACompletedLevelAndItsScoreBothOpenTheLevelResult) {
  // 333 is the attempt id that has to arrive in ExamAttemptId below; 444 differs from it so that
  // mixing up the two ids is noticed.
  setLevel(levelId(kStage, 3), 4, 50, 60, 333, 444);
  for (const std::string element : {level(3), level(3, "ScoreDetail")}) {
    SCOPED_TRACE(element);
    // Opened anew in each round, because the tap before has left for the result screen.
    open(screens::QudratSubjectLevels);
    tap(element);
    app.advance(2);
    EXPECT_EQ(app.screen(), screens::ExamResultLevel);
    EXPECT_EQ(app.global.ExamAttemptId, 333);
    EXPECT_EQ(app.global.RelationGameLevelandStageId, levelId(kStage, 3));
    EXPECT_TRUE(app.global.LevelResultToDisplay);
    EXPECT_EQ(app.global.ExamResultBackScene, screens::QudratSubjectLevels);
    // A completed level must not ask the server to unlock it again, whichever of the two elements
    // was tapped.
    for (const auto& r : stub.received()) EXPECT_NE(r.path, "/Game/UL/{ULR}");
  }
}

TEST_F(LevelListTest, AnOpenedLevelGoesToTheStartScreenAndTheBackButtonToItsSubjects) {
  setLevel(levelId(kStage, 2), 2, 0, 0, 0, 55);
  open(screens::QudratSubjectLevels);
  tap(level(2));
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::StartExam);
  EXPECT_EQ(app.global.StartExamPreviousScene, screens::QudratSubjectLevels);
  // No unlock was requested here, yet the start screen reads its level from UnlockLevelResponse.
  // The list therefore has to fill it from the stored level before it changes the screen.
  EXPECT_EQ(app.global.UnlockLevelResponse->RelationGameLevelandStageData->Id, levelId(kStage, 2));
  tap("btnBackFromStart");
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::QudratSubjectLevels);
  tap("btnLevelsBack");
  app.advance(2);
  EXPECT_EQ(app.screen(), screens::Qudrat_Quantitative_Subjects);
}

// One server answer to the unlock request and what must follow from it: the message, whether the
// question stays open, and whether anything is written to the database.
struct UnlockCase {
  const char* name;
  std::string body;
  std::string shows;  // "" for no message
  bool confirmationStays;
  bool recorded;
};

void PrintTo(const UnlockCase& c, std::ostream* os) {
  *os << c.name;
}

// Builds the answer for a reason code. totalTime is put into the JSON as it stands, so a case can
// send -1 or 12.9; when it is empty the level object is left out altogether. The single question
// is there for refusals too, so the reason must decide whether it is stored.
std::string unlockAnswer(int reason, const std::string& totalTime = "") {
  std::string body = "{\"Status\":1,\"Reason\":" + std::to_string(reason) +
                     ",\"ExamScopeMainId\":91,\"ExamQuestions\":[{\"nAssessmentItemId\":8}]";
  if (!totalTime.empty()) {
    body += ",\"RelationGameLevelandStageData\":{\"Id\":" + std::to_string(levelId(kStage, 5)) +
            ",\"TotalTime\":" + totalTime + ",\"LevelStatus\":1}";
  }
  return body + "}";
}

// Expected for answers that cannot be used: an empty body, or a success whose level is absent or
// has an impossible duration.
const std::string kNotAvailable =
    GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE;

class UnlockAnswer : public LevelListTest, public ::testing::WithParamInterface<UnlockCase> {};

// Runs the whole unlock for level 5, from the tap through the question and the request to the
// answer, and then compares the screen and the database with the case.
TEST_P(UnlockAnswer, IsRecordedOrRefusedAsItsReasonSays) {
  const UnlockCase& c = GetParam();
  stub.on("POST", "/Game/UL/{ULR}", {200, c.body});
  open(screens::QudratSubjectLevels);
  tap(level(5));
  ASSERT_TRUE(visible("LevelUnlockConfirmation"));
  EXPECT_EQ(text("LevelNo"), display("5"));
  EXPECT_EQ(text("SubjectValue"), display("جبر"));
  EXPECT_EQ(text("SubjectCategoryValue"), display("كمي"));
  tap("btnConfirmLevelUnlock");
  app.advance(3);

  const auto received = stub.received();
  // Exactly one request, so an unusable answer is not followed by a second try. It is an ASSERT
  // because received[0] is read next.
  ASSERT_EQ(received.size(), 1u);
  // Compared as text, so the order of the fields counts as well as their values. 57 is the user
  // signed in by SetUp.
  EXPECT_EQ(received[0].body, "{\"UserProfileId\":57,\"RelationGameLevelandStageId\":" +
                                  std::to_string(levelId(kStage, 5)) + ",\"CatExamModuleId\":2}");
  EXPECT_EQ(visible("LevelUnlockConfirmation"), c.confirmationStays);
  EXPECT_EQ(dialog(), c.shows.empty() ? "" : alert(c.shows));
  EXPECT_FALSE(visible("AsyncLoader"));
  if (c.recorded) {
    EXPECT_TRUE(visible("LevelUnlockSuccessConfirmation"));
    EXPECT_EQ(text("Level_No"), display("5"));
    // The answer itself says LevelStatus 1, so the 2 stored here has to come from the successful
    // unlock and not from copying that field.
    EXPECT_EQ(levelStatus(levelId(kStage, 5)), "2");
    // One row for the one question in the answer.
    EXPECT_EQ(rowCount("ExamAttempt"), "1");
    // Closing the success note draws the level opened, without reloading.
    tap("btnCloseUnlockSuccess");
    EXPECT_FALSE(visible(level(5, "Lock")));
    EXPECT_EQ(image(level(5, "AttemptStatus")), Level_Controller::UnLockedSprite);
    EXPECT_EQ(image(level(5, "Line")), Level_Controller::UnLockedLineSprite);
    EXPECT_EQ(app.element(level(5, "Line"))->height(), 10);
  } else {
    EXPECT_FALSE(visible("LevelUnlockSuccessConfirmation"));
    // An empty status means that no attempt row exists: a refused unlock must not even leave a
    // locked one.
    EXPECT_EQ(levelStatus(levelId(kStage, 5)), "");
    EXPECT_EQ(rowCount("ExamAttempt"), "0");
  }
}

// Reason 2 alone is not enough for success: the level must be there and its duration must be
// usable. Reasons 16 and 42 show no message and leave the question open, while the other refusals
// close it.
INSTANTIATE_TEST_SUITE_P(
    Reasons, UnlockAnswer,
    ::testing::Values(
        UnlockCase{"Success", unlockAnswer(2, "12"), "", false, true},
        UnlockCase{"EmptyParameters", unlockAnswer(1), GlobalData::EmptyParameters, false, false},
        UnlockCase{"AlreadyUnlocked", unlockAnswer(12), GlobalData::ExamAlreadyUnlockedMessage,
                   false, false},
        UnlockCase{"InProgress", unlockAnswer(13), GlobalData::ExamAttemptInProgressMessage, false,
                   false},
        UnlockCase{"Completed", unlockAnswer(14), GlobalData::ExamCompletedMessage, false, false},
        UnlockCase{"Error", unlockAnswer(3), GlobalData::ErrorOccurMessage, false, false},
        UnlockCase{"SQLException", unlockAnswer(5), GlobalData::SQLExceptionMessage, false, false},
        UnlockCase{"AlreadyGeneratedKeepsTheQuestionOpen", unlockAnswer(16), "", true, false},
        UnlockCase{"UnnamedCodeKeepsTheQuestionOpen", unlockAnswer(42), "", true, false},
        UnlockCase{"SuccessWithoutLevel", unlockAnswer(2), kNotAvailable, false, false},
        UnlockCase{"NegativeDuration", unlockAnswer(2, "-1"), kNotAvailable, false, false},
        UnlockCase{"HugeDuration", unlockAnswer(2, "99999999"), kNotAvailable, false, false},
        UnlockCase{"EmptyBody", "", kNotAvailable, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelListTest, AnUnlockTheDatabaseCannotStoreLeavesNothingOfItBehind) {
  // The level's attempt row exists (locked); the exam items cannot be written.
  setLevel(levelId(kStage, 5), 1);
  // Only inserts into ExamAttempt fail. Writes to the attempt row and the level's time would still
  // succeed, so they stay unchanged only if the unlock is stored as a whole or not at all.
  sql().exec(
      "CREATE TRIGGER NoItems BEFORE INSERT ON ExamAttempt BEGIN SELECT RAISE(ABORT, 'full'); "
      "END");
  stub.on("POST", "/Game/UL/{ULR}", {200, unlockAnswer(2, "13")});
  // Read beforehand, so that the later comparison does not depend on the duration the database was
  // delivered with.
  const std::string timeBefore =
      stored("SELECT TotalTime FROM RelationGameLevelandStage WHERE Id = " +
             std::to_string(levelId(kStage, 5)));
  open(screens::QudratSubjectLevels);
  tap(level(5));
  tap("btnConfirmLevelUnlock");
  app.advance(3);
  EXPECT_EQ(dialog(), alert(GlobalData::ExamNotStoredMessage));
  EXPECT_FALSE(visible("LevelUnlockSuccessConfirmation"));
  // The row from setLevel must survive with its old values: status 1 and scope 0, not the 2 and 91
  // that a stored unlock would give.
  EXPECT_EQ(levelStatus(levelId(kStage, 5)), "1");
  EXPECT_EQ(stored("SELECT ExamScopeMainId FROM UserAttempts WHERE RelationGameLevelandStageId = " +
                   std::to_string(levelId(kStage, 5))),
            "0");
  EXPECT_EQ(stored("SELECT TotalTime FROM RelationGameLevelandStage WHERE Id = " +
                   std::to_string(levelId(kStage, 5))),
            timeBefore);
  EXPECT_EQ(rowCount("ExamAttempt"), "0");
}

TEST_F(LevelListTest, TheSuccessNotesStartButtonOpensTheStartScreenWithTheNewExam) {
  // A fractional duration is accepted and cut, not rounded: 12.9 has to appear as 12 minutes on
  // the start screen.
  stub.on("POST", "/Game/UL/{ULR}", {200, unlockAnswer(2, "12.9")});
  open(screens::QudratSubjectLevels);
  tap(level(5));
  tap("btnConfirmLevelUnlock");
  app.advance(3);
  tap("btnStartUnlockedLevel");
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::StartExam);
  EXPECT_EQ(app.global.UnlockLevelResponse->ExamScopeMainId, 91);
  EXPECT_EQ(text("ExamMinutes"), display("12"));
  EXPECT_EQ(text("MinuteHeadingTitle"), display(GlobalData::Minute_Heading));
}

TEST_F(LevelListTest, OfflineALockedLevelStillAsksAndTheConfirmationSendsNothing) {
  open(screens::QudratSubjectLevels);
  // The connection is lost only after the list is open, so it is the confirmation that has to
  // notice it.
  app.headless.device.setOnline(false);
  tap(level(1));
  EXPECT_TRUE(visible("LevelUnlockConfirmation"));
  tap("btnConfirmLevelUnlock");
  EXPECT_EQ(stub.requestCount(), 0u);
  EXPECT_EQ(dialog(), alert(GlobalData::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE));
}

TEST_F(LevelListTest, ASubjectWithMoreThanThirtyLevelsShowsTheFirstThirty) {
  // The row counts as level 31 of this subject only as long as its CatGameStageId 7 equals kStage.
  sql().exec(
      "INSERT INTO RelationGameLevelandStage (Id, CatGameStageId, CatGameLevelId, "
      "TotalNoofQuestion, NoofSection, TimeforSection, TotalTime, IsCustomize, "
      "RelationCourseandsemesterId) VALUES (5000, 7, 31, 10, 1, 10, 10, 0, 0)");
  open(screens::QudratSubjectLevels);
  EXPECT_EQ(dialog(), "");
  EXPECT_NE(app.element(level(30)), nullptr);
  EXPECT_EQ(app.element(level(31)), nullptr);
  EXPECT_EQ(app.headless.listItems.itemsUnder(Level_Controller::LevelsContent).size(), 30u);
}

TEST_F(LevelListTest, ASubjectMissingLevelsShowsWhatItHasAndSaysWhy) {
  // Removes levels 21 to 30, which leaves the 20 named in the message. The range works because the
  // ids of a subject's levels follow one another.
  sql().exec(
      "DELETE FROM RelationGameLevelandStage WHERE Id >= " + std::to_string(levelId(kStage, 21)) +
      " AND Id <= " + std::to_string(levelId(kStage, 30)));
  open(screens::QudratSubjectLevels);
  EXPECT_NE(app.element(level(20)), nullptr);
  EXPECT_EQ(app.element(level(21)), nullptr);
  EXPECT_EQ(dialog(), alert("Only 20 of the 30 levels of this subject are stored"));
  // A list that falls short must still finish loading; a loader left visible would suggest that
  // more is to come.
  EXPECT_FALSE(visible("AsyncLoader"));
  EXPECT_FALSE(visible("LevelUnlockSuccessConfirmation"));
}

TEST_F(LevelListTest, FillingTheListAgainReusesItsItems) {
  open(screens::QudratSubjectLevels);
  // created() counts the items ever made, so the same 30 after the second opening shows that none
  // was built anew.
  EXPECT_EQ(app.headless.listItems.created(), 30u);
  app.global.CurrentSubjectGameLevelStageId = GlobalData::MathGameLevelStageId;
  // Level 4 was locked in the first subject and is in progress in this one, so a mark left over
  // from the first filling would show.
  setLevel(levelId(GlobalData::MathGameLevelStageId, 4), 3);
  open(screens::QudratSubjectLevels);
  EXPECT_EQ(app.headless.listItems.created(), 30u);
  EXPECT_EQ(app.headless.listItems.itemsUnder(Level_Controller::LevelsContent).size(), 30u);
  // A reused item shows the new subject's state, not the old one's.
  EXPECT_TRUE(visible(level(4, "Selected")));
  EXPECT_FALSE(visible(level(4, "Lock")));
  EXPECT_TRUE(visible(level(5, "Lock")));
  // The tap must follow the new subject too: a reused item that kept its old level would ask for
  // an unlock instead of opening the start screen.
  tap(level(4));
  app.advance(2);
  EXPECT_EQ(app.screen(), screens::StartExam);
  EXPECT_EQ(app.global.UnlockLevelResponse->RelationGameLevelandStageData->Id,
            levelId(GlobalData::MathGameLevelStageId, 4));
}

TEST_F(LevelListTest, EscapeClosesTheOpenQuestionFirstThenGoesBack) {
  open(screens::QudratSubjectLevels);
  tap(level(1));
  ASSERT_TRUE(visible("LevelUnlockConfirmation"));
  // The first press may only close the question. The screen is checked after time has passed, so
  // that a delayed change of screen would be caught; the second press then leaves the list.
  app.headless.screens.pressBack();
  app.advance(1);
  EXPECT_FALSE(visible("LevelUnlockConfirmation"));
  EXPECT_EQ(app.screen(), screens::QudratSubjectLevels);
  app.headless.screens.pressBack();
  app.advance(2);
  EXPECT_EQ(app.screen(), screens::Qudrat_Quantitative_Subjects);
}

}  // namespace
}  // namespace zaviro::stages::testing
