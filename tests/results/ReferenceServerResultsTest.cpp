// Results as a student meets them: exams taken on the reference server over
// HTTP, then the client's result screens against that server.
#include <boost/json.hpp>

#include "ResultsFixture.h"
#include "database/DatabaseManager.h"
#include "platform/TextShaper.h"
#include "results/ExamResultSubjectDetail_Controller.h"
#include "results/ResultFigures.h"
#include "results/Result_Summary_Controller.h"
#include "support/ExamTaker.h"
#include "support/ReferenceServer.h"

namespace zaviro::results::test {
using testsupport::ExamTaker;

namespace {

constexpr std::int64_t kAlgebraLevel = 1031;  // the first level of the algebra stage

// Runs the client against a server that really marks exams. The taker sits an exam over HTTP,
// finishedFromExam() fills the session as if the exam screen had done it, and the result screens
// then fetch their figures from the same server. Expected values come from the taker's own
// requests, so the client's figures are checked against the server and not against themselves.
class ReferenceServerResults : public ::testing::Test {
 protected:
  // The user signed in here is the one the taker sits exams as, so the client asks for results
  // under the same profile that earned them.
  ReferenceServerResults() {
    app.global.WebApiServerURL = server.baseUrl();
    app.global.LoggedInUserDetail =
        taker.signIn(server.options().demoEmail, server.options().demoPassword);
    app.global.CatExamModuleId = ExamTaker::module;
  }

  // What the exam screen leaves behind when it opens the result.
  void finishedFromExam(const wire::UnlockLevelResponse& started, std::int64_t level) {
    // Expects started to carry its level data: the lines below write through
    // RelationGameLevelandStageData without testing it.
    GlobalData& g = app.global;
    g.FromConduction = true;
    g.CoursetWiseResultDisplay = false;
    g.RelationGameLevelandStageId = level;
    g.ExamAttemptId = started.ExamAttemptId;
    g.UnlockLevelResponse = started;
    g.UnlockLevelResponse->RelationGameLevelandStageData->Id = level;
    // Stored as INPROGRESS on purpose. A test that later reads COMPLETED from the database knows
    // that opening the result made the change.
    g.UnlockLevelResponse->RelationGameLevelandStageData->LevelStatus =
        wire::Enumerations::LevelStatus::INPROGRESS;
    g.UnlockLevelResponse->RelationGameLevelandStageData->HighestScorer = "N/A";
    db::DatabaseManager(app.headless.platform(), g).UpdateRelationGameLevelandStageAttributes();
    // Levels 1 and 902 count as stages, and another number as a level inside a subject. Level 1
    // therefore leads back to QudratStages, and 1031 to QudratSubjectLevels with
    // LevelResultToDisplay set.
    const bool stage = level == 1 || level == 902;
    g.HideBackButtonFromResultPage = false;
    g.LevelResultToDisplay = !stage;
    g.ExamResultBackScene = stage ? screens::QudratStages : screens::QudratSubjectLevels;
  }

  // Returns false without advancing the app when the element takes no tap, so callers wrap it in
  // ASSERT_TRUE. The seconds must be enough for the requests that the tap starts.
  bool tap(const std::string& element, double seconds = 3) {
    if (!app.headless.screens.tap(element)) return false;
    app.advance(seconds);
    return true;
  }
  // A missing element gives a marker with its name, so a failed comparison tells which one was
  // absent instead of crashing on a null pointer.
  std::string text(const std::string& element) {
    auto* e = app.element(element);
    return e != nullptr ? e->text() : "<missing " + element + ">";
  }
  // An empty string stands for no dialog, whether the panel is absent or only hidden.
  std::string dialog() {
    auto* panel = app.element("MessageDialoge");
    if (panel == nullptr || !panel->visible()) return "";
    return app.element("txtUserMessage")->text();
  }
  // Expected text goes through the same rounding as the screens: 3 of 8 is 37.5 and becomes "٣٨
  // %".
  static std::string percent(std::int64_t correct, std::int64_t total) {
    return ResultFigures::percentText(ResultFigures::fraction(correct, total));
  }
  boost::json::object lastItem() {
    // Searched from the end, because each question shown adds a script and only the latest is
    // wanted.
    const auto& scripts = app.headless.webView.scripts();
    for (auto it = scripts.rbegin(); it != scripts.rend(); ++it) {
      // "displayItem(" is 12 characters long and one more closes the call, hence size() - 13. For
      // displayItem({}), 15 characters long, substr(12, 2) leaves {}.
      if (it->rfind("displayItem(", 0) == 0)
        return boost::json::parse(it->substr(12, it->size() - 13)).as_object();
    }
    ADD_FAILURE() << "no question was shown";
    return {};
  }

  // Declared before the taker, whose initializer reads server.baseUrl(). Members are built in this
  // order and destroyed in reverse, so the server also outlives both of its clients.
  testsupport::ReferenceServer server;
  testsupport::TestApp app;
  ExamTaker taker{server.baseUrl()};
};

// Skips every third question, answers the rest with their first option.
std::int64_t someSkipped(std::size_t i, const wire::ExamAssessmentItemResponse& item) {
  // Indexes 2, 5, 8 and so on reply 0, which the summary counts as skipped.
  return i % 3 == 2 ? 0 : ExamTaker::firstOption(item);
}

// Walks one result through its screens in a single session: whole result, breakdown, one subject,
// back to the whole result, summary, review, and out to the stages. Each step starts on the screen
// the one before it left, so a wrong screen stops the test by ASSERT.
TEST_F(ReferenceServerResults, StartStageResultBreakdownSummaryReviewAndBack) {
  const auto started = taker.takeLevel(1, someSkipped);
  ASSERT_GT(started.ExamAttemptId, 0);
  const auto expected = taker.result(started.ExamAttemptId);
  ASSERT_EQ(expected.Status, 1);
  ASSERT_TRUE(expected.ResultDetails && !expected.ResultDetails->empty());

  finishedFromExam(started, 1);
  app.start(screens::ExamResult);
  app.advance(6);
  ASSERT_EQ(dialog(), "");
  EXPECT_EQ(text("ExamPercentage"), percent(expected.CorrectQuestions, expected.TotalQuestions));
  EXPECT_EQ(text("ExamResultMainHeading"), app.headless.shaper.display(expected.TitleSLang));
  EXPECT_EQ(text("ExamResultDate"), platform::indicDigits(expected.AttemptDateString));
  // The tolerance leaves room for a fill rounded to a whole percent, which can be off by 0.005 at
  // most: 2 of 3 is 0.6667 against 0.67.
  EXPECT_NEAR(app.element("FillCircle")->fillAmount(),
              ResultFigures::fraction(expected.CorrectQuestions, expected.TotalQuestions), 0.006);
  // Read back from the client's database. Opening the result has to write the score and the new
  // status over the row that finishedFromExam() stored.
  const auto stored = db::DatabaseManager(app.headless.platform(), app.global)
                          .GetRelationGameLevelandStageById(1, taker.profileId());
  EXPECT_EQ(stored.MyScore, expected.CorrectQuestions);
  EXPECT_EQ(stored.LevelStatus, wire::Enumerations::LevelStatus::COMPLETED);

  // The subject breakdown shows the server's rows.
  ASSERT_TRUE(tap("btnDetails", 1));
  ASSERT_EQ(app.screen(), screens::ExamResultSubjectWise);
  const wire::ResultDetails* quantitative = nullptr;
  for (const auto& subject : ExamResultSubjectDetail_Controller::Rows) {
    // The first row of a course is the one compared, as the screen also uses the first match.
    const wire::ResultDetails* match = nullptr;
    for (const auto& r : *expected.ResultDetails)
      if (r.CourseId == subject.courseId && match == nullptr) match = &r;
    SCOPED_TRACE(subject.prefix);
    const std::string shown = text(std::string(subject.prefix) + "ResultPercentage");
    EXPECT_EQ(shown, match ? percent(match->CorrectQuestions, match->TotalQuestions) : "0 %");
    // Remembers the first subject with ids 65 to 68 that the exam covered, to be opened below.
    if (match && subject.courseId >= 65 && subject.courseId <= 68 && !quantitative)
      quantitative = match;
  }
  ASSERT_NE(quantitative, nullptr) << "the start stage covers the quantitative part";

  // One subject's share, and back to the breakdown and the whole result.
  std::string prefix;
  // Element names are built from the prefix, so the course id has to be turned back into one
  // before the tap.
  for (const auto& subject : ExamResultSubjectDetail_Controller::Rows)
    if (subject.courseId == quantitative->CourseId) prefix = subject.prefix;
  ASSERT_TRUE(tap(prefix + "SubjectDetail", 1));
  ASSERT_EQ(app.screen(), screens::ExamResultWithOutDetailButton);
  EXPECT_EQ(text("ExamPercentage"),
            percent(quantitative->CorrectQuestions, quantitative->TotalQuestions));
  EXPECT_EQ(app.global.ExamScopeCourseId, quantitative->ExamScopeCourseId);
  ASSERT_TRUE(tap("btnBackButton", 1));
  ASSERT_EQ(app.screen(), screens::ExamResultSubjectWise);
  ASSERT_TRUE(tap("btnBackButton", 4));
  ASSERT_EQ(app.screen(), screens::ExamResult);

  // The summary counts what the server counts.
  ASSERT_TRUE(tap("btnAnswers", 4));
  ASSERT_EQ(app.screen(), screens::ExamResultAnswers);
  // Asked with scope 0, although the subject opened above left its own scope in the session.
  // Coming back to the whole result must undo that, or the client's counts would cover one subject
  // only.
  const auto summary = taker.summary(started.ExamAttemptId, 0);
  ASSERT_TRUE(summary.QuestionsSummary.has_value());
  int correct = 0, wrong = 0, skipped = 0;
  for (const auto& q : *summary.QuestionsSummary) {
    // The reply is tested before IsCorrect, so a question without a reply counts as skipped even
    // if it is marked correct.
    if (q.ReplyOptionId == 0) {
      ++skipped;
    } else if (q.IsCorrect) {
      ++correct;
    } else {
      ++wrong;
    }
  }
  // Makes sure that someSkipped() took effect, since otherwise the skipped count would be compared
  // at zero.
  EXPECT_GT(skipped, 0);
  EXPECT_EQ(text("Correct_Answers_Count"), platform::indicDigits(std::to_string(correct)));
  EXPECT_EQ(text("NotCorrect_Answers_Count"), platform::indicDigits(std::to_string(wrong)));
  EXPECT_EQ(text("Skipped_Answers_Count"), platform::indicDigits(std::to_string(skipped)));
  auto buttons = app.headless.listItems.itemsUnder(Result_Summary_Controller::ContentPanel);
  // One button for each question holds while the exam has no more than MaxButtons questions.
  ASSERT_EQ(buttons.size(), summary.QuestionsSummary->size());

  // The review of each question, stepping with the page's next button.
  auto handler = buttons.front()->tapHandler();
  ASSERT_TRUE(handler);
  handler();
  app.advance(3);
  ASSERT_EQ(app.screen(), screens::Attempted_Queastion_Detail);
  const auto& questions = *summary.QuestionsSummary;
  for (std::size_t i = 0; i < questions.size(); ++i) {
    SCOPED_TRACE(i);
    const auto item = lastItem();
    EXPECT_EQ(item.at("nAssessmentItemId").as_int64(), questions[i].nAssessmentItemId);
    const auto& position = item.at("QuestionSummary").as_object();
    EXPECT_EQ(position.at("QueastionNo").as_int64(), static_cast<std::int64_t>(i + 1));
    // For three questions the pair of flags runs false and true, true and true, then true and
    // false.
    EXPECT_EQ(position.at("EnableFirstButton").as_bool(), i != 0);
    EXPECT_EQ(position.at("EnableLastButton").as_bool(), i + 1 != questions.size());
    EXPECT_EQ(position.at("ReplyOptionId").as_int64(), questions[i].ReplyOptionId);
    // Also sent after the last question, where it shows that question again, so the page is still
    // open for the "back" below.
    app.headless.webView.sendFromPage("next");
    app.advance(1);
  }
  app.headless.webView.sendFromPage("back");
  app.advance(3);
  ASSERT_EQ(app.screen(), screens::ExamResultAnswers);
  app.headless.screens.pressBack();
  app.advance(4);
  EXPECT_EQ(app.screen(), screens::ExamResult);
  // The last step out uses ExamResultBackScene, which finishedFromExam() set for level 1.
  app.headless.screens.pressBack();
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::QudratStages);
}

TEST_F(ReferenceServerResults, ALevelTakenTwiceListsBothAttemptsAndOpensEach) {
  taker.takeLevel(1, someSkipped);  // the start stage opens the rest
  const auto first = taker.takeLevel(kAlgebraLevel, someSkipped);
  // Every question is answered this time, so the two attempts can differ in score.
  const auto second =
      taker.takeLevel(kAlgebraLevel, [](std::size_t, const wire::ExamAssessmentItemResponse& item) {
        return ExamTaker::firstOption(item);
      });
  ASSERT_NE(first.ExamAttemptId, second.ExamAttemptId);
  const auto firstResult = taker.result(first.ExamAttemptId);
  const auto secondResult = taker.result(second.ExamAttemptId);

  finishedFromExam(second, kAlgebraLevel);
  app.start(screens::ExamResultLevel);
  app.advance(6);
  ASSERT_EQ(dialog(), "");
  EXPECT_EQ(text("ExamPercentage"),
            percent(secondResult.CorrectQuestions, secondResult.TotalQuestions));
  // The breakdown shows the subject's change since the first attempt.
  EXPECT_EQ(app.global.PreviousAttemptResultFor, second.ExamAttemptId);
  ASSERT_TRUE(tap("btnDetails", 1));
  // The change is the difference of two rounded percentages, not a rounded difference. From 1 of 8
  // to 2 of 3 it is 67 - 12 = 55, while rounding 54.17 would give 54. The totals of the whole exam
  // can serve for the algebra row because the level asks only about algebra.
  const auto points = ResultFigures::roundedPercent(ResultFigures::fraction(
                          secondResult.CorrectQuestions, secondResult.TotalQuestions)) -
                      ResultFigures::roundedPercent(ResultFigures::fraction(
                          firstResult.CorrectQuestions, firstResult.TotalQuestions));
  EXPECT_TRUE(app.element("Algebra_Change")->visible());
  EXPECT_EQ(text("Algebra_Change"), ExamResultSubjectDetail_Controller::changeText(points));

  app.start(screens::ExamResultLevel);
  app.advance(6);
  ASSERT_TRUE(tap("btnAllAttempts", 4));
  ASSERT_EQ(app.screen(), screens::AllAttempts);
  auto lines = app.headless.listItems.itemsUnder("AllAttemptContentPanel");
  ASSERT_EQ(lines.size(), 2u);
  // Oldest first, matching the order of the lines and their numbered titles.
  const wire::ExamResultResponse* results[] = {&firstResult, &secondResult};
  const char* titles[] = {"المحاولة ١", "المحاولة ٢"};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(std::get<std::string>(lines[i]->get("examAttemptTitle")), titles[i]);
    // A line's percentage ends with a space that the result screen does not write.
    EXPECT_EQ(std::get<std::string>(lines[i]->get("examAttemptPercentage")),
              percent(results[i]->CorrectQuestions, results[i]->TotalQuestions) + " ");
  }

  // Each line opens its own result, without a back button.
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Fetched again in each round, since opening a result left the list and the elements belong to
    // the earlier visit.
    lines = app.headless.listItems.itemsUnder("AllAttemptContentPanel");
    ASSERT_EQ(lines.size(), 2u);
    auto open = lines[i]->tapHandler();
    open();
    app.advance(6);
    ASSERT_EQ(app.screen(), screens::ExamResultLevel);
    EXPECT_EQ(text("ExamPercentage"),
              percent(results[i]->CorrectQuestions, results[i]->TotalQuestions));
    EXPECT_FALSE(app.element("btnBackButton")->visible());
    // The way back to the list, which the next round needs.
    ASSERT_TRUE(tap("btnAllAttempts", 4));
  }
}

}  // namespace
}  // namespace zaviro::results::test
