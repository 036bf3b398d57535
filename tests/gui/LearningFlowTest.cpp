// Recommendations, a lesson video and the question of the day in the real
// window, against the reference server: the start stage taken over HTTP, then
// the client's screens clicked and keyed the way a person does, with a
// picture of each.
#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>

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
#include "platform/TextShaper.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/ScriptedSocialSignIn.h"
#include "platform/posix/FileCredentialStore.h"
#include "platform/posix/PosixFiles.h"
#include "support/ExamTaker.h"
#include "support/ReferenceServer.h"
#include "support/StubServer.h"
#include "support/TempFolder.h"

namespace zaviro::testsupport {
namespace {

namespace screens = core::screens;

// Both bases are built before the members, so the server is there when the taker is made. The
// constructor signs in over HTTP and writes the session into the global data, which lets each test
// start the client at the screen it needs instead of walking through the sign-in.
class LearningFlow : public WithReferenceServer, public FlowFixture {
 protected:
  LearningFlow() {
    global.WebApiServerURL = server.baseUrl();
    // The path is appended without a slash of its own, so this relies on baseUrl() ending in one.
    // The cannot-play test replaces this value for each of its cases.
    global.VideoServerPath = server.baseUrl() + "ContentAuthorization/UpLoadFile/";
    global.LoggedInUserDetail =
        taker.signIn(server.options().demoEmail, server.options().demoPassword);
    global.CatExamModuleId = ExamTaker::module;
    global.localizedKeyValues = shippedLabels();
  }

  // Returns true only after two waits: the named screen is current, and then one more frame has
  // been drawn, so a click or picture that follows meets the screen as drawn. When the first wait
  // fails, the message names the screen actually reached and quotes the message dialog if it is
  // showing, which is often the real cause.
  bool onScreen(const std::string& name) {
    if (!realUntil([&] { return desktop.screens().currentScreen() == name; })) {
      auto* dialog = desktop.screens().find("MessageDialoge");
      ADD_FAILURE() << "on " << desktop.screens().currentScreen() << ", not " << name
                    << (dialog != nullptr && dialog->visible()
                            ? ", saying " + desktop.screens().find("txtUserMessage")->text()
                            : std::string());
      return false;
    }
    // Read before the redraw is asked for: only a frame counted after this point ends the wait,
    // not one left from the previous screen.
    const int before = drawn;
    desktop.window().update();
    return processUntil([&] { return drawn > before; });
  }
  void picture(const std::string& name) {
    // The condition is never true, so this is a plain pause that lasts the whole limit and lets
    // the screen settle before the picture. Its result is of no interest.
    realUntil([] { return false; }, 300);
    EXPECT_TRUE(desktop.saveScreenshot(screenshotFolder() / ("Learning-" + name + ".png")));
  }
  // Gives the accessible name of the item, or an empty string when Qt has no accessible interface
  // for it, so a missing interface shows up as a failed comparison and not as a crash.
  static std::string spoken(QQuickItem* target) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(target);
    return a != nullptr ? a->text(QAccessible::Name).toStdString() : "";
  }

  ExamTaker taker{server.baseUrl()};
};

// One long path through four screens, where each part needs the state the one before it left: the
// exam result, the recommendation list, one recommendation, then its video. The answers give 0 for
// indexes 2, 5, 8 and so on, and the first option for the rest, so the exam is neither blank nor
// fully answered.
TEST_F(LearningFlow, FromTheResultToARecommendedLessonVideoThatPlaysSeeksAndSteps) {
  const auto started = taker.takeLevel(1, [](std::size_t i, const auto& item) {
    return i % 3 == 2 ? 0 : ExamTaker::firstOption(item);
  });
  // These globals stand in for the exam screens, which this test does not open. They must be
  // complete before client.start, since the result screen is entered directly. For level 1 the
  // last flags and the back scene agree with what finishedFromExam sets in the results tests.
  global.FromConduction = true;
  global.ExamAttemptId = started.ExamAttemptId;
  global.UnlockLevelResponse = started;
  global.RelationGameLevelandStageId = 1;
  global.LevelResultToDisplay = false;
  global.CoursetWiseResultDisplay = false;
  global.ExamResultBackScene = screens::QudratStages;

  client.start(screens::ExamResult);
  ASSERT_TRUE(onScreen(screens::ExamResult));
  ASSERT_TRUE(framesUntil([&] { return item("btnRecommendations")->isVisible(); }, 10));
  framesUntil([] { return false; }, 2);
  ASSERT_TRUE(click("btnRecommendations"));
  ASSERT_TRUE(onScreen(screens::ExamRecommendations));
  // The screen is current before its list is filled, so the test waits for the first child. The
  // count is compared only after a further 1.2 seconds of frames.
  ASSERT_TRUE(
      framesUntil([&] { return !item("RecommendationContentPanel")->childItems().isEmpty(); }, 10));
  framesUntil([] { return false; }, 1.2);
  const auto lines = item("RecommendationContentPanel")->childItems();
  ASSERT_EQ(static_cast<std::size_t>(lines.size()),
            global.RecommendationResponse->RecommendationList->size());
  QAccessible::setActive(true);
  // rfind with position 0 can match only at the very start, so this is a "starts with" test; the
  // text after the prefix depends on the recommendation. The full name is printed on failure.
  EXPECT_EQ(spoken(lines[0]).rfind("الهدف: ", 0), 0u) << spoken(lines[0]);
  picture("ExamRecommendations");

  ASSERT_TRUE(clickAt(desktop, lines[0]));
  ASSERT_TRUE(onScreen(screens::RecommendationDetail));
  framesUntil([] { return false; }, 1.2);
  // A reference into the global selection which the click has just made, not a copy. It is read
  // again for the captions further down, so the selection must stay in place while the video
  // screen is open.
  const auto& chosen = *global.SelectedRecommendation;
  const auto chips = item("Attempted_QuestionsContentPanel")->childItems();
  ASSERT_EQ(chips.size(), static_cast<qsizetype>(chosen.nAssessmentItemList->size()));
  // Each chip names its question as the exam numbered it.
  for (qsizetype i = 0; i < chips.size(); ++i) {
    const auto& question = (*chosen.nAssessmentItemList)[static_cast<std::size_t>(i)];
    // Numbers count from 1, so a question that was never given its number, and still holds 0, is
    // caught here before the chip's text is compared.
    EXPECT_GT(question.QuestionNo, 0);
    EXPECT_EQ(chips[i]->property("text").toString().toStdString(),
              platform::indicDigits(std::to_string(question.QuestionNo)));
  }
  picture("RecommendationDetail");

  // Tab reaches the objective's video button; Enter presses it.
  QQuickItem* videoButton = item("btnObjectiveVideo");
  // Key focus needs an active window. Without this wait the Tab presses could go by while no item
  // can take the focus, and the loop below would use up its tries.
  desktop.window().requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&desktop.window()));
  // Stops as soon as the button has the focus. The bound of 30 keeps an unreachable button from
  // looping forever; the assertion after the loop then reports it.
  for (int i = 0; i < 30 && !videoButton->hasActiveFocus(); ++i)
    QTest::keyClick(&desktop.window(), Qt::Key_Tab);
  ASSERT_TRUE(videoButton->hasActiveFocus());
  QTest::keyClick(&desktop.window(), Qt::Key_Return);
  ASSERT_TRUE(onScreen(screens::PlayRecommendationVideo));
  // Has to be checked before the wait for playback, because the spinner is expected to be gone
  // once the video plays.
  EXPECT_TRUE(item("VideoPreparingAnimation")->isVisible()) << "the spinner while it loads";

  // The reference server makes the lesson on its first request.
  ASSERT_TRUE(realUntil(
      [&] { return global.videoPlayer != nullptr && global.videoPlayer->isPlaying(); }, 60000))
      << [&] {
           std::string all;
           for (const auto& e : log.entries()) all += e.text + "\n";
           return all;
         }();
  // A borrowed pointer. Leaving the screen sets the global one back to null, as checked at the
  // end, so nothing may use this copy after the Escape key.
  auto* player = global.videoPlayer;
  const std::int64_t count = player->frameCount();
  ASSERT_GT(count, 100);
  EXPECT_FALSE(item("VideoPreparingAnimation")->isVisible());
  ASSERT_TRUE(realUntil([&] { return player->frame() > 10; }));
  // The server's captions for the lesson, over the picture.
  ASSERT_TRUE(realUntil([&] { return item("Captions")->isVisible(); }));
  EXPECT_EQ(item("Captions")->property("text").toString().toStdString(), chosen.TitleSLang);
  picture("PlayRecommendationVideo");

  // A click in the middle of the bar seeks there and spins until the frame
  // is drawn.
  ASSERT_TRUE(clickAt(desktop, item("ProgressBar")));
  // The target is half the length, give or take 3 %: with 3000 frames, 1410 to 1590 passes. The
  // margin leaves room for the pixel the click lands on and for frames played since.
  EXPECT_NEAR(static_cast<double>(player->frame()), count / 2.0, count * 0.03);
  ASSERT_TRUE(realUntil([&] { return !global.PlayLoadingAnimation; }));
  // The lower bound is waited for, as the bar may follow the seek a little later; the upper bound
  // is then checked once, so a bar that ran past the middle fails.
  ASSERT_TRUE(
      realUntil([&] { return item("Progress")->property("fillAmount").toDouble() > 0.45; }));
  EXPECT_LT(item("Progress")->property("fillAmount").toDouble(), 0.6);
  picture("PlayRecommendationVideo-Middle");

  // Space pauses; the arrow key then steps back on the paused picture, with
  // no message; Space again, and the arrow steps forward while playing.
  QTest::keyClick(&desktop.window(), Qt::Key_Space);
  realUntil([] { return false; }, 200);
  EXPECT_FALSE(player->isPlaying());
  // Taken only after the pause has been confirmed, so that the step back is measured from a frame
  // that no longer moves.
  const std::int64_t paused = player->frame();
  QTest::keyClick(&desktop.window(), Qt::Key_Left);
  // The step must go back at least 140 frames, but not below the first: from frame 1500 it has to
  // reach 1360 or less, from frame 90 it has to reach 0.
  ASSERT_TRUE(
      realUntil([&] { return player->frame() <= std::max<std::int64_t>(0, paused - 140); }));
  realUntil([] { return false; }, 100);
  picture("PlayRecommendationVideo-PausedStep");
  EXPECT_FALSE(item("MessageDialoge")->isVisible());
  EXPECT_FALSE(player->isPlaying());
  QTest::keyClick(&desktop.window(), Qt::Key_Space);
  ASSERT_TRUE(realUntil([&] { return player->isPlaying(); }));
  // Here the video is running, so the position is read just before the key. Playback only adds to
  // the step, which is why a lower bound is enough below.
  const std::int64_t before = player->frame();
  QTest::keyClick(&desktop.window(), Qt::Key_Right);
  ASSERT_TRUE(realUntil([&] { return player->isPlaying(); }));
  // At least 190 frames on, capped at the last one: from 1500 of 3000 that is 1690, but from 1500
  // of 1600 it is 1599.
  EXPECT_GE(player->frame(), std::min(before + 190, count - 1));

  QTest::keyClick(&desktop.window(), Qt::Key_Escape);
  ASSERT_TRUE(onScreen(screens::RecommendationDetail));
  EXPECT_EQ(global.videoPlayer, nullptr);
}

// A wrong access code (403), an unknown lesson (404) and a file that is no
// video: the screen says the video cannot play, stops the spinner and keeps
// its play button for another try.
TEST_F(LearningFlow, AVideoThatCannotPlaySaysSo) {
  StubServer stub;
  // The reply succeeds and even claims to be video/mp4, so this case can fail only on the content
  // itself, unlike the two that the reference server refuses.
  stub.on("GET", "/ContentAuthorization/UpLoadFile/notes.mp4",
          StubServer::Reply{.body = "these are no video frames", .contentType = "video/mp4"});
  struct Case {
    std::string base, code, path;
  };
  const std::string lessons = server.baseUrl() + "ContentAuthorization/UpLoadFile/";
  // The list is built once, before the first turn, and each Case holds its own strings. The second
  // and third cases therefore keep the real access code although the first turn overwrites the
  // global one with 00000.
  for (const Case& c :
       {Case{lessons, "00000", "/ContentAuthorization/UpLoadFile/objective-701.mp4"},
        Case{lessons, global.ContentAccessCode, "/ContentAuthorization/UpLoadFile/none.mp4"},
        Case{stub.baseUrl() + "ContentAuthorization/UpLoadFile/", global.ContentAccessCode,
             "/ContentAuthorization/UpLoadFile/notes.mp4"}}) {
    SCOPED_TRACE(c.path);
    global.VideoServerPath = c.base;
    global.ContentAccessCode = c.code;
    global.RecommendedVideoToPlay = c.path;
    client.start(screens::PlayRecommendationVideo);
    ASSERT_TRUE(onScreen(screens::PlayRecommendationVideo));
    ASSERT_TRUE(realUntil([&] { return item("MessageDialoge")->isVisible(); }, 30000));
    EXPECT_FALSE(item("VideoPreparingAnimation")->isVisible());
    EXPECT_TRUE(item("PlayButton")->isVisible());
    EXPECT_EQ(desktop.screens().find("txtUserMessage")->text().find("تعذر تشغيل الفيديو"), 0u);
    picture("PlayRecommendationVideo-CannotPlay");
    // Goes through the whole log so far, so a code that any step of this case wrote out with its
    // parameter name fails the test.
    for (const auto& e : log.entries())
      EXPECT_EQ(e.text.find("accesscode=" + c.code), std::string::npos) << e.text;
    // Leaves the video screen between cases. Otherwise the next onScreen could be satisfied by the
    // screen still open from the case before.
    client.start(screens::ZaviroExams);
    ASSERT_TRUE(onScreen(screens::ZaviroExams));
  }
}

TEST_F(LearningFlow, QuestionOfTheDayAnsweredOnItsPageAndShownAgain) {
  // The login record has a module id of its own beside the global one set in the constructor, and
  // this test fills in both.
  global.signedInLogin()->CatExamModuleId = ExamTaker::module;
  const std::int64_t profile = global.signedInLogin()->UserProfileId;
  // The view does not exist until the page is opened, so a null item counts as not loaded yet and
  // the wait simply goes on.
  auto pageLoaded = [&] {
    QQuickItem* view = desktop.webView().item();
    return view != nullptr && view->property("loadProgress").toInt() == 100;
  };
  // Asks the device's database through a fresh manager on the same platform and globals, so it
  // sees what was really saved for this profile and not what the page shows.
  auto stored = [&] {
    return db::DatabaseManager(platform, global).getQuestionOfTheDayAttempt(profile).has_value();
  };

  client.start(screens::ZaviroExams);
  ASSERT_TRUE(onScreen(screens::ZaviroExams));
  ASSERT_TRUE(click("btnQueastionOfTheDay"));
  ASSERT_TRUE(onScreen(screens::QuestionOfTheDay));
  ASSERT_TRUE(realUntil(pageLoaded));
  // Once the page covers the screen its wait card leaves the reader's tree.
  ASSERT_TRUE(realUntil([&] { return desktop.screens().pageShown(); }));
  QQuickItem* waiting =
      desktop.screens().currentRoot()->findChild<QQuickItem*>("QuestionOfTheDayWaiting");
  ASSERT_NE(waiting, nullptr);
  EXPECT_FALSE(waiting->isVisible());
  realUntil([] { return false; }, 1500);
  picture("QuestionOfTheDay");

  // A person's clicks on the page: the second option, then the submit button.
  const char* answer =
      "(function(){var o=document.querySelectorAll('#optionList input');"
      "if(o.length>1&&!document.getElementById('question').hidden){o[1].click();"
      "document.getElementById('submitButton').click();}})()";
  // The script does nothing while the question is hidden or has fewer than two options, so it can
  // be sent again on every turn until the page is ready. The 20 short frames let the client act on
  // the submit, and the stored attempt ends the loop.
  ASSERT_TRUE(processUntil([&] {
    desktop.webView().runScript(answer);
    for (int i = 0; i < 20; ++i) frames.frame(1000);
    return stored();
  }));
  realUntil([] { return false; }, 800);
  picture("QuestionOfTheDay-Saved");
  desktop.webView().runScript("document.getElementById('continueButton').click()");
  ASSERT_TRUE(onScreen(screens::ZaviroExams));
  // The page's own button has to close the web view as well as change the screen; the second visit
  // below then opens a new one.
  EXPECT_FALSE(desktop.webView().isOpen());

  // Again the same day: the stored answer, read-only, from the device.
  ASSERT_TRUE(click("btnQueastionOfTheDay"));
  ASSERT_TRUE(onScreen(screens::QuestionOfTheDay));
  ASSERT_TRUE(realUntil(pageLoaded));
  realUntil([] { return false; }, 1500);
  picture("QuestionOfTheDay-ViewOnly");
  QTest::keyClick(&desktop.window(), Qt::Key_Escape);
  ASSERT_TRUE(onScreen(screens::ZaviroExams));
}

}  // namespace
}  // namespace zaviro::testsupport
