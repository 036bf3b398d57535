// The stage map, the levels and the exam start against the reference server,
// as a person playing would meet them: the demo account chooses Qudrat,
// opens the start stage, plays on after it is done, opens a level; what other
// devices of the same user did arrives through the synchronisation.

#include <filesystem>

#include "ServerSide.h"
#include "StageFixture.h"
#include "stages/Level_Controller.h"
#include "support/ReferenceServer.h"

namespace zaviro::stages::testing {
namespace {

class ReferenceServerStagesTest : public StageFixture {
 protected:
  void SetUp() override { app.global.WebApiServerURL = server.baseUrl(); }

  static void signIn(testsupport::TestApp& t, const testsupport::ReferenceServer& s) {
    t.global.WebApiServerURL = s.baseUrl();
    t.start(screens::Loading);
    t.advance(5);
    ASSERT_EQ(t.screen(), screens::ZaviroLoginOptions);
    ASSERT_TRUE(t.headless.screens.tap("btnLoginWithEmail"));
    t.advance(0.5);
    t.headless.screens.type("txtUserName", s.options().demoEmail);
    t.headless.screens.type("Password", s.options().demoPassword);
    ASSERT_TRUE(t.headless.screens.tap("btnLogin"));
    t.advance(3);
  }
  void chooseQudrat() {
    signIn(app, server);
    ASSERT_EQ(app.screen(), screens::ZaviroExams) << dialog();
    tap("btnQudrat");
    app.advance(3);
    ASSERT_EQ(app.screen(), screens::QudratStages) << dialog();
  }
  ServerSide otherDevice() {
    return ServerSide(server.baseUrl(), server.options().demoEmail, server.options().demoPassword);
  }
  std::size_t requestsSeen() const { return server.logLines().size(); }

  testsupport::ReferenceServer server;
};

TEST_F(ReferenceServerStagesTest, QudratIsStoredHereAndOnTheServerAndTheNextStartOpensTheMap) {
  chooseQudrat();
  // The introduction, once, in the success look.
  EXPECT_EQ(dialog(), alert(GlobalData::Qudrat_Stage_Description));
  EXPECT_EQ(image("btnAlert"), "SuccessMessageSprite");
  EXPECT_EQ(app.global.signedInLogin()->CatExamModuleId, 2);
  EXPECT_EQ(stored("SELECT Value FROM UserPreferences WHERE CatPreferenceId = 2"), "2");
  EXPECT_EQ(stored("SELECT DISTINCT CatExamModuleId FROM UserLoginInfo"), "2");
  EXPECT_EQ(text("txt_Active_Qudrat_Stage_Detail"), display("0/4"));

  // The server keeps it: another device's sign-in goes straight to the map.
  testsupport::TestApp other;
  signIn(other, server);
  EXPECT_EQ(other.screen(), screens::QudratStages);

  // This device signs in by itself at the next start and opens the map.
  testsupport::TestApp next;
  std::filesystem::copy_file(app.data / "ZAVIRO.s3db", next.data / "ZAVIRO.s3db");
  const std::string key = "login/" + std::to_string(app.global.signedInLogin()->Id);
  next.credentials.set(key, *app.credentials.get(key));
  next.global.WebApiServerURL = server.baseUrl();
  next.start(screens::Loading);
  next.advance(5);
  EXPECT_EQ(next.screen(), screens::QudratStages);
  EXPECT_FALSE(next.element("MessageDialoge")->visible()) << "the introduction shows only once";
}

TEST_F(ReferenceServerStagesTest, TheStartStageOpensFirstAndThenTheWorlds) {
  chooseQudrat();
  tap("btnAlert");
  for (const char* refused :
       {"btnQudrat_QuantitativeStage", "btnQudrat_LinguisticsStage", "btnQudrat_EndStage"}) {
    SCOPED_TRACE(refused);
    tap(refused);
    EXPECT_EQ(dialog(), alert(GlobalData::QudratStartStageNotCompleatedMessage));
    tap("btnAlert");
  }

  // Locked: description, question, generation, start screen.
  tap("btnQudrat_StartStage");
  EXPECT_EQ(text("txtLevelDescription"), display(GlobalData::Qudrat_Start_Stage_Description));
  tap("btnPlayStage");
  EXPECT_EQ(text("txtMessage"), display(GlobalData::QudratEndStageConfirmationMessage));
  tap("btnConfirmStage");
  app.advance(3);
  ASSERT_EQ(app.screen(), screens::StartExam) << dialog();
  EXPECT_EQ(text("ExamMinutes"), display("45"));
  EXPECT_EQ(text("MinuteHeadingTitle"), display(GlobalData::Minute_Heading));
  EXPECT_EQ(levelStatus(1), "2");
  EXPECT_NE(rowCount("ExamAttempt"), "0");

  // Opened: back on the map, the stage goes straight to the start screen.
  tap("btnBackFromStart");
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::QudratStages);
  EXPECT_EQ(dialog(), "") << "the introduction does not come back";
  const std::size_t before = requestsSeen();
  tap("btnQudrat_StartStage");
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::StartExam);
  EXPECT_EQ(requestsSeen(), before);

  // Begin: the attempt starts on the server and the stage is in progress.
  tap("btnBeginYourJourny");
  app.advance(3);
  ASSERT_EQ(app.screen(), screens::ExamConduction) << dialog();
  EXPECT_EQ(levelStatus(1), "3");
  const std::int64_t attempt = app.global.UnlockLevelResponse->ExamAttemptId;
  EXPECT_NE(attempt, 0);
  EXPECT_EQ(
      stored("SELECT COUNT(*) FROM ExamAttempt WHERE ExamAttemptId = " + std::to_string(attempt)),
      rowCount("ExamAttempt"));

  // Finished elsewhere: the next sign-in shows the score and opens the worlds.
  otherDevice().finish(attempt);
  testsupport::TestApp next;
  signIn(next, server);
  ASSERT_EQ(next.screen(), screens::QudratStages);
  EXPECT_TRUE(next.element("LevelStartScoreDetail")->visible());
  EXPECT_EQ(next.element("txt_Active_Qudrat_Stage_Detail")->text(), display("1/4"));
  ASSERT_TRUE(next.headless.screens.tap("btnQudrat_QuantitativeStage"));
  next.advance(1);
  EXPECT_EQ(next.element("txtLevelDescription")->text(),
            display(GlobalData::Qudrat_Kami_Description));
  ASSERT_TRUE(next.headless.screens.tap("btnPlayStage"));
  next.advance(2);
  ASSERT_EQ(next.screen(), screens::Qudrat_Quantitative_Subjects);
  ASSERT_TRUE(next.headless.screens.tap("btnSubjectGeometry"));
  next.advance(2);
  ASSERT_EQ(next.screen(), screens::QudratSubjectLevels);

  // A level: question, unlock, the success note, the start screen.
  ASSERT_TRUE(next.headless.screens.tap("Level1"));
  next.advance(1);
  ASSERT_TRUE(next.element("LevelUnlockConfirmation")->visible());
  ASSERT_TRUE(next.headless.screens.tap("btnConfirmLevelUnlock"));
  next.advance(3);
  ASSERT_TRUE(next.element("LevelUnlockSuccessConfirmation")->visible());
  EXPECT_EQ(next.element("Level_No")->text(), display("1"));
  ASSERT_TRUE(next.headless.screens.tap("btnStartUnlockedLevel"));
  next.advance(2);
  ASSERT_EQ(next.screen(), screens::StartExam);
  EXPECT_EQ(next.element("ExamMinutes")->text(), display("12"));
}

TEST_F(ReferenceServerStagesTest, AStageOrLevelOpenedElsewhereIsRefusedWithItsMessage) {
  chooseQudrat();
  tap("btnAlert");
  auto elsewhere = otherDevice();
  const std::string statusBefore = levelStatus(1);
  const auto opened = elsewhere.openStage(1);
  ASSERT_EQ(opened.Reason, 2);
  // This device has not heard of it yet: the server says it exists already.
  tap("btnQudrat_StartStage");
  tap("btnPlayStage");
  tap("btnConfirmStage");
  app.advance(3);
  EXPECT_EQ(app.screen(), screens::QudratStages);
  EXPECT_EQ(dialog(), alert(GlobalData::ExamAlreadyGenereatedMessage));
  EXPECT_EQ(levelStatus(1), statusBefore);

  // A subject level opened elsewhere and not started: already unlocked.
  elsewhere.finish(elsewhere.start(opened.ExamScopeMainId).ExamAttemptId);
  const std::string levelBefore = levelStatus(levelId(6, 2));
  ASSERT_EQ(elsewhere.openLevel(levelId(6, 2)).Reason, 2);
  setLevel(1, 4, 0, 0, 1, 1);
  app.global.CurrentSubjectName = "هندسة";
  app.global.CurrentSubjectGameLevelStageId = 6;
  open(screens::QudratSubjectLevels);
  tap("Level2");
  tap("btnConfirmLevelUnlock");
  app.advance(3);
  EXPECT_EQ(dialog(), alert(GlobalData::ExamAlreadyUnlockedMessage));
  EXPECT_FALSE(visible("LevelUnlockConfirmation"));
  EXPECT_EQ(levelStatus(levelId(6, 2)), levelBefore);
}

TEST_F(ReferenceServerStagesTest, TheQuantitativeWorldCountsOnlyWhenAllItsLevelsAreDone) {
  chooseQudrat();
  auto elsewhere = otherDevice();
  elsewhere.play(1, true);
  for (int stage = 6; stage <= 9; ++stage) {
    for (int n = 1; n <= 30; ++n) {
      if (stage == 9 && n == 30) continue;
      elsewhere.play(levelId(stage, n));
    }
  }
  struct Step {
    const char* map;
    const char* arithmetic;
  };
  for (const Step& step : {Step{"1/4", "29/30"}, Step{"2/4", "30/30"}}) {
    SCOPED_TRACE(step.map);
    testsupport::TestApp device;
    signIn(device, server);
    ASSERT_EQ(device.screen(), screens::QudratStages);
    EXPECT_EQ(device.element("txt_Active_Qudrat_Stage_Detail")->text(), display(step.map));
    EXPECT_EQ(device.element("txt_Mathematics_Level_Attempt_detail")->text(),
              display(step.arithmetic));
    EXPECT_EQ(device.element("txt_Number_Level_Attempt_detail")->text(), display("30/30"));
    if (std::string(step.map) == "1/4") elsewhere.play(levelId(9, 30));
  }
}

}  // namespace
}  // namespace zaviro::stages::testing
