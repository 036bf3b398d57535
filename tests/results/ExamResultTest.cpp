// The result screen: the server's figures, the ring on the virtual clock,
// the local score records, refusals, course-wise mode and where its buttons
// lead.
#include <cmath>

#include "ResultsFixture.h"
#include "database/DatabaseManager.h"
#include "results/ExamResult_Controller.h"

namespace zaviro::results::test {
namespace {

constexpr const char* kResult = "/Game/GER/{ERR}";
constexpr const char* kHistory = "/Game/GAA/{GAAR}";

// The score checks read the local database back through a manager of their own, so they see what
// was stored and not merely what the session holds.
class ExamResultScreen : public ResultsFixture {
 protected:
  // A level played just now, as the exam screen leaves the session.
  void fromConduction(std::int64_t level) {
    GlobalData& g = app.global;
    g.FromConduction = true;
    g.CoursetWiseResultDisplay = false;
    g.RelationGameLevelandStageId = level;
    g.ExamAttemptId = 5001;
    wire::UnlockLevelResponse played;
    // The optional has to be given a value before the lines below reach into it.
    played.RelationGameLevelandStageData = wire::RelationGameLevelandStage{};
    played.RelationGameLevelandStageData->Id = level;
    // Starting in progress lets a test tell whether the result screen wrote COMPLETED or left the
    // record alone.
    played.RelationGameLevelandStageData->LevelStatus = wire::Enumerations::LevelStatus::INPROGRESS;
    played.RelationGameLevelandStageData->HighestScorer = "N/A";
    // The response must be in the session before the update below, which is handed only the
    // platform and the session and takes the level from there.
    g.UnlockLevelResponse = played;
    // The level's local record, as opening and starting the level left it.
    db::DatabaseManager(app.headless.platform(), g).UpdateRelationGameLevelandStageAttributes();
  }
  wire::RelationGameLevelandStage level(std::int64_t id) {
    db::DatabaseManager dm(app.headless.platform(), app.global);
    return dm.GetRelationGameLevelandStageById(id, kProfileId);
  }
  double ring() { return app.element("FillCircle")->fillAmount(); }
};

struct FigureCase {
  std::int32_t total, correct;
  const char* percentage;
  const char* ring;
};

TEST_F(ExamResultScreen, ShowsTheServersFiguresWithTheRingColourOfTheScore) {
  // Halves go to the even neighbour: 12.5 becomes 12, 37.5 becomes 38 and 62.5 becomes 62. The
  // colour turns green somewhere above 38 and no later than 50, and an exam without questions
  // counts as 0.
  const FigureCase cases[] = {
      {8, 1, "12 %", "RedSCircleprite"},      {8, 3, "38 %", "RedSCircleprite"},
      {8, 5, "62 %", "GreenCircleSprite"},    {3, 2, "67 %", "GreenCircleSprite"},
      {8, 4, "50 %", "GreenCircleSprite"},    {0, 0, "0 %", "RedSCircleprite"},
      {10, 12, "100 %", "GreenCircleSprite"},  // more correct than asked: held at 100
      {10, -3, "0 %", "RedSCircleprite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.correct) + " of " + std::to_string(c.total));
    answerWith(kResult, result(c.total, c.correct, {row(66, 4, 3)}));
    fromConduction(1);
    // Six seconds leave room for the longest fill, since 100 points at thirty a second take about
    // 3.4 seconds.
    open(screens::ExamResult, 6);
    EXPECT_EQ(text("ExamPercentage"), c.percentage);
    EXPECT_EQ(app.element("FillCircle")->image(), c.ring);
    EXPECT_EQ(text("ExamResultDate"), "24/12/2026");
    EXPECT_EQ(text("ExamResultMainHeading"), app.headless.shaper.display("اختبار المرحلة 1"));
    EXPECT_EQ(text("ExamResultDateHeading"), app.headless.shaper.display("تاريخ الإختبار"));
    // The ring may not pass the score by more than a small step. The inner maximum avoids dividing
    // by zero for an empty exam, and the outer one turns a negative score into an empty ring.
    EXPECT_LE(ring(), std::max(0.0, c.correct / std::max(1.0, double(c.total))) + 0.01);
    EXPECT_TRUE(visible("btnDetails"));
    EXPECT_EQ(app.global.ExamScopeCourseId, 0);
    EXPECT_EQ(dialog(), "");
  }
  const auto sent = requestsTo(kResult);
  ASSERT_FALSE(sent.empty());
  // The ids are sent as quoted strings here, unlike the bare numbers in the history request, and
  // the comparison covers the spacing too.
  EXPECT_EQ(sent.back().body, R"({ "ExamAttemptId": "5001","CatExamModuleId":"2" })");
}

TEST_F(ExamResultScreen, RingFillsAtThirtyPointsASecondAndStopsAtTheScore) {
  // 30 of 40 is 75 points, which take 2.5 seconds to fill. The checks after one and two seconds
  // therefore fall within the fill, and the one after three falls behind its end.
  answerWith(kResult, result(40, 30, {row(66, 4, 3)}));
  fromConduction(1);
  app.start(screens::ExamResult);
  app.advance(0.02);  // the answer is in; the ring starts empty
  // The text shows the final figure at once; only the ring is animated.
  EXPECT_EQ(text("ExamPercentage"), "75 %");
  EXPECT_LT(ring(), 0.02);
  app.advance(1);
  EXPECT_NEAR(ring(), 0.30, 0.011);
  app.advance(1);
  EXPECT_NEAR(ring(), 0.60, 0.011);
  app.advance(1);
  const double reached = ring();
  EXPECT_GE(reached, 0.75);
  // The ring stops on the first frame at or past the score, so it can end slightly above it. The
  // allowed 0.006 is 0.6 points, or 0.02 seconds of filling.
  EXPECT_LT(reached, 0.75 + 0.006);  // at most one frame's step beyond
  app.advance(5);
  // Exact equality is meant here: once stopped, the ring must not move at all.
  EXPECT_EQ(ring(), reached);
}

TEST_F(ExamResultScreen, NoRowsHidesTheDetailsButtonAndSaysSoInTheLog) {
  // Without subject rows the percentage still comes from the totals, 4 of 8, and only the way to
  // the details is closed.
  answerWith(kResult, result(8, 4));
  fromConduction(1);
  open(screens::ExamResult);
  EXPECT_EQ(text("ExamPercentage"), "50 %");
  EXPECT_FALSE(visible("btnDetails"));
  EXPECT_TRUE(logged("no subject rows"));
}

TEST_F(ExamResultScreen, ArrivingFromTheExamWritesMyScoreTopScoreAndCompleted) {
  auto r = result(8, 6, {row(66, 8, 6)});
  // The top score differs from the player's own 6, so a mix-up of the two fields would fail below.
  r.HighestScore = 7;
  r.HighestScorer = 16777217;  // the first id a float cannot hold
  answerWith(kResult, r);
  fromConduction(1);
  open(screens::ExamResult);
  const auto written = level(1);
  EXPECT_EQ(written.MyScore, 6);
  EXPECT_EQ(written.HighestScore, 7);
  // The scorer arrives as a number and is stored as text, so each digit has to survive the
  // conversion.
  EXPECT_EQ(written.HighestScorer, "16777217");
  EXPECT_EQ(written.LevelStatus, wire::Enumerations::LevelStatus::COMPLETED);
}

TEST_F(ExamResultScreen, ReopeningFromTheMapWritesOnlyTheTopScore) {
  auto r = result(8, 6, {row(66, 8, 6)});
  r.HighestScore = 8;
  r.HighestScorer = 2147483647;
  answerWith(kResult, r);
  GlobalData& g = app.global;
  g.FromConduction = false;
  g.RelationGameLevelandStageId = 1;
  g.ExamAttemptId = 5001;
  g.ExamResultBackScene = screens::QudratStages;
  fromConduction(1);
  // These two lines must follow the helper, which sets both values. It is called only to create
  // the local record; clearing them afterwards turns the session into a visit from the map.
  g.FromConduction = false;
  g.UnlockLevelResponse.reset();
  // The record is read before the screen opens, because the proof that the player's score was left
  // alone is a comparison with this copy.
  const auto before = level(1);
  open(screens::ExamResult);
  const auto written = level(1);
  EXPECT_EQ(written.HighestScore, 8);
  EXPECT_EQ(written.HighestScorer, "2147483647");
  EXPECT_EQ(written.MyScore, before.MyScore);
  EXPECT_EQ(written.LevelStatus, wire::Enumerations::LevelStatus::INPROGRESS);

  // The level record of an earlier exam does not count without FromConduction.
  fromConduction(1);
  // This time the level response stays in the session, so the cleared flag alone has to prevent
  // the own score and the status from being written.
  g.FromConduction = false;
  const auto again = level(1);
  r.HighestScore = 9;
  answerWith(kResult, r);
  open(screens::ExamResult);
  EXPECT_EQ(level(1).HighestScore, 9);
  EXPECT_EQ(level(1).MyScore, again.MyScore);
  EXPECT_EQ(level(1).LevelStatus, wire::Enumerations::LevelStatus::INPROGRESS);
}

struct RefusalCase {
  std::int32_t reason;
  std::string message;  // empty: nothing shown
};

TEST_F(ExamResultScreen, RefusalsShowTheirMessageWriteNothingAndLeaveTheRingIdle) {
  // Reasons 12 and 0 are refused silently; the other three each have a message of their own.
  const RefusalCase cases[] = {
      {13, GlobalData::ExamAttemptInProgress},
      {3, GlobalData::ErrorOccurMessage},
      {5, GlobalData::SQLExceptionMessage},
      {12, ""},
      {0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    wire::ExamResultResponse refused;
    refused.Status = 0;
    refused.Reason = c.reason;
    answerWith(kResult, refused);
    fromConduction(1);
    open(screens::ExamResult, 4);
    EXPECT_EQ(dialog(), c.message.empty() ? "" : shown(c.message));
    EXPECT_EQ(ring(), 0);
    EXPECT_FALSE(visible("btnDetails"));
    EXPECT_EQ(level(1).LevelStatus, wire::Enumerations::LevelStatus::INPROGRESS);
    // The record made by the helper never received a score, so 0 means that the refusal wrote
    // none.
    EXPECT_EQ(level(1).MyScore, 0);
    // A refusal that could be read stays in the session with its reason, whereas an unreadable
    // answer clears the held result.
    ASSERT_TRUE(app.global.ExamResultResponse.has_value());
    EXPECT_EQ(app.global.ExamResultResponse->Reason, c.reason);
  }
}

TEST_F(ExamResultScreen, BlankOrUnreadableAnswerSaysTheServerIsNotAvailable) {
  // The last body is valid JSON but an array, so being parseable is not enough for an answer to be
  // accepted.
  for (const std::string body : {"", "   ", "<html>busy</html>", "[1,2]"}) {
    SCOPED_TRACE(body);
    // A result is put in place first, since the check that nothing is held afterwards would
    // otherwise pass without any clearing.
    app.global.ExamResultResponse = result(8, 8);  // an earlier attempt's
    answer(kResult, body);
    fromConduction(1);
    open(screens::ExamResult);
    EXPECT_EQ(dialog(), shown(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE));
    EXPECT_FALSE(app.global.ExamResultResponse.has_value());
    EXPECT_FALSE(visible("AsyncLoader"));
  }
}

TEST_F(ExamResultScreen, OfflineHidesThePanelAndSendsNothing) {
  // The device goes offline before the screen opens, so even the first request of this app must be
  // held back, and the count is compared with zero.
  app.headless.device.setOnline(false);
  fromConduction(1);
  open(screens::ExamResult);
  EXPECT_FALSE(visible("ResultDetail"));
  EXPECT_EQ(dialog(), shown(GlobalData::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE));
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST_F(ExamResultScreen, CourseWiseModeShowsOneSubjectOfTheHeldResultWithoutARequest) {
  GlobalData& g = app.global;
  g.ExamResultResponse =
      result(20, 9, {row(66, 4, 3, 801, "جبر"), row(65, 4, 1, 802, "حساب"), row(66, 4, 0, 803)});
  // Only the first row of course 66 counts: 3 of 4 is 75. The totals would give 45, and adding
  // both rows of the course would give 38.
  g.CoursetWiseResultDisplay = true;
  g.CourseIdToDisplayResult = 66;
  // Starting from 0 makes the 801 below proof that the screen wrote it.
  g.ExamScopeCourseId = 0;
  open(screens::ExamResultWithOutDetailButton);
  EXPECT_EQ(text("ExamPercentage"), "75 %");
  EXPECT_EQ(app.element("FillCircle")->image(), "GreenCircleSprite");
  EXPECT_DOUBLE_EQ(ring(), 0.75);  // at once: no animation in this mode
  EXPECT_EQ(text("ExamResultMainHeading"), app.headless.shaper.display("جبر"));
  EXPECT_EQ(text("ExamResultDate"), "24/12/2026");
  EXPECT_EQ(g.ExamScopeCourseId, 801);  // the first row of the course
  EXPECT_EQ(stub.requestCount(), 0u);

  // A course the result does not hold: the layout's texts stay.
  g.CourseIdToDisplayResult = 72;
  open(screens::ExamResultWithOutDetailButton);
  EXPECT_EQ(text("ExamResultMainHeading"),
            app.headless.shaper.display(ExamResult_Controller::CurrentResultHeading));
  EXPECT_EQ(text("ExamPercentage"), "0 %");
  // An unknown course does not reset the scope: 801 is still the value left by the first opening.
  EXPECT_EQ(g.ExamScopeCourseId, 801);
  EXPECT_EQ(stub.requestCount(), 0u);
}

struct BackCase {
  std::string backScene;
  std::string expected;
};

TEST_F(ExamResultScreen, BackGoesToTheTrimmedBackSceneOrTheStageMap) {
  // Blanks and tabs around a name are removed first, so a name of blanks alone counts as empty and
  // falls back to the stage map.
  const BackCase cases[] = {
      {"", screens::QudratStages},
      {"    ", screens::QudratStages},
      {"\t ZaviroExams  ", screens::ZaviroExams},
      {screens::QudratStages, screens::QudratStages},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.backScene + "'");
    answerWith(kResult, result(8, 4, {row(66, 4, 3)}));
    fromConduction(1);
    app.global.ExamResultBackScene = c.backScene;
    open(screens::ExamResult);
    ASSERT_TRUE(app.headless.screens.tap("btnBackButton"));
    app.advance(1);
    EXPECT_EQ(app.screen(), c.expected);
    // Escape does the same.
    open(screens::ExamResult);
    // The back scene is not set again after the button was used, so this also shows that leaving
    // the screen keeps it.
    app.headless.screens.pressBack();
    app.advance(1);
    EXPECT_EQ(app.screen(), c.expected);
  }
}

TEST_F(ExamResultScreen, HiddenBackButtonAlsoHoldsTheBackKey) {
  answerWith(kResult, result(8, 4));
  // The flag is set before opening, where it decides whether the button is visible; the key has to
  // obey it as well, or the player could leave by that way.
  app.global.HideBackButtonFromResultPage = true;
  app.global.RelationGameLevelandStageId = 31;
  open(screens::ExamResultLevel);
  EXPECT_FALSE(visible("btnBackButton"));
  app.headless.screens.pressBack();
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::ExamResultLevel);
}

struct ButtonCase {
  std::string button;
  std::string expected;
  bool needsNetwork;
};

TEST_F(ExamResultScreen, ButtonsLeadToTheirScreensAndTheNetworkOnesCheckFirst) {
  const ButtonCase cases[] = {
      {"btnDetails", screens::ExamResultSubjectWise, false},
      {"btnAnswers", screens::ExamResultAnswers, true},
      {"btnAllAttempts", screens::AllAttempts, true},
  };
  for (const auto& c : cases) {
    for (bool online : {true, false}) {
      SCOPED_TRACE(c.button + (online ? " online" : " offline"));
      answerWith(kResult, result(8, 4, {row(66, 4, 3)}));
      // The previous round may have ended offline, and the result can only load online. The state
      // under test is set after the screen has opened, so that it affects the tap alone.
      app.headless.device.setOnline(true);
      fromConduction(1);
      open(screens::ExamResult);
      app.headless.device.setOnline(online);
      ASSERT_TRUE(app.headless.screens.tap(c.button));
      app.advance(1);
      if (online || !c.needsNetwork) {
        EXPECT_EQ(app.screen(), c.expected);
      } else {
        EXPECT_EQ(app.screen(), screens::ExamResult);
        EXPECT_EQ(dialog(), shown(GlobalData::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE));
        // A refused tap stays on this screen but hides the result panel along with showing the
        // message.
        EXPECT_FALSE(visible("ResultDetail"));
      }
    }
  }
  // The recommendations are asked for afresh.
  answerWith(kResult, result(8, 4, {row(66, 4, 3)}));
  // The loop above ended with an offline round.
  app.headless.device.setOnline(true);
  open(screens::ExamResult);
  // The flag is cleared after opening, so only the tap can be what sets it.
  app.global.LoadRecomendationsFromServer = false;
  ASSERT_TRUE(app.headless.screens.tap("btnRecommendations"));
  EXPECT_TRUE(app.global.LoadRecomendationsFromServer);
}

TEST_F(ExamResultScreen, KeepsThePreviousAttemptAtTheLevelForTheSubjectChange) {
  wire::AllExamAttemptsResponse history;
  history.Status = 1;
  history.Reason = 2;
  // The attempt before the current one in the list is the previous one: 5001 is current, so 4000
  // is fetched.
  history.AttemptList = std::vector<wire::AttemptList>(2);
  (*history.AttemptList)[0].ExamAttemptId = 4000;
  (*history.AttemptList)[1].ExamAttemptId = 5001;
  answerWith(kHistory, history);
  answerWith(kResult, result(8, 4, {row(66, 4, 3)}));
  fromConduction(31);
  open(screens::ExamResultLevel);
  // This holds the current attempt's id, not the previous one's: it tells which attempt the kept
  // result was fetched for.
  EXPECT_EQ(app.global.PreviousAttemptResultFor, 5001);
  ASSERT_TRUE(app.global.PreviousAttemptResult.has_value());
  const auto results = requestsTo(kResult);
  // One request is for the attempt shown and the second for the one before it; the stub gives both
  // the same answer.
  ASSERT_EQ(results.size(), 2u);
  // The quotes are part of the search, so 4000 has to be the whole value and not a piece of a
  // longer number.
  EXPECT_NE(results[1].body.find("\"4000\""), std::string::npos);
  EXPECT_EQ(dialog(), "");
}

}  // namespace
}  // namespace zaviro::results::test
