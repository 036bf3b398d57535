// Whole exams taken through the engine against the reference server: the
// start stage and a subject level, every question answered or skipped, the
// server holding every answer, a server stopped in the middle.
#include <httplib.h>

#include "ExamFixture.h"
#include "support/ReferenceServer.h"

namespace zaviro::exam {
namespace {

class ReferenceServerExamTest : public ExamFixture {
 protected:
  void SetUp() override {
    app.global.WebApiServerURL = server->baseUrl();
    signIn();
  }

  template <typename Answer, typename Body>
  Answer postTo(const std::string& path, const Body& body) {
    httplib::Client client("127.0.0.1", port());
    auto res = client.Post(("/" + path).c_str(), wire::toJson(body), "application/json");
    EXPECT_TRUE(res) << path;
    auto answer = res ? wire::fromJson<Answer>(res->body) : std::nullopt;
    EXPECT_TRUE(answer.has_value()) << path << ": " << (res ? res->body : "");
    return answer.value_or(Answer{});
  }
  wire::UnlockLevelResponse startExam(std::int64_t scope) {
    httplib::Client client("127.0.0.1", port());
    auto res = client.Get(("/Game/SE/" + std::to_string(scope) + "/2/1").c_str());
    EXPECT_TRUE(res);
    return wire::fromJson<wire::UnlockLevelResponse>(res ? res->body : "")
        .value_or(wire::UnlockLevelResponse{});
  }
  int port() const { return std::stoi(server->baseUrl().substr(server->baseUrl().rfind(':') + 1)); }

  // The demo account, signed in as the sign-in screen would, with the Qudrat
  // module chosen.
  void signIn() {
    app.start("Loading");
    app.advance(5);
    ASSERT_TRUE(app.headless.screens.tap("btnLoginWithEmail"));
    app.advance(0.5);
    app.headless.screens.type("txtUserName", server->options().demoEmail);
    app.headless.screens.type("Password", server->options().demoPassword);
    ASSERT_TRUE(app.headless.screens.tap("btnLogin"));
    app.advance(2);
    auto* login = app.global.signedInLogin();
    ASSERT_NE(login, nullptr);
    auto moved = postTo<wire::UpdateModuleResponse>("user/UEP/{UEPR}",
                                                    wire::UpdateModuleRequest{login->Id, 2});
    login->CatExamModuleId = 2;
  }

  // Opens the level on the server and starts its attempt, as the start
  // screen does, then opens the exam screen on it.
  wire::UnlockLevelResponse begin(std::int64_t levelId) {
    const auto user = app.global.signedInLogin()->UserProfileId;
    const bool stage = levelId == 1 || levelId == 902;
    auto opened = postTo<wire::UnlockLevelResponse>(stage ? "Game/GCE/{CER}" : "Game/UL/{ULR}",
                                                    wire::UnLockLevelRequest{user, levelId, 2});
    EXPECT_EQ(opened.Status, 1) << opened.Reason;
    auto u = startExam(opened.ExamScopeMainId);
    EXPECT_EQ(u.Status, 1) << u.Reason;
    EXPECT_TRUE(u.ExamQuestions && !u.ExamQuestions->empty());
    openExam(u);
    return u;
  }

  // The options of the question the page shows now.
  std::vector<std::int64_t> shownOptions() {
    const auto all = calls();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (!it->starts_with("displayItemSingle(")) continue;
      const auto json = it->substr(18, it->rfind(',', it->rfind(',') - 1) - 18);
      auto item = wire::fromJson<wire::ExamAssessmentItemResponse>(json);
      std::vector<std::int64_t> ids;
      if (item && item->nAssessmentItemOption)
        for (const auto& o : *item->nAssessmentItemOption) ids.push_back(o.Id);
      return ids;
    }
    return {};
  }

  // Answers every question (skipping every fifth), moving on as the page
  // would; returns the answers chosen.
  std::map<std::int64_t, std::int64_t> takeExam(int questions) {
    std::map<std::int64_t, std::int64_t> chosen;
    for (int i = 0; i < questions; ++i) {
      const auto m = mark();
      if (called("displayItemPaired", m == 0 ? 0 : m - 1)) send("proceed");
      auto options = shownOptions();
      EXPECT_FALSE(options.empty()) << "question " << i;
      if (options.empty()) break;
      const auto id = app.global.UnlockLevelResponse->ExamQuestions->at(i).nAssessmentItemId;
      const auto before = mark();
      if (i % 5 == 4) {
        send("skip");
        if (called("displayConfirmSkipMsgForSectionLast", before) ||
            called("displayConfirmSkipMsg", before))
          send("skipYes");
      } else {
        const auto option = options[static_cast<std::size_t>(i) % options.size()];
        send("option-" + std::to_string(option));
        chosen[id] = option;
        send("next");
      }
      if (called("summaryClickSecEndsTimeRemaining", before)) send("nextSection");
      if (called("displayConfirmEndExam", before)) break;
      // A question whose passage comes first.
      if (names(before).size() > 0 && names(before).back() == "displayItemPaired") send("proceed");
    }
    return chosen;
  }

  std::unique_ptr<testsupport::ReferenceServer> server =
      std::make_unique<testsupport::ReferenceServer>();
};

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
  for (int s = 0; s < 5; ++s) send("timerHeartBeat-11-" + std::to_string(40 - s * 10), 10);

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
