// The result screens in the real window with real data: exams taken on the
// reference server over HTTP, then the client's screens against it, clicked
// and keyed the way a person does, with a picture of every screen.
#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>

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
#include "results/ResultFigures.h"
#include "support/ExamTaker.h"
#include "support/ReferenceServer.h"
#include "support/StubServer.h"
#include "support/TempFolder.h"
#include "wire/JsonMapper.h"

namespace zaviro::testsupport {
namespace {

namespace screens = core::screens;
using results::ResultFigures;

// Neither 1 nor 902, so finishedFromExam treats it as a level and not as a stage, with the level's
// result and back screen.
constexpr std::int64_t kAlgebraLevel = 1031;

// The index counts from 0, so questions 3, 6, 9 and so on get 0 and the others their first option.
// With ten questions three are skipped. The check on the third answer button relies on this
// pattern.
std::int64_t someSkipped(std::size_t i, const wire::ExamAssessmentItemResponse& item) {
  return i % 3 == 2 ? 0 : ExamTaker::firstOption(item);
}

// Tests take exams through the taker over HTTP, put the outcome into the global data and then open
// the client on a result screen. Figures fetched from the server by the taker serve as the
// expected values for what the screens show.
class ResultsFlow : public WithReferenceServer, public FlowFixture {
 protected:
  ResultsFlow() {
    global.WebApiServerURL = server.baseUrl();
    global.LoggedInUserDetail =
        taker.signIn(server.options().demoEmail, server.options().demoPassword);
    global.CatExamModuleId = ExamTaker::module;
    global.localizedKeyValues = shippedLabels();  // as the loading screen leaves them
  }

  // Runs frames for the full time given, in seconds of the game's virtual clock, because the
  // condition never holds. It is not a wait in real time.
  void frames_for(double seconds) {
    framesUntil([] { return false; }, seconds);
  }
  // The screen is current and has been drawn once, so its items stand where
  // a click finds them. A screen is made from its file in real time (the
  // first time, compiled): frames of a millisecond meanwhile, so that the
  // virtual clock does not run far ahead of it.
  bool onScreen(const std::string& name) {
    // The frame is run inside the condition, so each look at the current screen also moves the
    // client on by one millisecond. Real time bounds the wait, not the virtual clock.
    const bool shown = processUntil(
        [&] {
          frames.frame(1000);
          return desktop.screens().currentScreen() == name;
        },
        20000);
    if (!shown) {
      auto* dialog = desktop.screens().find("MessageDialoge");
      ADD_FAILURE() << "on " << desktop.screens().currentScreen() << ", not " << name
                    << (dialog != nullptr && dialog->visible()
                            ? ", saying " + text("txtUserMessage")
                            : std::string());
      return false;
    }
    // The count is taken before the redraw request, so only a newly drawn frame satisfies the last
    // wait. If none comes, the method returns false and the caller's assertion fails.
    const int before = drawn;
    desktop.window().update();
    return processUntil([&] { return drawn > before; });
  }
  bool clickItem(QQuickItem* target) { return clickAt(desktop, target); }
  bool click(const std::string& name) { return clickItem(item(name)); }
  // The attempt lines the history's list has made, in row order.
  std::vector<QQuickItem*> attemptLines() {
    std::vector<QQuickItem*> found;
    QQuickItem* list = item("AllAttemptContentPanel");
    // The rows are children of the view's inner content item, not of the view itself. While either
    // is missing the result is empty, so callers can poll this method before the list is made.
    auto* content = list != nullptr ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    if (content == nullptr) return found;
    // Those wholly in sight (the view also keeps a few beyond its edges).
    for (QQuickItem* child : content->childItems()) {
      if (!child->objectName().startsWith("AllAttempts_PreFeb_Controller#") || !child->isVisible())
        continue;
      const QPointF top = child->mapToItem(list, QPointF(0, 0));
      if (top.y() >= -0.5 && top.y() + child->height() <= list->height() + 0.5)
        found.push_back(child);
    }
    // The order of child items does not follow the rows, all the more when the view reuses them
    // after scrolling. Sorting by position makes the first entry the topmost line, which the
    // callers rely on.
    std::sort(found.begin(), found.end(),
              [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    return found;
  }
  void picture(const std::string& name) {
    frames_for(0.2);
    EXPECT_TRUE(desktop.saveScreenshot(screenshotFolder() / ("Results-" + name + ".png")));
  }
  // What the screen reader hears of an item.
  static std::string spoken(QQuickItem* target) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(target);
    return a != nullptr ? a->text(QAccessible::Name).toStdString() : "";
  }
  // Formats the server's counts with the client's own ResultFigures, so a comparison with the
  // screen checks the numbers and where they are shown, not the wording of the percentage.
  static std::string percent(const wire::ExamResultResponse& r) {
    return ResultFigures::percentText(
        ResultFigures::fraction(r.CorrectQuestions, r.TotalQuestions));
  }

  // Leaves the global data and the device's database as the tests need them before a result screen
  // is opened. The response must carry its level data, since that is dereferenced without a check.
  void finishedFromExam(const wire::UnlockLevelResponse& started, std::int64_t level) {
    core::GlobalData& g = global;
    g.FromConduction = true;
    g.CoursetWiseResultDisplay = false;
    g.RelationGameLevelandStageId = level;
    g.ExamAttemptId = started.ExamAttemptId;
    g.UnlockLevelResponse = started;
    // A reference into the global copy of the response. The changes below reach the client's data,
    // while the caller's own response stays as the server sent it.
    auto& record = *g.UnlockLevelResponse->RelationGameLevelandStageData;
    record.Id = level;
    record.LevelStatus = wire::Enumerations::LevelStatus::INPROGRESS;
    record.HighestScorer = "N/A";
    // The update is given no record, only the globals the manager was built with, so it has to
    // come after the record's fields are set.
    db::DatabaseManager(platform, g).UpdateRelationGameLevelandStageAttributes();
    // Level 1 gives a stage: no level result, and back leads to the stages. Level 1031 gives the
    // opposite flag, and back leads to the subject's levels.
    const bool stage = level == 1 || level == 902;
    g.HideBackButtonFromResultPage = false;
    g.LevelResultToDisplay = !stage;
    g.ExamResultBackScene = stage ? screens::QudratStages : screens::QudratSubjectLevels;
  }

  ExamTaker taker{server.baseUrl()};
};

// Follows one taken stage down to a single question and back up again on the way, once with Escape
// and once with the back button. Both ways of going back must land on the screen that opened the
// current one.
TEST_F(ResultsFlow, StartStageFromTheResultToTheReviewOfAQuestion) {
  const auto started = taker.takeLevel(1, someSkipped);
  // Asked of the server directly, apart from the client, so the screen is measured against a
  // figure it had no part in.
  const auto expected = taker.result(started.ExamAttemptId);
  finishedFromExam(started, 1);

  client.start(screens::ExamResult);
  ASSERT_TRUE(framesUntil([&] { return text("ExamPercentage") == percent(expected); }, 10));
  frames_for(4);  // the ring fills
  const double fraction =
      ResultFigures::fraction(expected.CorrectQuestions, expected.TotalQuestions);
  // The ring ends its movement close to the fraction, not exactly on it. For a fraction of 0.7,
  // anything from 0.694 to 0.706 passes.
  EXPECT_NEAR(item("FillCircle")->property("fillAmount").toDouble(), fraction, 0.006);
  QAccessible::setActive(true);
  EXPECT_EQ(spoken(item("FillCircle")), percent(expected));
  picture("ExamResult");

  // Tab reaches the buttons; Enter presses the focused one.
  QQuickItem* details = item("btnDetails");
  ASSERT_NE(details, nullptr);
  desktop.window().requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&desktop.window()));
  // Twelve presses at most. The loop ends early when the button gets the focus, and the assertion
  // after it tells a button that Tab cannot reach.
  for (int i = 0; i < 12 && !details->hasActiveFocus(); ++i)
    QTest::keyClick(&desktop.window(), Qt::Key_Tab);
  ASSERT_TRUE(details->hasActiveFocus());
  QTest::keyClick(&desktop.window(), Qt::Key_Return);
  // The lambda runs only if the assertion fails; it then adds the client's log and the current
  // screen to the message.
  ASSERT_TRUE(onScreen(screens::ExamResultSubjectWise)) << [&] {
    std::string all;
    for (const auto& e : log.entries()) all += e.text + "\n";
    return all + desktop.screens().currentScreen();
  }();
  picture("ExamResultSubjectWise-Quantitative");
  ASSERT_TRUE(click("btnLinguisticTab"));
  frames_for(0.1);
  EXPECT_TRUE(item("LinguisticsResultSection")->isVisible());
  EXPECT_FALSE(item("QuantitativeResultSection")->isVisible());
  picture("ExamResultSubjectWise-Linguistic");
  ASSERT_TRUE(click("btnQuantitativeTab"));
  frames_for(0.1);
  // Only the beginning of the name is fixed here, the subject followed by the Arabic comma; the
  // figures after it vary with the exam.
  EXPECT_EQ(spoken(item("Algebra_SubjectDetail")).rfind("جبر، ", 0), 0u)
      << spoken(item("Algebra_SubjectDetail"));

  ASSERT_TRUE(click("Algebra_SubjectDetail"));
  ASSERT_TRUE(onScreen(screens::ExamResultWithOutDetailButton));
  picture("ExamResultWithOutDetailButton");
  QTest::keyClick(&desktop.window(), Qt::Key_Escape);
  ASSERT_TRUE(onScreen(screens::ExamResultSubjectWise));
  ASSERT_TRUE(click("btnBackButton"));
  ASSERT_TRUE(onScreen(screens::ExamResult));
  ASSERT_TRUE(framesUntil([&] { return text("ExamPercentage") == percent(expected); }, 10));

  ASSERT_TRUE(click("btnAnswers"));
  ASSERT_TRUE(onScreen(screens::ExamResultAnswers));
  ASSERT_TRUE(framesUntil([&] { return item("ButtonsParentPanel")->isVisible(); }, 10));
  const auto buttons = item("ButtonsContentPanel")->childItems();
  // One button for each question of the exam, the skipped ones included, which is why the index
  // below can stand for the question's place.
  ASSERT_EQ(buttons.size(), expected.TotalQuestions);
  picture("ExamResultAnswers");
  EXPECT_EQ(spoken(buttons[2]), "السؤال ٣، متروكة");  // every third was skipped

  ASSERT_TRUE(clickItem(buttons[0]));
  ASSERT_TRUE(onScreen(screens::Attempted_Queastion_Detail));
  ASSERT_TRUE(framesUntil([&] { return desktop.webView().isOpen(); }, 10));
  // Real Chromium draws the page: give it real time, frames on the virtual clock.
  ASSERT_TRUE(processUntil(
      [&] {
        // Each look at the page also runs a frame, so the client keeps working while the browser
        // loads in real time. The view may still be null at first, which counts as not ready.
        frames.frame();
        QQuickItem* view = desktop.webView().item();
        return view != nullptr && view->property("loadProgress").toInt() == 100;
      },
      20000));
  processUntil([] { return false; }, 1500);
  picture("Attempted_Queastion_Detail");
}

// A server that explains its answers: the review page shows the explanation
// under the options, in the real page.
TEST_F(ResultsFlow, TheReviewShowsTheExplanationUnderTheOptions) {
  // This local hides the fixture's item() for the whole test, so screen items cannot be looked up
  // by name here. The checks go through the web page and the log instead.
  wire::ExamAssessmentItemResponse item;
  item.nAssessmentItemId = 100012;
  item.Status = 1;
  item.Reason = 2;
  item.nAssessmentItemStem =
      wire::nAssessmentItemStem{100012, "<div dir=\"rtl\"><b>مفتاح : فتح</b></div>"};
  item.nAssessmentQuestion = wire::nAssessmentQuestion{
      100012,
      "<div dir=\"rtl\">اختر الزوج الذي تماثل العلاقة بين طرفيه العلاقة بين طرفي الزوج "
      "المعطى:</div>"};
  // Only option 1000122 has its last field true, while the reply recorded below is 1000121. The
  // page thus gets a chosen option that differs from the marked one, which is the case the
  // explanation talks about.
  item.nAssessmentItemOption =
      std::vector<wire::nAssessmentItemOption>{{1000121, "باب : غرفة", 1, false},
                                               {1000122, "مطرقة : طرق", 2, true},
                                               {1000123, "قفل : حديد", 3, false},
                                               {1000124, "نافذة : هواء", 4, false}};
  item.QuestionSummary = wire::QuestionSummary{};
  item.QuestionSummary->nAssessmentItemId = 100012;
  item.QuestionSummary->ReplyOptionId = 1000121;
  item.QuestionSummary->CourseTitleSLang = "التناظر اللفظي";
  item.RtfExplanation =
      "<div dir=\"rtl\">المفتاح أداة يُفتح بها، فالعلاقة علاقة أداة بعملها، وكذلك المطرقة أداة "
      "يُطرق بها. أما «باب : غرفة» فعلاقة جزء بكل، وهي أقرب الخيارات إلى الخطأ لأن المفتاح "
      "والباب يجتمعان في الذهن.</div>";
  StubServer stub;
  stub.on("POST", "/Game/GQSD/{QSDR}", {200, wire::toJson(item)});
  // Replaces the address the constructor set, before the client starts, so that the question is
  // fetched from the stub with its explanation.
  global.WebApiServerURL = stub.baseUrl();
  global.ExamAttemptId = 5001;
  // No exam is taken here, so the summary that the review screen works from is made by hand. Its
  // question, the global id to display and the stub's reply all have to carry the same id, 100012.
  wire::ExamResultResponse summary;
  summary.Status = 1;
  summary.Reason = 2;
  wire::ExamQuestion q;
  q.nAssessmentItemId = 100012;
  q.ReplyOptionId = 1000121;
  summary.QuestionsSummary = std::vector<wire::ExamQuestion>{q};
  global.ExamResultSummaryResponse = summary;
  global.FromMainSummary = true;
  global.AssessmentItemIdToDisplay = 100012;

  client.start(screens::Attempted_Queastion_Detail);
  ASSERT_TRUE(onScreen(screens::Attempted_Queastion_Detail));
  ASSERT_TRUE(framesUntil([&] { return desktop.webView().isOpen(); }, 10));
  // The script reports through the page's console, which this test reads back from the client's
  // log. A shown explanation of 200 characters gives "explanation shown:true:200"; a hidden one
  // says false and does not end the wait.
  const std::string probe =
      "console.log('explanation shown:' + !document.getElementById('explanation').hidden + ':' + "
      "document.getElementById('explanationText').textContent.length)";
  // The probe is sent anew on every turn, because one that runs before the page has its elements
  // fails without a line in the log. The first line with "true" ends the loop.
  ASSERT_TRUE(processUntil(
      [&] {
        frames.frame();
        if (desktop.webView().isOpen()) desktop.webView().runScript(probe);
        for (const auto& e : log.entries())
          if (e.text.find("explanation shown:true:") != std::string::npos) return true;
        return false;
      },
      20000));
  // Scrolled as a reader would, to the end of the explanation.
  desktop.webView().runScript(
      "document.getElementById('explanation').scrollIntoView({block: 'end'})");
  processUntil([] { return false; }, 1500);
  picture("Attempted_Queastion_Detail-explanation");
}

TEST_F(ResultsFlow, ALevelTakenThreeTimesWithItsHistoryChart) {
  taker.takeLevel(1, someSkipped);
  // The first attempt at the level leaves every question unanswered, so its result is zero. The
  // end of the test opens this attempt from the history and expects exactly that percentage.
  taker.takeLevel(kAlgebraLevel, [](std::size_t, const auto&) { return std::int64_t{0}; });
  taker.takeLevel(kAlgebraLevel, someSkipped);
  const auto third = taker.takeLevel(
      kAlgebraLevel, [](std::size_t, const auto& item) { return ExamTaker::firstOption(item); });
  const auto expected = taker.result(third.ExamAttemptId);
  finishedFromExam(third, kAlgebraLevel);

  client.start(screens::ExamResultLevel);
  ASSERT_TRUE(framesUntil([&] { return text("ExamPercentage") == percent(expected); }, 10));
  frames_for(4);
  picture("ExamResultLevel");
  // Waits until the earlier attempt has been looked up for this very exam, since the details
  // opened next are expected to show a change against it.
  ASSERT_TRUE(
      framesUntil([&] { return global.PreviousAttemptResultFor == third.ExamAttemptId; }, 10));
  ASSERT_TRUE(click("btnDetails"));
  ASSERT_TRUE(onScreen(screens::ExamResultSubjectWise));
  EXPECT_TRUE(item("Algebra_Change")->isVisible());
  picture("ExamResultSubjectWise-Change");

  ASSERT_TRUE(click("btnBackButton"));
  ASSERT_TRUE(onScreen(screens::ExamResult));
  ASSERT_TRUE(framesUntil([&] { return text("ExamPercentage") == percent(expected); }, 10));
  ASSERT_TRUE(click("btnAllAttempts"));
  ASSERT_TRUE(onScreen(screens::AllAttempts));
  ASSERT_TRUE(framesUntil([&] { return item("ExamHeading")->isVisible(); }, 10));
  frames_for(1.5);
  const auto lines = attemptLines();
  // Three, although four exams were taken: the start stage at the top belongs to another level and
  // must not appear in this history.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]->objectName(), "AllAttempts_PreFeb_Controller#1");
  // The points are one string with commas between them, so two commas mean three points, one for
  // each attempt.
  EXPECT_EQ(item("AttemptsChart")->property("points").toString().count(','), 2);
  EXPECT_TRUE(item("AttemptsChart")->isVisible());
  picture("AllAttempts");

  // Tab reaches every line, and each line's focus ring shows whole inside the
  // list's clip.
  QQuickItem* clipArea = item("AllAttemptParentPanel");
  // Put into scene coordinates, as each ring is below, because the two lie in different parents
  // and could not be compared otherwise.
  const QRectF inSight =
      clipArea->mapRectToScene(QRectF(0, 0, clipArea->width(), clipArea->height()));
  // The focus is not reset between lines, so each search goes on from the line reached before. Up
  // to 20 presses are allowed for each.
  for (QQuickItem* line : lines) {
    for (int tabs = 0; tabs < 20 && desktop.window().activeFocusItem() != line; ++tabs)
      QTest::keyClick(&desktop.window(), Qt::Key_Tab);
    ASSERT_EQ(desktop.window().activeFocusItem(), line)
        << "Tab never reaches " << line->objectName().toStdString();
    QQuickItem* ring = nullptr;
    // The ring is known only by being a visible child with a z of 10 or more. A change to that z
    // in the line's design would make this search come back empty.
    for (QQuickItem* part : line->childItems())
      if (part->isVisible() && part->z() >= 10) ring = part;
    ASSERT_NE(ring, nullptr) << "no focus ring shows on " << line->objectName().toStdString();
    const QRectF box = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    EXPECT_TRUE(inSight.contains(box))
        << line->objectName().toStdString() << "'s ring is cut off by the list's edge";
  }
  picture("AllAttempts-Focus");

  // The first attempt opens its own result, without a back button.
  ASSERT_TRUE(clickItem(lines[0]));
  ASSERT_TRUE(onScreen(screens::ExamResultLevel));
  // finishedFromExam set this to false, so it must have been changed on the way from the history
  // to the attempt's result.
  EXPECT_EQ(global.HideBackButtonFromResultPage, true);
  ASSERT_TRUE(framesUntil([&] { return text("ExamPercentage") == "٠ %"; }, 10));  // all skipped
  EXPECT_FALSE(item("btnBackButton")->isVisible());
}

TEST_F(ResultsFlow, TenThousandAttemptsDrawAndScroll) {
  wire::AllExamAttemptsResponse history;
  history.Status = 1;
  history.Reason = 2;
  // The list is optional and starts out absent; it has to be created empty before attempts can be
  // added.
  history.AttemptList.emplace();
  for (int i = 0; i < 10000; ++i) {
    wire::AttemptList a;
    // The ids follow the rows: row 1 has 70000 and row n has 70000 + n - 1. The tap at the end of
    // the test is checked by this rule.
    a.ExamAttemptId = 70000 + i;
    a.TitleSLang = "جبر - المستوى ١";
    a.AttemptDateString = "24/12/2026";
    a.TotalQuestions = 10;
    // Runs through 0, 7, 3, 10 and so on, and stays within 0 to 10, so no attempt has more correct
    // answers than its ten questions.
    a.CorrectQuestions = (i * 7) % 11;
    history.AttemptList->push_back(a);
  }
  StubServer stub;
  stub.on("POST", "/Game/GAA/{GAAR}", {200, wire::toJson(history)});
  global.WebApiServerURL = stub.baseUrl();
  global.RelationGameLevelandStageId = kAlgebraLevel;
  global.LevelResultToDisplay = true;

  client.start(screens::AllAttempts);
  ASSERT_TRUE(onScreen(screens::AllAttempts));
  ASSERT_TRUE(framesUntil([&] { return item("ExamHeading")->isVisible(); }, 20));
  // Qt lays the ten thousand lines out in real time, which on a loaded
  // machine outlasts any number of the game's seconds: wait for the scroll
  // bar that layout shows (real time, bounded), then for the game's buttons.
  ASSERT_TRUE(processUntil([&] { return item("Scrollbar")->isVisible(); }, 60000))
      << "the list was not laid out";
  ASSERT_TRUE(framesUntil([&] { return item("ScrollMoveDown")->isVisible(); }, 5));
  // Every attempt is a row; lines exist only for the rows in sight.
  QQuickItem* view = item("AllAttemptContentPanel");
  // The view's count covers the whole history, whereas attemptLines() sees only the items made for
  // it. Together the two checks show that the rows are all there but not all built.
  EXPECT_EQ(view->property("count").toInt(), 10000);
  EXPECT_LT(attemptLines().size(), 30u);
  EXPECT_EQ(attemptLines().front()->objectName(), "AllAttempts_PreFeb_Controller#1");
  QQuickItem* list = item("AllAttemptParentPanel");
  // Measures the scroll from the true top. A list view may move its origin while it estimates row
  // heights, and with a top margin it rests above the origin: origin 0, margin 12 and contentY -12
  // give 0.
  auto offset = [view] {
    return view->property("contentY").toDouble() - view->property("originY").toDouble() +
           view->property("topMargin").toDouble();
  };
  EXPECT_DOUBLE_EQ(offset(), 0);  // at the top
  ASSERT_TRUE(click("ScrollMoveDown"));
  frames_for(0.1);
  // The range is what can be scrolled, the content less the visible height. With 800600 of content
  // in 600 of height it is 800000, and one press of the button must move the list to 320000.
  const double range = list->property("contentHeight").toDouble() - list->height();
  EXPECT_NEAR(offset(), 0.4 * range, 1.0);
  // The lines in sight now are those about 40 % down, made from reused items
  // once the view has laid them out (real time, bounded).
  auto firstInSight = [&] {
    // Gives 0 while no line is in sight, a value no row has. Neither of the waits below, for a row
    // beyond 1 or for row 1 itself, can then end too early.
    const auto lines = attemptLines();
    return lines.empty() ? 0 : lines.front()->objectName().section('#', 1).toInt();
  };
  ASSERT_TRUE(processUntil([&] { return firstInSight() > 1; }, 10000));
  const auto shown = attemptLines();
  ASSERT_FALSE(shown.empty());
  EXPECT_LT(shown.size(), 30u);
  const int firstShown = shown.front()->objectName().section('#', 1).toInt();
  // Scrolling 40 % into 10000 rows should put row 4000 or so on top; 20 rows either way are
  // accepted.
  EXPECT_NEAR(firstShown, 4000, 20);
  std::string number = std::to_string(firstShown);
  std::string arabic;
  // Arabic-Indic digits are two bytes in UTF-8, D9 followed by A0 for zero up to A9 for nine. A 4
  // therefore becomes D9 A4, and 4001 becomes eight bytes.
  for (char c : number) arabic += std::string("\xD9") + static_cast<char>('\xA0' + (c - '0'));
  EXPECT_EQ(shown.front()->property("examAttemptTitle").toString().toStdString(),
            "المحاولة " + arabic);
  picture("AllAttempts-10000");
  ASSERT_TRUE(click("ScrollMoveUp"));
  frames_for(0.1);
  EXPECT_NEAR(offset(), 0, 1.0);
  // The offset can be right before the lines have been placed again, so the return of row 1 is
  // waited for separately, in real time.
  ASSERT_TRUE(processUntil([&] { return firstInSight() == 1; }, 10000));
  // A tap on a line far down the list opens that attempt.
  ASSERT_TRUE(click("ScrollMoveDown"));
  frames_for(0.1);
  ASSERT_TRUE(processUntil([&] { return firstInSight() > 1; }, 10000));
  // Collected anew after the second scroll, because the view reuses its items and those gathered
  // earlier may now stand for other rows.
  const auto again = attemptLines();
  ASSERT_GT(again.size(), 2u);
  // Takes the second line in sight, which lies clear of the top edge. Its row is read before the
  // click, as the screen with the line is left afterwards.
  const int tapped = again[1]->objectName().section('#', 1).toInt();
  ASSERT_TRUE(clickItem(again[1]));
  ASSERT_TRUE(onScreen(screens::ExamResultLevel));
  // Row numbers start at 1 but the ids at 70000, hence the minus one: a tap on row 4001 must open
  // attempt 74000.
  EXPECT_EQ(global.ExamAttemptId, 70000 + tapped - 1);
}

}  // namespace
}  // namespace zaviro::testsupport
