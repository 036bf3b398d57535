// The answered-question summary and the review of each question on its page.
#include <boost/json.hpp>

#include "ResultsFixture.h"
#include "platform/TextShaper.h"
#include "results/Attempted_Queastion_Detail_Controller.h"
#include "results/Result_Summary_Controller.h"
#include "support/HostileAnswers.h"
#include "support/WireFixture.h"

namespace zaviro::results::test {
namespace {

// The braces belong to the path itself and are not filled in; the stub matches the text as it
// stands.
constexpr const char* kSummary = "/Game/GQS/{QSR}";
constexpr const char* kDetail = "/Game/GQSD/{QSDR}";

// A reply of 0 means the question was not answered, whatever correct says.
wire::ExamQuestion question(std::int64_t id, bool correct, std::int64_t reply) {
  wire::ExamQuestion q;
  q.nAssessmentItemId = id;
  q.IsCorrect = correct;
  q.ReplyOptionId = reply;
  return q;
}

// Builds an accepted answer with Status 1; the refusals further down carry Status 0.
wire::ExamResultResponse summaryOf(std::vector<wire::ExamQuestion> questions) {
  wire::ExamResultResponse r;
  r.Status = 1;
  r.Reason = 2;
  r.QuestionsSummary = std::move(questions);
  return r;
}

class ResultSummary : public ResultsFixture {
 protected:
  ResultSummary() {
    // Both ids are expected again, as quoted numbers, in the request body that the first test
    // compares.
    app.global.ExamAttemptId = 5001;
    app.global.ExamScopeCourseId = 801;
  }
};

TEST_F(ResultSummary, ColoursEachQuestionByItsOutcomeAndCountsThem) {
  // Two questions for each outcome. Question 16 is the case to watch: it is marked correct with
  // reply 0 and has to land among the skipped, so the counts are 2, 2 and 2 and not 3, 2 and 1.
  answerWith(kSummary,
             summaryOf({question(11, true, 3), question(12, false, 4), question(13, false, 0),
                        question(14, true, 9), question(15, false, 2), question(16, true, 0)}));
  open(screens::ExamResultAnswers);
  const auto buttons = items(Result_Summary_Controller::ContentPanel);
  ASSERT_EQ(buttons.size(), 6u);
  const platform::Color expected[] = {
      Result_Summary_Controller::CorrectColor, Result_Summary_Controller::WrongColor,
      Result_Summary_Controller::SkippedColor, Result_Summary_Controller::CorrectColor,
      Result_Summary_Controller::WrongColor,
      Result_Summary_Controller::SkippedColor,  // marked correct but never answered
  };
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // Buttons are numbered by place from 1, not by question id.
    EXPECT_EQ(buttons[i]->text(), platform::indicDigits(std::to_string(i + 1)));
    EXPECT_EQ(buttons[i]->color(), expected[i]) << i;
  }
  EXPECT_EQ(text("Correct_Answers_Count"), "٢");
  EXPECT_EQ(text("NotCorrect_Answers_Count"), "٢");
  EXPECT_EQ(text("Skipped_Answers_Count"), "٢");
  EXPECT_TRUE(visible("ButtonsParentPanel"));
  const auto sent = requestsTo(kSummary);
  ASSERT_EQ(sent.size(), 1u);
  // Compared as text, so the quotes around the numbers and the uneven spaces are part of what is
  // checked.
  EXPECT_EQ(sent[0].body,
            R"({ "ExamAttemptId": "5001","CatExamModuleId":"2","ExamScopeCourseId":"801" })");

  // A button opens its question's review.
  tapItem(buttons[2]);
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::Attempted_Queastion_Detail);
  EXPECT_EQ(app.global.AssessmentItemIdToDisplay, 13);
  EXPECT_TRUE(app.global.FromMainSummary);
  EXPECT_TRUE(logged("Summary button: 13"));
}

// Separates what is drawn from what is counted: the buttons stop at MaxButtons, while the three
// counts still cover all 100000 questions and a dialog tells that the list was cut.
TEST_F(ResultSummary, AHugeSummaryPlacesABoundedListSaysSoAndCountsEverything) {
  std::vector<wire::ExamQuestion> questions;
  for (std::int64_t i = 0; i < 100000; ++i)
    questions.push_back(question(1000 + i, i % 2 == 0, i % 3));
  answerWith(kSummary, summaryOf(questions));
  open(screens::ExamResultAnswers);
  const auto buttons = items(Result_Summary_Controller::ContentPanel);
  ASSERT_EQ(buttons.size(), static_cast<std::size_t>(Result_Summary_Controller::MaxButtons));
  // The last label equals the limit, so the list keeps the first questions and drops the rest.
  EXPECT_EQ(buttons.back()->text(),
            platform::indicDigits(std::to_string(Result_Summary_Controller::MaxButtons)));
  // i % 3 == 0 is skipped; of the rest, even i is correct.
  int correct = 0, wrong = 0, skipped = 0;
  // All three are int variables, so the conditional yields the variable itself and ++ counts into
  // it. The sums come to 33334 skipped, 33333 correct and 33333 wrong.
  for (int i = 0; i < 100000; ++i) (i % 3 == 0 ? skipped : i % 2 == 0 ? correct : wrong)++;
  EXPECT_EQ(text("Correct_Answers_Count"), platform::indicDigits(std::to_string(correct)));
  EXPECT_EQ(text("NotCorrect_Answers_Count"), platform::indicDigits(std::to_string(wrong)));
  EXPECT_EQ(text("Skipped_Answers_Count"), platform::indicDigits(std::to_string(skipped)));
  EXPECT_EQ(dialog(), shown(GlobalData::SummaryListCutMessage));
}

TEST_F(ResultSummary, RefusalsAndBlankAnswersSayWhyAndPlaceNoButtons) {
  // Pairs of answer body and expected message, each sent with HTTP status 200, so the client has
  // to judge by the body. An empty message means that no dialog may appear, and a blank body is
  // reported like a server that cannot be reached.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"Status":0,"Reason":3})", GlobalData::ErrorOccurMessage},
      {R"({"Status":0,"Reason":5})", GlobalData::SQLExceptionMessage},
      {R"({"Status":0,"Reason":13})", ""},
      {"", GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE},
  };
  for (const auto& [body, message] : cases) {
    SCOPED_TRACE(body);
    answer(kSummary, body);
    // Opened again for each case, so a dialog from the case before must be gone; the Reason 13
    // case, which follows two that show one, would fail otherwise.
    open(screens::ExamResultAnswers);
    EXPECT_EQ(dialog(), message.empty() ? "" : shown(message));
    EXPECT_TRUE(items(Result_Summary_Controller::ContentPanel).empty());
    EXPECT_FALSE(visible("ButtonsParentPanel"));
    // The loader has to disappear on failure too, or the student would be left waiting.
    EXPECT_FALSE(visible("AsyncLoader"));
  }
}

TEST_F(ResultSummary, OfflineHidesThePanelAndAsksNothing) {
  // Set before the screen opens, because the connection is checked before any request goes out.
  // The message differs from the one for a blank answer.
  app.headless.device.setOnline(false);
  open(screens::ExamResultAnswers);
  EXPECT_FALSE(visible("ExamResultDetailPanel"));
  EXPECT_EQ(dialog(), shown(GlobalData::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE));
  EXPECT_EQ(stub.requestCount(), 0u);
}

struct BackCase {
  bool level, courseWise;
  std::string expected;
};

TEST_F(ResultSummary, BackReturnsToTheResultLayoutItCameFrom) {
  // The level flag is decisive: with it set, the course flag makes no difference. Only without it
  // does the course flag choose between one subject's result and the whole one.
  const BackCase cases[] = {
      {true, false, screens::ExamResultLevel},
      {true, true, screens::ExamResultLevel},
      {false, true, screens::ExamResultWithOutDetailButton},
      {false, false, screens::ExamResult},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    answerWith(kSummary, summaryOf({question(11, true, 3)}));
    app.global.LevelResultToDisplay = c.level;
    app.global.CoursetWiseResultDisplay = c.courseWise;
    open(screens::ExamResultAnswers);
    app.headless.screens.pressBack();
    app.advance(1);
    EXPECT_EQ(app.screen(), c.expected);
  }
}

// --- The review -------------------------------------------------------------

class QuestionReview : public ResultsFixture {
 protected:
  // The stub gives this one record for whichever question is asked. Its id, 12, is not in the
  // lists the tests use, so a correct position can only come from the id held in the session and
  // not from the answer.
  QuestionReview() {
    app.global.ExamAttemptId = 5001;
    wire::ExamAssessmentItemResponse item;
    item.nAssessmentItemId = 12;
    item.Status = 1;
    item.Reason = 2;
    item.nAssessmentQuestion = wire::nAssessmentQuestion{1, "<p>ما ناتج ٢ + ٢؟</p>"};
    // Holds just the reply. The position and the two button flags that tests read from the page
    // are added by the client.
    item.QuestionSummary = wire::QuestionSummary{};
    item.QuestionSummary->ReplyOptionId = 4;
    answerWith(kDetail, item);
  }
  // Sets up the session as the summary screen leaves it. The order of ids is the order in which
  // "next" and "previous" step, and FromMainSummary chooses this list over the one of a
  // recommendation.
  void fromSummary(std::vector<std::int64_t> ids, std::int64_t shown) {
    std::vector<wire::ExamQuestion> list;
    for (auto id : ids) list.push_back(question(id, true, 1));
    app.global.ExamResultSummaryResponse = summaryOf(list);
    app.global.FromMainSummary = true;
    app.global.AssessmentItemIdToDisplay = shown;
  }
  // The question summary of the last item given to the page.
  boost::json::object lastShown() {
    const auto& scripts = app.headless.webView.scripts();
    for (auto it = scripts.rbegin(); it != scripts.rend(); ++it) {
      // Other calls, such as error messages, go to the page as well and are passed over.
      if (it->rfind("displayItem(", 0) != 0) continue;
      const std::string json = it->substr(12, it->size() - 13);
      return boost::json::parse(json).as_object().at("QuestionSummary").as_object();
    }
    ADD_FAILURE() << "no displayItem call";
    return {};
  }
  // The app is advanced after each message, since stepping to another question starts a new
  // request.
  void fromPage(const std::string& message) {
    app.headless.webView.sendFromPage(message);
    app.advance(1);
  }
  // The last item given to the page, whole.
  boost::json::object lastItem() {
    const auto& scripts = app.headless.webView.scripts();
    for (auto it = scripts.rbegin(); it != scripts.rend(); ++it)
      if (it->rfind("displayItem(", 0) == 0)
        return boost::json::parse(it->substr(12, it->size() - 13)).as_object();
    ADD_FAILURE() << "no displayItem call";
    return {};
  }
};

struct PositionCase {
  // The id of the question to open; position is its place counted from 1.
  std::int64_t shown;
  std::int64_t position;
  bool previous, next;
};

// The record of the fixture reaches the page with its explanation; the same
// record from a server that never sends one reaches it exactly as before the
// key existed.
TEST_F(QuestionReview, TheExplanationReachesThePageOnlyWhenTheServerSendsIt) {
  const auto loaded = testsupport::wirefixture::load("ExamAssessmentItemResponse.json");
  ASSERT_TRUE(loaded.value) << loaded.error;
  const boost::json::object withKey = loaded.value->as_object();
  // A second copy without the key, so the two answers differ in nothing else.
  boost::json::object without = withKey;
  without.erase("RtfExplanation");
  for (const auto& [answer, explained] : {std::pair{withKey, true}, std::pair{without, false}}) {
    SCOPED_TRACE(explained);
    // The loop's variable named answer hides the method of the same name, so this-> is needed to
    // call it.
    this->answer(kDetail, boost::json::serialize(answer));
    // The record's position is worked out in a list of one, which is enough here because the test
    // looks at keys and not at stepping.
    fromSummary({88012}, 88012);
    open(screens::Attempted_Queastion_Detail);
    const auto shown = lastItem();
    if (explained) {
      EXPECT_EQ(shown.at("RtfExplanation").as_string(), withKey.at("RtfExplanation").as_string());
    } else {
      EXPECT_FALSE(shown.contains("RtfExplanation"));
    }
    std::vector<std::string> keys;
    for (const auto& entry : shown) keys.emplace_back(entry.key());
    std::vector<std::string> sent;
    for (const auto& entry : answer) sent.emplace_back(entry.key());
    // Compares names and order of the outer keys: the client may neither drop one nor add one. The
    // names sent are read from the very object that was serialized, so a change of order by
    // erase() affects both sides alike.
    EXPECT_EQ(keys, sent);
  }
}

TEST_F(QuestionReview, PositionAndButtonsFollowThePlaceInTheList) {
  // In a list of three the first question has no previous, the last has no next, and the middle
  // one has both.
  const PositionCase cases[] = {
      {21, 1, false, true},
      {22, 2, true, true},
      {23, 3, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    fromSummary({21, 22, 23}, c.shown);
    open(screens::Attempted_Queastion_Detail);
    EXPECT_EQ(app.headless.webView.page(), Attempted_Queastion_Detail_Controller::PagePath);
    const auto summary = lastShown();
    EXPECT_EQ(summary.at("QueastionNo").as_int64(), c.position);
    EXPECT_EQ(summary.at("EnableFirstButton").as_bool(), c.previous);
    EXPECT_EQ(summary.at("EnableLastButton").as_bool(), c.next);
  }
  // A single question is first and last at once, so both buttons are off.
  fromSummary({21}, 21);
  open(screens::Attempted_Queastion_Detail);
  EXPECT_EQ(lastShown().at("QueastionNo").as_int64(), 1);
  EXPECT_FALSE(lastShown().at("EnableFirstButton").as_bool());
  EXPECT_FALSE(lastShown().at("EnableLastButton").as_bool());
  const auto sent = requestsTo(kDetail);
  ASSERT_FALSE(sent.empty());
  // The last request received belongs to the list of one, which is why it names question 21.
  EXPECT_EQ(sent.back().body,
            R"({ "ExamAttemptId": "5001","nAssessmentItemId": "21", "CatExamModuleId":"2" })");
}

TEST_F(QuestionReview, NextAndPreviousStepThroughTheListAndFetchEveryTime) {
  fromSummary({21, 22, 23}, 21);
  open(screens::Attempted_Queastion_Detail);
  fromPage("next");
  EXPECT_EQ(app.global.AssessmentItemIdToDisplay, 22);
  fromPage("next");
  EXPECT_EQ(app.global.AssessmentItemIdToDisplay, 23);
  EXPECT_EQ(lastShown().at("QueastionNo").as_int64(), 3);
  // Counted before the step so that the check below can tell a fresh request from a question
  // merely left on the page.
  const std::size_t before = requestsTo(kDetail).size();
  fromPage("next");  // the last one: shown again
  EXPECT_EQ(app.global.AssessmentItemIdToDisplay, 23);
  EXPECT_EQ(requestsTo(kDetail).size(), before + 1);
  fromPage("previous");
  EXPECT_EQ(app.global.AssessmentItemIdToDisplay, 22);
  fromPage("previous");
  // The first of these two steps reaches 21, the start of the list; the second must stay there and
  // not run past it.
  fromPage("previous");
  EXPECT_EQ(app.global.AssessmentItemIdToDisplay, 21);
  // A message the screen does not know leaves the current question unchanged.
  fromPage("something else");
  EXPECT_EQ(app.global.AssessmentItemIdToDisplay, 21);
}

TEST_F(QuestionReview, FromARecommendationItStepsThroughItsQuestions) {
  wire::Recommendation rec;
  // The first value of each entry is the question id, 31 and 32, which the stepping below follows.
  rec.nAssessmentItemList =
      std::vector<wire::nAssessmentItem>{{31, 1, 0, false}, {32, 2, 0, false}};
  app.global.SelectedRecommendation = rec;
  // With this false the review takes its list from SelectedRecommendation, and "back" returns to
  // the recommendation instead of the summary.
  app.global.FromMainSummary = false;
  app.global.AssessmentItemIdToDisplay = 31;
  open(screens::Attempted_Queastion_Detail);
  EXPECT_EQ(lastShown().at("QueastionNo").as_int64(), 1);
  fromPage("next");
  EXPECT_EQ(app.global.AssessmentItemIdToDisplay, 32);
  EXPECT_FALSE(lastShown().at("EnableLastButton").as_bool());
  fromPage("back");
  EXPECT_EQ(app.screen(), screens::RecommendationDetail);
}

// Covers the two messages that leave the page: "back" returns to the summary the list came from
// and closes the web view, and "logoutzaviro" ends at the login screen. The session is set up anew
// before the second.
TEST_F(QuestionReview, BackAndSignOutLeaveThePage) {
  fromSummary({21, 22}, 22);
  open(screens::Attempted_Queastion_Detail);
  fromPage("back");
  EXPECT_EQ(app.screen(), screens::ExamResultAnswers);
  EXPECT_FALSE(app.headless.webView.isOpen());

  fromSummary({21, 22}, 22);
  open(screens::Attempted_Queastion_Detail);
  fromPage("logoutzaviro");
  EXPECT_EQ(app.screen(), screens::zaviroLogin);
}

TEST_F(QuestionReview, OfflineBlankAndRefusedAnswersEachHaveTheirPageCall) {
  fromSummary({21, 22}, 21);
  app.headless.device.setOnline(false);
  open(screens::Attempted_Queastion_Detail);
  ASSERT_FALSE(app.headless.webView.scripts().empty());
  // Being offline has a page call of its own, without a text, and no request is sent.
  EXPECT_EQ(app.headless.webView.scripts().back(), "showInternetDisConnectivity()");
  EXPECT_EQ(stub.requestCount(), 0u);

  app.headless.device.setOnline(true);
  // Two spaces count as blank, just like an empty body.
  answer(kDetail, "  ");
  open(screens::Attempted_Queastion_Detail);
  // The text goes in as a script literal, whatever it holds.
  EXPECT_EQ(app.headless.webView.scripts().back(),
            "DisplayErrorMessage(" +
                boost::json::serialize(boost::json::string_view(
                    GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE)) +
                ")");

  // A refusal with Reason 3 brings up a dialog on the summary screen; here it must lead to no page
  // call at all, so the number of scripts is taken first and compared afterwards.
  answer(kDetail, R"({"Status":0,"Reason":3})");
  const std::size_t calls = app.headless.webView.scripts().size();
  fromPage("next");
  EXPECT_EQ(app.headless.webView.scripts().size(), calls);  // the page keeps its question
}

TEST_F(QuestionReview, UnreadableAnswersShowTheErrorNotLoading) {
  // serialize() adds the quotes and escapes, giving the script literal that the page is expected
  // to receive.
  const std::string error =
      "DisplayErrorMessage(" +
      boost::json::serialize(boost::json::string_view(
          GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE)) +
      ")";
  for (const auto& c : testsupport::hostileQuestionAnswers()) {
    SCOPED_TRACE(c.name);
    fromSummary({21, 22}, 21);
    // Body and HTTP status both vary, so a case may fail by either one and still has to end in the
    // same message.
    answer(kDetail, c.body, c.status);
    open(screens::Attempted_Queastion_Detail);
    ASSERT_FALSE(app.headless.webView.scripts().empty());
    // The error has to be the last call, so that nothing sent earlier, such as a sign of loading,
    // remains as the page's final state.
    EXPECT_EQ(app.headless.webView.scripts().back(), error);
  }
}

}  // namespace
}  // namespace zaviro::results::test
