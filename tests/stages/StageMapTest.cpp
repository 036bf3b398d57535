// The Qudrat map read from the local database: the progress texts, the start
// and end stages' states and scores, and which taps the map refuses until the
// start stage is done.

#include "StageFixture.h"
#include "support/StubServer.h"

namespace zaviro::stages::testing {
namespace {

// Arranges level states through SQL in the client's own database file, opens a screen on the
// headless platform, and checks what the user would see and what the global state holds
// afterwards. The parameterised suites derive from this fixture, and each takes its states and
// expected results from a table of named cases. The sign-in has to come before any level row is
// written, because the rows are stored under the signed-in profile. The single tests at the end
// walk between screens and cover module choice, sign-out and the back key.
class StageMapTest : public StageFixture {
 protected:
  // The profile id 57 goes into every row that setLevel writes; with nobody signed in, profile()
  // would return 0.
  void SetUp() override { signedIn(57); }
};

// The expected texts are kept as plain strings here. The test passes them through display(),
// because the screen holds the shaped form.
struct ProgressCase {
  const char* name;
  // The index is the subject's number minus 6, so the last entry belongs to subject 9.
  int quantitativeLevels[4];  // completed levels of subjects 6 to 9
  int verbalLevels;           // completed levels of each of subjects 10 to 14
  bool startDone;
  bool endDone;
  // The four parts are the start stage, the quantitative world, the verbal world and the end
  // stage. A world counts only when all of its subjects are complete.
  const char* map;       // "n/4"
  const char* geometry;  // progress of subject 6
};

// GoogleTest finds this overload by argument type and prints the case name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const ProgressCase& c, std::ostream* os) {
  *os << c.name;
}

class MapProgress : public StageMapTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(MapProgress, CountsTheStagesAndWorldsAndEverySubject) {
  const ProgressCase& c = GetParam();
  // A count of 0 writes no rows at all, so the "Nothing" case also covers levels without an
  // attempt row.
  for (int s = 0; s < 4; ++s) completeLevels(6 + s, c.quantitativeLevels[s]);
  for (int s = 10; s <= 14; ++s) completeLevels(s, c.verbalLevels);
  // Status 4 is the completed state. Without this call the stage has no attempt row.
  if (c.startDone) setLevel(GlobalData::QudratStartRealationGameStageId, 4, 40, 40, 1, 1);
  if (c.endDone) setLevel(GlobalData::QudratEndRealationGameStageId, 4, 40, 40, 2, 2);

  open(screens::QudratStages);
  EXPECT_EQ(text("txt_Active_Qudrat_Stage_Detail"), display(c.map));
  EXPECT_EQ(text("txt_Number_Level_Attempt_detail"), display(c.geometry));
  // The subjects screen is opened over the same rows, so its count for subject 6 has to agree with
  // the one on the map.
  open(screens::Qudrat_Quantitative_Subjects);
  EXPECT_EQ(text("txt_Number_Level_Attempt_detail"), display(c.geometry));
  EXPECT_EQ(text("txt_Mathematics_Level_Attempt_detail"),
            display(std::to_string(c.quantitativeLevels[3]) + "/30"));
}

// QuantitativeOneShort completes 30 + 30 + 30 + 29 = 119 of 120 levels, so the world adds nothing
// and the map stays at 1/4; the last level makes it 2/4. VerbalOneShort shows that the end stage
// counts even when the start stage is not done. The case name becomes part of the test name, so it
// may hold only letters and digits and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapProgress,
    ::testing::Values(
        ProgressCase{"Nothing", {0, 0, 0, 0}, 0, false, false, "0/4", "0/30"},
        ProgressCase{"StartOnly", {0, 0, 0, 0}, 0, true, false, "1/4", "0/30"},
        ProgressCase{"QuantitativeOneShort", {30, 30, 30, 29}, 0, true, false, "1/4", "30/30"},
        ProgressCase{"QuantitativeWhole", {30, 30, 30, 30}, 0, true, false, "2/4", "30/30"},
        ProgressCase{"Everything", {30, 30, 30, 30}, 30, true, true, "4/4", "30/30"},
        ProgressCase{"VerbalOneShort", {12, 0, 0, 0}, 29, false, true, "1/4", "12/30"}),
    [](const auto& info) { return std::string(info.param.name); });

// One row describes both the start and the end stage, which are expected to look alike in the same
// state.
struct StageStateCase {
  const char* name;
  int status;  // 0: no attempt row
  double myScore, topScore;
  bool scoreShown, inProgressShown;
  // Compared only when the score is shown, so the other cases leave it empty.
  const char* arrow;
};

void PrintTo(const StageStateCase& c, std::ostream* os) {
  *os << c.name;
}

class StartStageState : public StageMapTest,
                        public ::testing::WithParamInterface<StageStateCase> {};

TEST_P(StartStageState, ShowsScoreOrMarkerAsItsStatusSays) {
  const StageStateCase& c = GetParam();
  // Status 0 skips the write, which leaves the start stage without a row.
  if (c.status != 0) {
    setLevel(GlobalData::QudratStartRealationGameStageId, c.status, c.myScore, c.topScore, 31, 41);
  }
  // The end stage gets a row in every case, so NoRow pairs a missing start row with a locked end
  // stage. Its attempt id is 32 against 31 for the start stage, which lets the taps below prove
  // whose result was opened.
  setLevel(GlobalData::QudratEndRealationGameStageId, c.status == 0 ? 1 : c.status, c.myScore,
           c.topScore, 32, 42);
  open(screens::QudratStages);
  for (const char* side : {"Start", "End"}) {
    SCOPED_TRACE(side);
    // The side completes the element names, for example "LevelStartScoreDetail" and
    // "StartExamInProgress".
    const std::string s = side;
    EXPECT_EQ(visible("Level" + s + "ScoreDetail"), c.scoreShown);
    EXPECT_EQ(visible(s + "ExamInProgress"), c.inProgressShown);
    if (c.scoreShown) {
      EXPECT_EQ(image("Level" + s + "ScoreOrientation"), c.arrow);
      // The cast drops the decimals that std::to_string would print for a double: 70 gives "70 : "
      // and the label, not "70.000000 : ".
      EXPECT_EQ(text("Level" + s + "MyScore"),
                display(std::to_string(static_cast<int>(c.myScore)) + " : " + GlobalData::MyScore));
      EXPECT_EQ(
          text("Level" + s + "TopScore"),
          display(std::to_string(static_cast<int>(c.topScore)) + " : " + GlobalData::TopScore));
    }
  }
  if (c.status == 4) {
    // A finished stage answers a tap with its own result.
    for (const auto& [button, id, attempt] :
         {std::tuple{"btnQudrat_StartStage", GlobalData::QudratStartRealationGameStageId, 31},
          std::tuple{"btnQudrat_EndStage", GlobalData::QudratEndRealationGameStageId, 32}}) {
      SCOPED_TRACE(button);
      // Both ids are cleared so that the values checked below can only come from this tap and not
      // from the round before.
      app.global.RelationGameLevelandStageId = 0;
      app.global.ExamAttemptId = 0;
      // The previous round ended on the result screen, so the map is opened again.
      open(screens::QudratStages);
      tap(button);
      app.advance(2);
      EXPECT_EQ(app.screen(), screens::ExamResult);
      EXPECT_EQ(app.global.RelationGameLevelandStageId, id);
      EXPECT_EQ(app.global.ExamAttemptId, attempt);
      EXPECT_EQ(app.global.CatExamModuleId, 2);
      EXPECT_FALSE(app.global.FromConduction);
      EXPECT_FALSE(app.global.LevelResultToDisplay);
      // The result screen has to know that its back button leads to the map.
      EXPECT_EQ(app.global.ExamResultBackScene, screens::QudratStages);
    }
  }
}

// The arrow compares the user's score with the top score: 80 against 70 is up, 60 against 70 is
// down and 70 against 70 is equal. Only status 3 shows the progress marker and only status 4 shows
// the scores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartStageState,
    ::testing::Values(StageStateCase{"NoRow", 0, 0, 0, false, false, ""},
                      StageStateCase{"Locked", 1, 0, 0, false, false, ""},
                      StageStateCase{"Available", 2, 0, 0, false, false, ""},
                      StageStateCase{"InProgress", 3, 0, 0, false, true, ""},
                      StageStateCase{"CompletedEqual", 4, 70, 70, true, false, "ScoreEqualSprite"},
                      StageStateCase{"CompletedUp", 4, 80, 70, true, false, "ScoreUpSprite"},
                      StageStateCase{"CompletedDown", 4, 60, 70, true, false, "ScoreDownSprite"}),
    [](const auto& info) { return std::string(info.param.name); });

struct GateCase {
  const char* name;
  int startStatus;  // 0: no attempt row
};

void PrintTo(const GateCase& c, std::ostream* os) {
  *os << c.name;
}

class StartStageGate : public StageMapTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(StartStageGate, WorldsAndEndStageWaitForTheStartStage) {
  const GateCase& c = GetParam();
  if (c.startStatus != 0) setLevel(GlobalData::QudratStartRealationGameStageId, c.startStatus);
  open(screens::QudratStages);
  struct Tap {
    const char* button;
    // Points at the static text in GlobalData, so no copy is made for the table.
    const std::string* description;
  };
  for (const Tap& t : {Tap{"btnQudrat_QuantitativeStage", &GlobalData::Qudrat_Kami_Description},
                       Tap{"btnQudrat_LinguisticsStage", &GlobalData::Qudrat_Lafzi_Description},
                       Tap{"btnQudrat_EndStage", &GlobalData::Qudrat_End_Stage_Description}}) {
    SCOPED_TRACE(t.button);
    tap(t.button);
    // Only a completed start stage opens the description panel. Every other state, a running exam
    // included, gives the refusal message instead.
    if (c.startStatus == 4) {
      EXPECT_EQ(dialog(), "");
      EXPECT_TRUE(visible("LevelDescription"));
      EXPECT_EQ(text("txtLevelDescription"), display(*t.description));
      // The panel is closed, as the message is in the other branch, so that the next button is
      // tapped on a clear map.
      tap("btnCloseLevelDescription");
    } else {
      EXPECT_EQ(dialog(), alert(GlobalData::QudratStartStageNotCompleatedMessage));
      EXPECT_FALSE(visible("LevelDescription"));
      tap("btnAlert");
    }
    // Neither outcome leaves the map; even an allowed tap waits for the panel's play button.
    EXPECT_EQ(app.screen(), screens::QudratStages);
  }
}

// Runs through the missing row and all four statuses, so a gate that let an exam in progress pass
// would fail here.
INSTANTIATE_TEST_SUITE_P(Cases, StartStageGate,
                         ::testing::Values(GateCase{"NoRow", 0}, GateCase{"Locked", 1},
                                           GateCase{"Available", 2}, GateCase{"InProgress", 3},
                                           GateCase{"Completed", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageMapTest, AWorldsPlayButtonOpensItsSubjectsAndASubjectOpensItsLevels) {
  // Without a completed start stage the map would answer the world's tap with the refusal message,
  // and there would be no play button to go on with.
  setLevel(GlobalData::QudratStartRealationGameStageId, 4, 10, 10, 1, 1);
  open(screens::QudratStages);
  tap("btnQudrat_LinguisticsStage");
  tap("btnPlayStage");
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::Qudrat_Linguistics_Subjects);
  tap("btnSubjectOddWord");
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::QudratSubjectLevels);
  // The title is written once with its first letter.
  EXPECT_EQ(app.global.CurrentSubjectName, "المفردة الشاذة");
  EXPECT_EQ(app.global.CurrentCategoryName, "لفظي");
  EXPECT_EQ(app.global.CurrentSubjectGameLevelStageId, GlobalData::AbnormalWordGameLevelStageId);
  EXPECT_EQ(text("SubjectName"), display("المفردة الشاذة"));
  tap("btnLevelsBack");
  app.advance(2);
  EXPECT_EQ(app.screen(), screens::Qudrat_Linguistics_Subjects);
  // The way back is taken once with the screen's own button and here with the platform's back key.
  app.headless.screens.pressBack();
  app.advance(2);
  EXPECT_EQ(app.screen(), screens::QudratStages);
}

TEST_F(StageMapTest, TahsiliOnlySaysComingSoonAndKeepsTheModule) {
  open(screens::ZaviroExams);
  tap("btnTahsili");
  EXPECT_EQ(dialog(), alert(GlobalData::COMMING_SOON_MESSAGE));
  // The fixture signs in with module 2, so a tap that switched the module would show here.
  EXPECT_EQ(app.global.signedInLogin()->CatExamModuleId, 2);
  EXPECT_EQ(app.screen(), screens::ZaviroExams);
}

TEST_F(StageMapTest, OfflineModuleChoiceStoresNothingAndSaysSo) {
  // The value is read before the tap and compared afterwards, so the test does not depend on what
  // the database starts with.
  const std::string before = stored("SELECT Value FROM UserPreferences WHERE CatPreferenceId = 2");
  open(screens::ZaviroExams);
  app.headless.device.setOnline(false);
  tap("btnQudrat");
  EXPECT_EQ(dialog(), alert(GlobalData::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE));
  EXPECT_EQ(stored("SELECT Value FROM UserPreferences WHERE CatPreferenceId = 2"), before);
  EXPECT_EQ(app.screen(), screens::ZaviroExams);
}

// The choice is kept on the device before the server is asked, and a refusal
// does not take it back; only the signed-in user's module waits for success.
TEST_F(StageMapTest, AModuleChoiceTheServerRefusesStaysStoredOnTheDevice) {
  // The last case has a reason code without a message of its own, and the dialog then stays
  // hidden.
  const struct {
    const char* name;
    std::string answer;
    std::string shows;
  } cases[] = {
      {"Error", R"({"Status":0,"Reason":3})", GlobalData::ErrorOccurMessage},
      {"SQLException", R"({"Status":0,"Reason":5})", GlobalData::SQLExceptionMessage},
      {"UnnamedCode", R"({"Status":0,"Reason":99})", ""},
  };
  testsupport::StubServer stub;
  app.global.WebApiServerURL = stub.baseUrl();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts from module 1, so that both the stored 2 and the unchanged 1 in memory can
    // be told from the starting state.
    signedIn(57, 5, 1);
    const wire::UserLoginInfo login = *app.global.signedInLogin();
    // Puts the login row with Id 5 in the database, which the check of CatExamModuleId reads back.
    db::DatabaseManager(app.headless.platform(), app.global).insertUserLoginInfo(login);
    // The round before left a 2 here; without the reset the later check would pass even if nothing
    // were written.
    sql().exec("UPDATE UserPreferences SET Value = '1' WHERE CatPreferenceId = 2");
    stub.on("POST", "/user/UEP/{UEPR}", {200, c.answer});
    open(screens::ZaviroExams);
    tap("btnQudrat");
    app.advance(2);
    EXPECT_EQ(dialog(), c.shows.empty() ? "" : alert(c.shows));
    EXPECT_EQ(app.screen(), screens::ZaviroExams);
    EXPECT_EQ(stored("SELECT Value FROM UserPreferences WHERE CatPreferenceId = 2"), "2");
    EXPECT_EQ(stored("SELECT CatExamModuleId FROM UserLoginInfo WHERE Id = 5"), "2");
    EXPECT_EQ(app.global.signedInLogin()->CatExamModuleId, 1);
  }
}

TEST_F(StageMapTest, SignOutOfTheMapAndOfTheLevelsKeepsTheResultFieldsAndOpensTheSignIn) {
  // The levels screen takes its subject from this field, which a tap on a subject would normally
  // set.
  app.global.CurrentSubjectGameLevelStageId = 6;
  for (const char* screen : {screens::QudratStages, screens::QudratSubjectLevels}) {
    SCOPED_TRACE(screen);
    // Signing out clears the user, so every round needs a new sign-in.
    signedIn(57);
    app.global.LevelResultToDisplay = true;
    app.global.CourseIdToDisplayResult = 9;
    // Set to 1 first, so that the 0 found afterwards must have been written by the sign-out.
    sql().exec("UPDATE UserPreferences SET Value = '1' WHERE CatPreferenceId = 1");
    open(screen);
    ASSERT_TRUE(app.app.invoke("LogoutUser", {}));
    app.advance(2);
    EXPECT_EQ(app.screen(), screens::zaviroLogin);
    EXPECT_FALSE(app.global.LoggedInUserDetail.has_value());
    EXPECT_EQ(stored("SELECT Value FROM UserPreferences WHERE CatPreferenceId = 1"), "0");
    EXPECT_TRUE(app.global.LevelResultToDisplay);
    EXPECT_EQ(app.global.CourseIdToDisplayResult, 9);
  }
}

TEST_F(StageMapTest, EscapeClosesTheOpenPanelFirstThenLeadsBack) {
  open(screens::QudratStages);
  // The start stage can be tapped without any attempt row, so this test needs no level set up.
  tap("btnQudrat_StartStage");
  tap("btnPlayStage");
  ASSERT_TRUE(visible("StageConfirmationDialog"));
  app.headless.screens.pressBack();
  app.advance(1);
  EXPECT_FALSE(visible("StageConfirmationDialog"));
  // The first press is used up by the dialog; only the second one, with nothing open, leaves the
  // map.
  EXPECT_EQ(app.screen(), screens::QudratStages);
  app.headless.screens.pressBack();
  app.advance(2);
  EXPECT_EQ(app.screen(), screens::ZaviroExams);
}

}  // namespace
}  // namespace zaviro::stages::testing
