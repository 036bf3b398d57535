// The engine is on a question only once the page shows it, an option counts
// only for the question shown, the clock (not the page) decides the time
// left, and a finish that cannot reach the server is tried again by itself.
#include "ExamFixture.h"

namespace zaviro::exam {
namespace {

class ShownQuestionTest : public ExamFixture {
 protected:
  // The item of the last question drawn on the page.
  std::int64_t drawnItem() {
    const auto all = calls();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (!it->starts_with("displayItemSingle(")) continue;
      const auto json = it->substr(18, it->rfind(',', it->rfind(',') - 1) - 18);
      auto item = wire::fromJson<wire::ExamAssessmentItemResponse>(json);
      return item ? item->nAssessmentItemId : -1;
    }
    return 0;
  }
  ExamConduction* engine() { return dynamic_cast<ExamConduction*>(app.app.controller()); }
};

struct FailedFetch {
  const char* name;
  StubServer::Reply reply;
};

void PrintTo(const FailedFetch& c, std::ostream* os) {
  *os << c.name;
}

class AFailedFetch : public ShownQuestionTest, public ::testing::WithParamInterface<FailedFetch> {};

// After a move that brings no question the page shows the question it had,
// with the banner, and an option tapped there is that question's.
TEST_P(AFailedFetch, KeepsTheStudentOnTheQuestionShown) {
  ExamShape s;
  open(s);
  send("option-12");
  answerItemsWith(GetParam().reply);
  const auto m = mark();
  send("next");
  const auto n = names(m);
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.front(), "showQuestionLoading") << "the page waits while the question is fetched";
  EXPECT_TRUE(called("displayItemSingle", m)) << ::testing::PrintToString(n);
  EXPECT_EQ(drawnItem(), itemId(0)) << "the question shown before is drawn again";
  EXPECT_TRUE(called("showInternetDisConnectivity", m));
  EXPECT_EQ(engine()->currentIndex, 0);
  EXPECT_EQ(engine()->shownIndex(), 0);

  send("option-13");
  EXPECT_EQ(storedOption(0), optionOf(0, 3)) << "the option is the shown question's";
  EXPECT_EQ(storedOption(1), 0) << "nothing lands on a question never shown";
  EXPECT_EQ(app.global.UnlockLevelResponse->ExamQuestions->at(1).ReplyOptionId, 0);

  // The server answers again: the next press moves on and the changed
  // answer goes with it.
  answerItemsWith({200, itemJson()});
  send("next");
  EXPECT_EQ(engine()->currentIndex, 1);
  EXPECT_EQ(drawnItem(), itemId(1));
  bool reported = false;
  for (const auto& r : itemReports())
    reported |= r.AttemptednAssessmentItemId == itemId(0) && r.ReplyOptionId == optionOf(0, 3);
  EXPECT_TRUE(reported);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AFailedFetch,
    ::testing::Values(FailedFetch{"serverError", {503, ""}},
                      FailedFetch{"notJson", {200, "<html>busy</html>"}},
                      FailedFetch{"noContent", {200, "{}"}},
                      FailedFetch{"noOptions", {200, R"({"nAssessmentQuestion":{"Id":1}})"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShownQuestionTest, WhileAQuestionIsOnItsWayNothingOnThePageIsTaken) {
  ExamShape s;
  open(s);
  answerItemsWith({200, itemJson(), "application/json", StubServer::Delivery::Never});
  send("next");
  ASSERT_TRUE(engine()->waitingForQuestion());
  const auto requests = itemReports().size();
  for (const char* message :
       {"option-12", "next", "skip", "skipYes", "previous", "proceed", "nextSection"})
    send(message);
  send("sb-" + std::to_string(itemId(5)));
  EXPECT_EQ(itemReports().size(), requests) << "no move while waiting";
  EXPECT_EQ(storedOption(0), 0);
  EXPECT_EQ(storedOption(1), 0);
  EXPECT_EQ(engine()->currentIndex, 0);
  EXPECT_TRUE(app.log().contains("refused: the page shows no current question"));
}

// A question's call carries the state of that question alone: the page draws
// its chosen option from it, and its size does not grow with the exam.
TEST_F(ShownQuestionTest, AQuestionGoesToThePageWithItsOwnStateOnly) {
  ExamShape s;
  s.questions = 300;
  s.answered = {0, 1, 2};
  open(s);  // resumes at 3
  send("sb-" + std::to_string(itemId(1)));
  const auto all = calls();
  const auto last = std::find_if(all.rbegin(), all.rend(),
                                 [](const auto& c) { return c.starts_with("displayItemSingle("); });
  ASSERT_NE(last, all.rend());
  const auto json = last->substr(18, last->rfind(',', last->rfind(',') - 1) - 18);
  auto item = wire::fromJson<wire::ExamAssessmentItemResponse>(json);
  ASSERT_TRUE(item && item->listExamQuestion);
  ASSERT_EQ(item->listExamQuestion->size(), 1u);
  EXPECT_EQ(item->listExamQuestion->front().nAssessmentItemId, itemId(1));
  EXPECT_EQ(item->listExamQuestion->front().ReplyOptionId, optionOf(1));
  EXPECT_LT(last->size(), 4000u);
}

// --- The clock decides the time left ----------------------------------------------

TEST_F(ShownQuestionTest, AStalledPageSpendsTheStudentsTime) {
  ExamShape s;  // sections of 20 minutes
  open(s);
  app.advance(600);  // ten minutes in which the page sent nothing
  const auto m = mark();
  send("timerHeartBeat-19-59");  // the page counted only one tick
  const auto times = bodies(kTimePath);
  ASSERT_EQ(times.size(), 1u);
  EXPECT_EQ(times[0].ConsumedTimeMinutePart, 10);
  EXPECT_EQ(times[0].ConsumedTimeSecondPart, 60);
  EXPECT_TRUE(called("updateQTMinSec", m)) << "the page's countdown is set right";
  EXPECT_EQ(calls(m).front(), "updateQTMinSec(10,10,0,20)");
  EXPECT_EQ(sql("SELECT ConsumedTimeMinutePart || ':' || ConsumedTimeSecondPart FROM UserAttempts"),
            "10:60");
}

TEST_F(ShownQuestionTest, APageThatKeepsTimeIsNotCorrected) {
  ExamShape s;
  open(s);
  app.advance(30);
  const auto m = mark();
  send("timerHeartBeat-19-30");
  EXPECT_FALSE(called("updateQTMinSec", m));
  EXPECT_EQ(bodies(kTimePath).back().ConsumedTimeSecondPart, 30);
}

// --- A finish that cannot reach the server ----------------------------------------

TEST_F(ShownQuestionTest, AFinishThatFailedIsTriedAgainByItselfWhenTheServerIsBack) {
  ExamShape s;
  s.questions = 5;
  s.sections = 0;
  s.answered = {0, 1, 2};
  open(s);
  answerItemsWith({503, ""});
  send("finishExam");  // after time-up: the page asks once and its timer has stopped
  EXPECT_EQ(count(kFinishPath), 0u);
  EXPECT_TRUE(called("showInternetDisConnectivity"));
  answerItemsWith({200, itemJson()});
  app.advance(ExamConduction::FinishRetrySeconds + 0.5);
  EXPECT_EQ(count(kFinishPath), 1u) << "finished without the page asking again";
  EXPECT_TRUE(screenRequested("ExamResultLevel"));
  EXPECT_EQ(sql("SELECT LevelStatus FROM UserAttempts"), "4");
}

TEST_F(ShownQuestionTest, AStudentWaitingForAFinishMayLeaveWithTheExamKept) {
  ExamShape s;
  s.questions = 5;
  s.sections = 0;
  s.answered = {0, 1, 2};
  open(s);
  stub.on("POST", kFinishPath, {502, ""});
  send("finishExam");
  app.advance(ExamConduction::FinishRetrySeconds * 2 + 0.5);
  EXPECT_GE(count(kFinishPath), 2u) << "tried again while the student stays";
  send("backButton");
  EXPECT_TRUE(screenRequested("StartExam"));
  EXPECT_EQ(sql("SELECT LevelStatus FROM UserAttempts"), "3");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM ExamAttempt WHERE ReplyOptionId <> 0"), "3");
  const auto tries = count(kFinishPath);
  app.advance(ExamConduction::FinishRetrySeconds * 2);
  EXPECT_EQ(count(kFinishPath), tries) << "nothing goes on after leaving";
}

}  // namespace
}  // namespace zaviro::exam
