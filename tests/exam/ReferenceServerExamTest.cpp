// Whole exams taken through the engine against the reference server: the
// start stage and a subject level, every question answered or skipped, the
// server holding every answer, a server stopped in the middle.
#include "ReferenceServerExamFixture.h"

namespace zaviro::exam {
namespace {

struct WholeExam {
  const char* name;
  std::int64_t levelId;
  const char* resultScreen;
};

class WholeExams : public ReferenceServerExamTest,
                   public ::testing::WithParamInterface<WholeExam> {};

TEST_P(WholeExams, EveryAnswerReachesTheServerAndTheResultOpens) {
  const auto u = begin(GetParam().levelId);
  const int count = static_cast<int>(u.ExamQuestions->size());
  const auto chosen = takeExam(count);
  EXPECT_GT(chosen.size(), 0u);

  // Before the finish: the server's attempt holds every answer given.
  const auto onServer = startExam(u.ExamScopeMainId);
  ASSERT_TRUE(onServer.ExamAttemptDetails.has_value());
  std::map<std::int64_t, std::int64_t> held;
  for (const auto& d : *onServer.ExamAttemptDetails)
    if (d.ReplyOptionId != 0) held[d.nAssessmentItemId] = d.ReplyOptionId;
  // All but the last question's answer, which goes with the finish.
  auto beforeFinish = chosen;
  beforeFinish.erase(u.ExamQuestions->back().nAssessmentItemId);
  EXPECT_EQ(held, beforeFinish);

  send("finishExam", 1);
  EXPECT_TRUE(screenRequested(GetParam().resultScreen)) << app.screen();
  EXPECT_EQ(app.global.ExamAttemptId, u.ExamAttemptId);
  EXPECT_EQ(sql("SELECT LevelStatus FROM UserAttempts WHERE RelationGameLevelandStageId = " +
                std::to_string(GetParam().levelId)),
            "4");
  const auto result = postTo<wire::ExamResultResponse>(
      "Game/GER/{ERR}", wire::FinishExamRequest{u.ExamAttemptId, 2, 0});
  EXPECT_EQ(result.Status, 1) << result.Reason;
  EXPECT_EQ(result.TotalQuestions, count);
}

INSTANTIATE_TEST_SUITE_P(Levels, WholeExams,
                         ::testing::Values(WholeExam{"startStage", 1, "ExamResult"},
                                           WholeExam{"subjectLevel", 1001, "ExamResultLevel"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReferenceServerExamTest, AServerStoppedMidExamShowsTheBannerAndLosesNothing) {
  const auto u = begin(1001);
  std::map<std::int64_t, std::int64_t> chosen;
  auto answer = [&](int position, std::size_t pick) {
    auto options = shownOptions();
    ASSERT_FALSE(options.empty());
    const auto option = options[pick % options.size()];
    send("option-" + std::to_string(option));
    chosen[u.ExamQuestions->at(position).nAssessmentItemId] = option;
    send("next");
  };
  answer(0, 0);

  // The server goes away for a minute; the exam goes on from the cache.
  server->stop();
  auto m = mark();
  send("timerHeartBeat-11-50");
  EXPECT_TRUE(called("showInternetDisConnectivity", m));
  send("previous");
  m = mark();
  send("next");  // back onto a question already loaded: shown at once
  EXPECT_TRUE(called("displayItemSingle", m));
  answer(1, 1);  // its report cannot arrive
  const auto second = u.ExamQuestions->at(1).nAssessmentItemId;
  EXPECT_EQ(sql("SELECT ReplyOptionId FROM ExamAttempt WHERE AssessmentItemId = " +
                std::to_string(second)),
            std::to_string(chosen[second]))
      << "kept on the device";
  for (int s = 0; s < 6; ++s) send("timerHeartBeat-11-" + std::to_string(50 - s * 10), 10);

  server->restart();
  m = mark();
  send("timerHeartBeat-10-50", 1);
  EXPECT_TRUE(called("internetConnected", m)) << ::testing::PrintToString(names(m));
  // The answer that could not be sent has gone with the recovery.
  const auto onServer = startExam(u.ExamScopeMainId);
  std::map<std::int64_t, std::int64_t> held;
  for (const auto& d : *onServer.ExamAttemptDetails)
    if (d.ReplyOptionId != 0) held[d.nAssessmentItemId] = d.ReplyOptionId;
  EXPECT_EQ(held, chosen);
}

}  // namespace
}  // namespace zaviro::exam

namespace zaviro::exam {
namespace {

// From the stage map through the start screen, as a person arrives at the
// exam, to the result.
TEST_F(ReferenceServerExamTest, TheStartStageFromTheMapThroughTheStartScreenToTheResult) {
  app.start("QudratStages");
  app.advance(2);
  auto tap = [&](const std::string& name) {
    ASSERT_TRUE(app.headless.screens.tap(name)) << name << " on " << app.screen();
    app.advance(3);
  };
  if (auto* intro = app.element("MessageDialoge"); intro != nullptr && intro->visible())
    tap("btnAlert");
  tap("btnQudrat_StartStage");
  tap("btnPlayStage");
  tap("btnConfirmStage");
  ASSERT_EQ(app.screen(), "StartExam");
  tap("btnBeginYourJourny");
  ASSERT_EQ(app.screen(), ExamConduction::Name);
  web().finishLoading();
  app.advance(0.5);
  ASSERT_TRUE(app.global.UnlockLevelResponse && app.global.UnlockLevelResponse->ExamQuestions);
  const auto u = *app.global.UnlockLevelResponse;
  const auto chosen = takeExam(static_cast<int>(u.ExamQuestions->size()));
  EXPECT_GT(chosen.size(), 0u);
  send("finishExam", 1);
  EXPECT_TRUE(screenRequested("ExamResult")) << app.screen();
  const auto result = postTo<wire::ExamResultResponse>(
      "Game/GER/{ERR}", wire::FinishExamRequest{u.ExamAttemptId, 2, 0});
  EXPECT_EQ(result.Status, 1) << result.Reason;
  EXPECT_EQ(result.TotalQuestions, static_cast<std::int32_t>(u.ExamQuestions->size()));
  EXPECT_EQ(sql("SELECT LevelStatus FROM UserAttempts WHERE RelationGameLevelandStageId = 1"), "4");
}

}  // namespace
}  // namespace zaviro::exam
