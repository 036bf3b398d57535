// An exam taken in the real window with the real exam page in Qt WebEngine:
// the level opened and started on the reference server as the start screen
// does, every question answered in the page through its own controls, the
// finish, and the result screen it opens.
#include <httplib.h>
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
#include "database/DatabaseManager.h"
#include "game/GameScreens.h"
#include "game/desktop/DesktopPlatform.h"
#include "platform/Platform.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/ScriptedSocialSignIn.h"
#include "platform/posix/FileCredentialStore.h"
#include "platform/posix/PosixFiles.h"
#include "support/ExamTaker.h"
#include "support/ReferenceServer.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "wire/JsonMapper.h"

namespace zaviro::testsupport {
namespace {

// Signs a taker in, creates an attempt over plain HTTP and starts the client directly on the exam
// screen. Session data has to be in place before startLevel, and the attempt in GlobalData and the
// database before the client starts. Scripts then act in the page while frames carry the program
// on, and the attempt kept from the start is compared with what the client and the server hold at
// the end.
constexpr std::int64_t kGeometryLevel = 1001;

class ExamFlow : public WithReferenceServer, public FlowFixture {
 protected:
  ExamFlow() {
    global.WebApiServerURL = server.baseUrl();
    global.LoggedInUserDetail =
        taker.signIn(server.options().demoEmail, server.options().demoPassword);
    global.CatExamModuleId = ExamTaker::module;
    credentials.set(api::SignedHttpClient::tokenKey(taker.profileId()), taker.token());
    global.localizedKeyValues = shippedLabels();
  }

  // The level opened and its attempt started, left in GlobalData and the
  // database as the start screen leaves them.
  wire::UnlockLevelResponse startLevel(std::int64_t levelId) {
    const int port = std::stoi(server.baseUrl().substr(server.baseUrl().rfind(':') + 1));
    httplib::Client http("127.0.0.1", port);
    http.set_default_headers({{"Authorization", "Bearer " + taker.token()}});
    wire::UnLockLevelRequest unlock{taker.profileId(), levelId, ExamTaker::module};
    auto opened = http.Post("/Game/UL/{ULR}", wire::toJson(unlock), "application/json");
    EXPECT_TRUE(opened);
    // A failed request is recorded without ending the helper, so each later use needs a fallback:
    // scope id 0 here, an empty response below. The test's own ASSERT on the questions then stops
    // it.
    auto scope = wire::fromJson<wire::UnlockLevelResponse>(opened ? opened->body : "");
    EXPECT_TRUE(scope && scope->Status == 1);
    auto started = http.Get(
        ("/Game/SE/" + std::to_string(scope ? scope->ExamScopeMainId : 0) + "/2/1").c_str());
    auto u = wire::fromJson<wire::UnlockLevelResponse>(started ? started->body : "")
                 .value_or(wire::UnlockLevelResponse{});
    global.UnlockLevelResponse = u;
    db::DatabaseManager dm(platform, global);
    dm.DumpExamAttemptDataWithAnswers(u);
    SqliteFile file(data.path() / "ZAVIRO.s3db");
    // The row takes its ids from the started attempt, so it can only be written after the second
    // request; score, consumed time and attempted section begin at zero.
    file.exec(
        "INSERT INTO UserAttempts (UserProfileId, RelationGameLevelandStageId, ExamAttemptId, "
        "ExamScopeMainId, MyScore, LevelStatus, ConsumedTimeMinutePart, "
        "ConsumedTimeSecondPart, AttemptedSection) VALUES (" +
        std::to_string(taker.profileId()) + ", " + std::to_string(levelId) + ", " +
        std::to_string(u.ExamAttemptId) + ", " + std::to_string(u.ExamScopeMainId) +
        ", 0, 3, 0, 0, 0)");
    return u;
  }

  // Hides the base's version, whose limit is virtual seconds: this budget is real milliseconds.
  // Each pass advances the virtual clock by 20 ms before asking `done`.
  bool framesUntil(const std::function<bool()>& done, int budgetMs = 20000) {
    return processUntil(
        [&] {
          frames.frame(20000);
          return done();
        },
        budgetMs);
  }
  // Searches the whole log, so a text once logged keeps matching; wait only for texts that earlier
  // steps cannot have produced.
  bool pageSays(const std::string& text) {
    for (const auto& e : log.entries())
      if (e.text.find(text) != std::string::npos) return true;
    return false;
  }
  void picture(const std::string& name) {
    // The condition never holds, so Qt gets the full 700 ms to repaint, while no game frame is run
    // here.
    processUntil([] { return false; }, 700);
    EXPECT_TRUE(desktop.saveScreenshot(screenshotFolder() / ("Exam-" + name + ".png")));
  }

  // Built after the server base and before the constructor body, which signs in through it.
  ExamTaker taker{server.baseUrl()};
};

TEST_F(ExamFlow, ASubjectLevelTakenInTheRealPageEndsOnItsResult) {
  const auto u = startLevel(kGeometryLevel);
  ASSERT_TRUE(u.ExamQuestions && !u.ExamQuestions->empty());
  client.start("ExamConduction");
  // The page loads in real time; its first question is drawn when it says so.
  const std::string probe =
      "console.log('drawn:' + document.querySelectorAll('#options input').length)";
  // The probe is sent again on every pass because the page may not be ready; "drawn:0" matches
  // nothing and the wait goes on.
  ASSERT_TRUE(framesUntil([&] {
    if (desktop.webView().isOpen()) desktop.webView().runScript(probe);
    return pageSays("drawn:4") || pageSays("drawn:5") || pageSays("drawn:3");
  })) << ::testing::PrintToString(log.entries().size());
  picture("Question");

  const std::size_t questions = u.ExamQuestions->size();
  // Notices and passages use up steps too, hence three per question: 10 questions allow 30 steps.
  // Running out is no failure by itself; the wait for the result screen decides.
  for (std::size_t step = 0;
       step < questions * 3 && desktop.screens().currentScreen() == "ExamConduction"; ++step) {
    if (desktop.webView().isOpen()) desktop.webView().runScript(kExamPageStep);
    processUntil(
        [&] {
          // Frames have to run between steps, or the program would not act on what the page
          // reports.
          frames.frame(20000);
          return false;
        },
        250);
  }
  EXPECT_TRUE(framesUntil([&] { return desktop.screens().currentScreen() == "ExamResultLevel"; }))
      << desktop.screens().currentScreen();
  EXPECT_EQ(global.ExamAttemptId, u.ExamAttemptId);
  // Asked through the taker rather than the client, so this checks the server's own record of the
  // attempt.
  const auto result = taker.result(u.ExamAttemptId);
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.TotalQuestions, static_cast<std::int32_t>(questions));
  picture("ResultLevel");
}

}  // namespace
}  // namespace zaviro::testsupport
