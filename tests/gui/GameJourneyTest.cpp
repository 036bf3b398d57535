// The whole game in the real window against the reference server, the way a
// new player meets it: sign-in with the demo account, the stage map, the
// start stage taken in the real exam page, its result, a recommendation and
// its lesson video, back to the map and the question of the day from the top
// bar. Nothing is put into GlobalData behind the screens' backs: each screen
// has to hand the next what it needs. A picture of every step.
#include <QQuickItem>
#include <QQuickWindow>

#include "ExamPageSteps.h"
#include "FlowFixture.h"
#include "GuiFixture.h"
#include "api/SignedHttpClient.h"
#include "core/Application.h"
#include "core/FrameDriver.h"
#include "core/GlobalData.h"
#include "core/Scheduler.h"
#include "core/ScreenNames.h"
#include "database/DatabaseManager.h"
#include "game/GameScreens.h"
#include "game/desktop/DesktopPlatform.h"
#include "platform/Platform.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/ScriptedSocialSignIn.h"
#include "platform/posix/FileCredentialStore.h"
#include "platform/posix/PosixFiles.h"
#include "support/ReferenceServer.h"
#include "support/TempFolder.h"

namespace zaviro::testsupport {
namespace {

namespace screens = core::screens;

class GameJourney : public WithReferenceServer, public FlowFixture {
 protected:
  GameJourney() {
    // What ./run writes into the user's settings.
    global.WebApiServerURL = server.baseUrl();
    global.VideoServerPath = server.baseUrl() + "ContentAuthorization/UpLoadFile/";
  }

  std::string where() {
    auto* dialog = desktop.screens().find("MessageDialoge");
    return "on " + desktop.screens().currentScreen() +
           (dialog != nullptr && dialog->visible() ? ", saying " + text("txtUserMessage") : "");
  }
  // The screen is current and drawn once, so that a click lands where it aims.
  bool onScreen(const std::string& name) {
    if (!framesUntil([&] { return desktop.screens().currentScreen() == name; }, 30)) {
      ADD_FAILURE() << where() << ", not " << name;
      return false;
    }
    const int before = drawn;
    desktop.window().update();
    return processUntil([&] { return drawn > before; });
  }
  bool clickItem(QQuickItem* target) { return clickAt(desktop, target); }
  bool click(const std::string& name) { return clickItem(item(name)); }
  // Clicks `name` once it shows (a panel may still be opening).
  bool clickWhenShown(const std::string& name, double seconds = 5) {
    if (!framesUntil([&] { return visible(name); }, seconds)) {
      ADD_FAILURE() << name << " never shows " << where();
      return false;
    }
    processUntil([] { return false; }, 100);
    return click(name);
  }
  void type(const std::string& value) { typeKeys(desktop, value); }
  void picture(const std::string& name) {
    realUntil([] { return false; }, 300);
    EXPECT_TRUE(desktop.saveScreenshot(screenshotFolder() / ("Journey-" + name + ".png")));
  }
  bool pageLoaded() {
    QQuickItem* view = desktop.webView().item();
    return view != nullptr && view->property("loadProgress").toInt() == 100;
  }
  bool pageSays(const std::string& said) {
    for (const auto& e : log.entries())
      if (e.text.find(said) != std::string::npos) return true;
    return false;
  }
};

TEST_F(GameJourney, FromSignInThroughTheStartStageToALessonAndTheQuestionOfTheDay) {
  // Sign-in with the demo account.
  client.start(screens::Loading);
  ASSERT_TRUE(onScreen(screens::ZaviroLoginOptions));
  picture("01-LoginOptions");
  ASSERT_TRUE(click("btnLoginWithEmail"));
  ASSERT_TRUE(onScreen(screens::zaviroLogin));
  desktop.screens().find("txtUserName")->setText("");
  desktop.screens().find("Password")->setText("");
  ASSERT_TRUE(click("txtUserName"));
  type(server.options().demoEmail);
  ASSERT_TRUE(click("Password"));
  type(server.options().demoPassword);
  picture("02-Login");
  ASSERT_TRUE(click("btnLogin"));

  // The module choice, then the map with its introduction.
  ASSERT_TRUE(onScreen(screens::ZaviroExams));
  picture("03-ZaviroExams");
  ASSERT_TRUE(click("btnQudrat"));
  ASSERT_TRUE(onScreen(screens::QudratStages));
  // A new player is told about the map first.
  ASSERT_TRUE(framesUntil([&] { return visible("MessageDialoge"); }, 5)) << where();
  picture("04-Map-Introduction");
  ASSERT_TRUE(click("btnAlert"));
  picture("05-Map");

  // The start stage: its description, the confirmation, the generation.
  ASSERT_TRUE(clickWhenShown("btnQudrat_StartStage"));
  ASSERT_TRUE(clickWhenShown("btnPlayStage")) << where();
  picture("06-StartStage-Description");
  ASSERT_TRUE(clickWhenShown("btnConfirmStage")) << where();
  picture("07-StartStage-Generating");
  ASSERT_TRUE(onScreen(screens::StartExam));
  picture("08-StartExam");
  ASSERT_TRUE(click("btnBeginYourJourny"));

  // The exam page, answered through its own controls.
  ASSERT_TRUE(onScreen(screens::ExamConduction));
  // Ready when it shows a question, a passage or a notice to go on from.
  const std::string probe =
      "if (document.querySelector('#options input') || "
      "!document.getElementById('passageView').hidden || "
      "document.getElementById('confirmDialog').open) console.log('exam page ready')";
  ASSERT_TRUE(realUntil([&] {
    if (desktop.webView().isOpen()) desktop.webView().runScript(probe);
    return pageSays("exam page ready");
  })) << where();
  ASSERT_TRUE(global.UnlockLevelResponse && global.UnlockLevelResponse->ExamQuestions);
  const auto attempt = *global.UnlockLevelResponse;
  const std::size_t questions = attempt.ExamQuestions->size();
  ASSERT_GT(questions, 0u);
  picture("09-Exam-Question");
  // A step, then a moment for the page to draw the next question; on until
  // the finish leaves the page (a busy machine only takes longer).
  ASSERT_TRUE(processUntil(
      [&] {
        if (desktop.webView().isOpen()) desktop.webView().runScript(kExamPageStep);
        processUntil(
            [&] {
              frames.frame(20000);
              return false;
            },
            150);
        return desktop.screens().currentScreen() != screens::ExamConduction;
      },
      90000))
      << where();

  // The result of the stage, from the server.
  ASSERT_TRUE(onScreen(screens::ExamResult));
  EXPECT_EQ(global.ExamAttemptId, attempt.ExamAttemptId);
  ASSERT_TRUE(framesUntil([&] { return visible("btnRecommendations"); }, 10)) << where();
  ASSERT_TRUE(global.ExamResultResponse);
  EXPECT_EQ(global.ExamResultResponse->TotalQuestions, static_cast<std::int32_t>(questions));
  picture("10-ExamResult");

  // Recommendations, the first one's detail, its lesson video.
  ASSERT_TRUE(click("btnRecommendations"));
  ASSERT_TRUE(onScreen(screens::ExamRecommendations));
  ASSERT_TRUE(
      framesUntil([&] { return !item("RecommendationContentPanel")->childItems().isEmpty(); }, 10))
      << where();
  framesUntil([] { return false; }, 1.2);
  picture("11-Recommendations");
  ASSERT_TRUE(clickItem(item("RecommendationContentPanel")->childItems().front()));
  ASSERT_TRUE(onScreen(screens::RecommendationDetail));
  framesUntil([] { return false; }, 1.2);
  picture("12-RecommendationDetail");
  ASSERT_TRUE(click("btnObjectiveVideo"));
  ASSERT_TRUE(onScreen(screens::PlayRecommendationVideo));
  ASSERT_TRUE(realUntil(
      [&] { return global.videoPlayer != nullptr && global.videoPlayer->frame() > 10; }, 60000))
      << where();
  EXPECT_TRUE(global.videoPlayer->isPlaying());
  picture("13-LessonVideo");

  // Back the way it came, to the map.
  ASSERT_TRUE(click("btnBackButton"));
  ASSERT_TRUE(onScreen(screens::RecommendationDetail));
  ASSERT_TRUE(click("btnBackButton"));
  ASSERT_TRUE(onScreen(screens::ExamRecommendations));
  ASSERT_TRUE(click("btnBackButton"));
  ASSERT_TRUE(onScreen(screens::ExamResult));
  // The result is asked for again; its loader covers the screen meanwhile.
  ASSERT_TRUE(framesUntil([&] { return !visible("AsyncLoader"); }, 10)) << where();
  ASSERT_TRUE(click("btnBackButton"));
  ASSERT_TRUE(onScreen(screens::QudratStages));
  framesUntil([] { return false; }, 1.5);
  EXPECT_TRUE(visible("LevelStartScoreDetail")) << "the map shows the stage as done";
  picture("14-Map-StartStageDone");

  // The question of the day from the top bar, answered on its page.
  ASSERT_TRUE(click("btnQueastionOfTheDay"));
  ASSERT_TRUE(onScreen(screens::QuestionOfTheDay));
  ASSERT_TRUE(realUntil([&] { return pageLoaded(); }));
  const std::int64_t profile = global.signedInLogin()->UserProfileId;
  auto stored = [&] {
    return db::DatabaseManager(platform, global).getQuestionOfTheDayAttempt(profile).has_value();
  };
  const char* answer =
      "(function(){var o=document.querySelectorAll('#optionList input');"
      "if(o.length>1&&!document.getElementById('question').hidden){o[1].click();"
      "document.getElementById('submitButton').click();}})()";
  picture("15-QuestionOfTheDay");
  ASSERT_TRUE(processUntil([&] {
    desktop.webView().runScript(answer);
    for (int i = 0; i < 20; ++i) frames.frame(1000);
    return stored();
  }));
  picture("16-QuestionOfTheDay-Answered");
  // The page's own button to go on, over the screen's, once the page shows it.
  ASSERT_TRUE(processUntil([&] {
    if (desktop.webView().isOpen())
      desktop.webView().runScript(
          "(function(){var b=document.getElementById('continueButton');"
          "if(b&&b.offsetParent!==null)b.click();})()");
    realUntil([] { return false; }, 100);
    return desktop.screens().currentScreen() != screens::QuestionOfTheDay;
  })) << where();
  ASSERT_TRUE(onScreen(screens::QudratStages));
  EXPECT_FALSE(desktop.webView().isOpen());
  picture("17-Map-Again");
}

}  // namespace
}  // namespace zaviro::testsupport
