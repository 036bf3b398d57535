// The attempt history: its lines and chart, the empty history, the scroll
// arithmetic and where a chosen attempt opens.
#include "ResultsFixture.h"
#include "results/AllAttempts_Controller.h"

namespace zaviro::results::test {
namespace {

// The stub's answers are registered and the sent requests looked up under this one string, so a
// change to the route has to be made here for both.
constexpr const char* kHistory = "/Game/GAA/{GAAR}";

// The date takes only the last digit of the id: 901 gives 2026-12-21 and 903 gives 2026-12-23. Ids
// ten apart share a date, so a test that compares dates must keep its ids within one run of ten.
wire::AttemptList attempt(std::int64_t id, std::int32_t total, std::int32_t correct) {
  wire::AttemptList a;
  a.ExamAttemptId = id;
  a.TitleSLang = "الجبر - المستوى 3";
  a.AttemptDateString = "2026-12-2" + std::to_string(id % 10);
  a.TotalQuestions = total;
  a.CorrectQuestions = correct;
  return a;
}

// Status 1 with Reason 2 is the accepted form that the listing tests build on; the refusals below
// carry Status 0 and are written out as raw JSON.
wire::AllExamAttemptsResponse history(std::vector<wire::AttemptList> list) {
  wire::AllExamAttemptsResponse r;
  r.Status = 1;
  r.Reason = 2;
  r.AttemptList = std::move(list);
  return r;
}

class AttemptHistory : public ResultsFixture {
 protected:
  // This level id goes into the request body that the first test compares, and it also decides
  // which result layout an attempt opens.
  AttemptHistory() { app.global.RelationGameLevelandStageId = 33; }
  std::vector<platform::HeadlessElement*> lines() {
    return items(AllAttempts_Controller::ContentPanel);
  }
  // A property that holds something other than text comes back as an empty string, so the
  // comparison fails with a readable difference instead of std::get throwing.
  static std::string field(platform::HeadlessElement* line, std::string_view name) {
    const auto v = line->get(name);
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "";
  }
};

TEST_F(AttemptHistory, ListsEveryAttemptWithItsNumberInArabicDigitsAndItsPercentage) {
  // 30 of 40 is 75, 1 of 8 is 12.5 and is shown as 12, and 0 of 0 must give 0 although there is
  // nothing to divide by.
  answerWith(kHistory, history({attempt(901, 40, 30), attempt(902, 8, 1), attempt(903, 0, 0)}));
  open(screens::AllAttempts);
  const auto placed = lines();
  ASSERT_EQ(placed.size(), 3u);
  const char* titles[] = {"المحاولة ١", "المحاولة ٢", "المحاولة ٣"};
  const char* percentages[] = {"75 % ", "12 % ", "0 % "};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(field(placed[i], "examAttemptTitle"), titles[i]);
    EXPECT_EQ(field(placed[i], "examAttemptPercentage"), percentages[i]);
    EXPECT_EQ(field(placed[i], "examAttemptDate"), "2026-12-2" + std::to_string(i + 1));
    EXPECT_EQ(field(placed[i], "examAttemptId"), std::to_string(901 + i));
  }
  EXPECT_TRUE(visible("ExamHeading"));
  EXPECT_EQ(text("ExamHeading"), "الجبر - المستوى ٣");
  EXPECT_TRUE(visible("AttemptsChart"));
  // The points are the same whole percentages as in the lines, in the same order, without the
  // sign.
  EXPECT_EQ(std::get<std::string>(app.element("AttemptsChart")->get("points")), "75,12,0");
  const auto sent = requestsTo(kHistory);
  ASSERT_EQ(sent.size(), 1u);
  // The body is compared as one string, so its spacing and the order of its keys are part of what
  // this test holds fixed.
  EXPECT_EQ(sent[0].body,
            R"({ "RelationGameLevelandStageId": 33 ,"CatExamModuleId":2,"UserProfileId":70 })");
}

TEST_F(AttemptHistory, EmptyRefusedBlankAndOfflineHistoriesSaySo) {
  // A missing list counts as an empty one. Reason 15 is refused without a message, while a blank
  // body and broken JSON share the message for an unreachable server.
  const std::pair<std::string, std::string> cases[] = {
      {wire::toJson(history({})), GlobalData::Level_Attempt_not_available},
      {R"({"Status":1,"Reason":2})", GlobalData::Level_Attempt_not_available},
      {R"({"Status":0,"Reason":3})", GlobalData::ErrorOccurMessage},
      {R"({"Status":0,"Reason":5})", GlobalData::SQLExceptionMessage},
      {R"({"Status":0,"Reason":15})", ""},
      {"", GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE},
      {"{not json", GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE},
  };
  for (const auto& [body, message] : cases) {
    SCOPED_TRACE(body);
    answer(kHistory, body);
    open(screens::AllAttempts);
    EXPECT_EQ(dialog(), message.empty() ? "" : shown(message));
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(visible("ExamHeading"));
    EXPECT_FALSE(visible("AsyncLoader"));
  }
  app.headless.device.setOnline(false);
  // The count is taken after the earlier cases have sent their requests, so an equal count
  // afterwards means that the offline opening sent none.
  const std::size_t asked = stub.requestCount();
  open(screens::AllAttempts);
  EXPECT_FALSE(visible("AllAttemptPanel"));
  EXPECT_EQ(dialog(), shown(GlobalData::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE, true));
  EXPECT_EQ(stub.requestCount(), asked);
}

TEST_F(AttemptHistory, ScrollArrowsShowOnlyWhenTheListScrollsAndMoveByFourTenths) {
  answerWith(kHistory, history({attempt(901, 4, 4)}));
  // The screen is started without open, so that the test itself steps the clock to 0.5 seconds and
  // then to 1.5, on either side of the one-second wait.
  app.start(screens::AllAttempts);
  app.advance(0.5);
  EXPECT_FALSE(visible("ScrollMoveUp"));  // the check waits a second
  app.advance(1);
  EXPECT_TRUE(visible("ScrollMoveUp"));
  EXPECT_TRUE(visible("ScrollMoveDown"));

  auto* view = app.element("AllAttemptParentPanel");
  struct Step {
    double from;
    const char* arrow;
    double to;
  };
  // The limit is tested before the move and not after it. Down from 0.3 passes the end and lands
  // at -0.1; the next tap starts beyond the end and is set to 0. Up mirrors this: 0.8 goes to 1.2,
  // and 1.2 is set back to 1.
  const Step steps[] = {
      {0.3, "ScrollMoveDown", -0.1}, {-0.1, "ScrollMoveDown", 0.0}, {0.0, "ScrollMoveDown", 0.0},
      {0.8, "ScrollMoveUp", 1.2},    {1.2, "ScrollMoveUp", 1.0},    {0.5, "ScrollMoveUp", 0.9},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.arrow) + " from " + std::to_string(s.from));
    // Each step sets its own starting position, so no row depends on where the previous one ended.
    view->setScrollPosition(s.from);
    ASSERT_TRUE(app.headless.screens.tap(s.arrow));
    app.advance(0.02);
    EXPECT_NEAR(view->scrollPosition(), s.to, 1e-6);
  }

  // A layout whose list fits hides its scroll bar: no arrows.
  answerWith(kHistory, history({attempt(901, 4, 4)}));
  app.start(screens::AllAttempts);
  // The bar has to be hidden between the start and the end of the one-second wait, because the
  // check reads its visibility only then. The history is the same single attempt as above, so the
  // bar alone makes the difference.
  app.element("Scrollbar")->setVisible(false);
  app.advance(2);
  EXPECT_FALSE(visible("ScrollMoveUp"));
  EXPECT_FALSE(visible("ScrollMoveDown"));
}

struct ChoiceCase {
  std::int64_t level;
  std::string opens;
  bool hidesBack;
  bool levelResult;
};

TEST_F(AttemptHistory, ChoosingAnAttemptOpensItsResult) {
  // Level 33 opens the level layout and level 1 the plain one. The last row uses 902 as the level,
  // which is also the id of the tapped attempt, and still expects the plain layout: the level
  // decides, not the attempt.
  const ChoiceCase cases[] = {
      {33, screens::ExamResultLevel, true, true},
      {1, screens::ExamResult, false, false},
      {902, screens::ExamResult, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    app.global.RelationGameLevelandStageId = c.level;
    app.global.HideBackButtonFromResultPage = false;
    // This flag and the two after it start as the opposite of what is expected, so passing
    // requires the tap to write them. The back button flag starts false, so only the first row
    // proves a write to it.
    app.global.LevelResultToDisplay = !c.levelResult;
    app.global.FromConduction = true;
    app.global.CoursetWiseResultDisplay = true;
    answerWith(kHistory, history({attempt(901, 4, 4), attempt(902, 4, 2)}));
    open(screens::AllAttempts);
    const auto placed = lines();
    ASSERT_EQ(placed.size(), 2u);
    tapItem(placed[1]);
    app.advance(0.1);
    EXPECT_EQ(app.screen(), c.opens);
    EXPECT_EQ(app.global.ExamAttemptId, 902);
    EXPECT_FALSE(app.global.FromConduction);
    EXPECT_FALSE(app.global.CoursetWiseResultDisplay);
    EXPECT_EQ(app.global.HideBackButtonFromResultPage, c.hidesBack);
    EXPECT_EQ(app.global.LevelResultToDisplay, c.levelResult);
  }
}

TEST_F(AttemptHistory, BackOpensTheResultLayoutWithoutANetworkCheck) {
  for (bool level : {true, false}) {
    answerWith(kHistory, history({attempt(901, 4, 4)}));
    open(screens::AllAttempts);
    // The flag is set once the history is open, so the layout that Back opens follows its value at
    // the moment of the key press.
    app.global.LevelResultToDisplay = level;
    // Going offline only after the list has loaded means that a network check on the way back
    // would show up as a wrong screen.
    app.headless.device.setOnline(false);
    app.headless.screens.pressBack();
    app.advance(1);
    EXPECT_EQ(app.screen(), level ? screens::ExamResultLevel : screens::ExamResult);
    // The next round loads its history again and needs the network.
    app.headless.device.setOnline(true);
  }
}

TEST_F(AttemptHistory, TenThousandAttemptsAreAllListedAndBadCountsAreHeld) {
  std::vector<wire::AttemptList> many;
  // Correct answers run from 0 to 10 of 10, so the percentages repeat every eleven attempts in
  // steps of ten.
  for (int i = 0; i < 10000; ++i) many.push_back(attempt(100000 + i, 10, i % 11));
  many[17].CorrectQuestions = 14;  // more correct than asked
  many[18].TotalQuestions = -2;
  answerWith(kHistory, history(many));
  open(screens::AllAttempts, 3);
  const auto placed = lines();
  ASSERT_EQ(placed.size(), 10000u);
  EXPECT_EQ(field(placed[9999], "examAttemptTitle"), "المحاولة ١٠٠٠٠");
  EXPECT_EQ(field(placed[17], "examAttemptPercentage"), "100 % ");
  EXPECT_EQ(field(placed[18], "examAttemptPercentage"), "0 % ");
  EXPECT_TRUE(visible("ScrollMoveDown"));
  ASSERT_TRUE(app.headless.screens.tap("ScrollMoveDown"));
  EXPECT_EQ(dialog(), "");
  // Ten thousand is exactly the limit, and the note belongs only to histories longer than that.
  EXPECT_FALSE(visible("AttemptsLimitNote"));
  // The chart draws the latest thirty and knows how many there are.
  std::string latest;
  // The expected points are worked out from the index: 9970 leaves 4 when divided by 11, so the
  // series starts 40,50,60 and falls back to 0 after 100.
  for (int i = 9970; i < 10000; ++i) {
    const int correct = i == 17 ? 14 : i % 11;
    latest += (latest.empty() ? "" : ",") + std::to_string(std::min(correct, 10) * 10);
  }
  EXPECT_EQ(std::get<std::string>(app.element("AttemptsChart")->get("points")), latest);
  // The count covers the whole history, not the thirty points drawn.
  EXPECT_EQ(app.element("AttemptsChart")->number("count"), 10000);
}

TEST_F(AttemptHistory, AHistoryBeyondTheLimitShowsItsLatestAttemptsAndSaysSo) {
  const std::size_t limit = AllAttempts_Controller::MaxLines;
  // Just beyond the limit (read at once) and far beyond it (an answer long
  // enough to be read a slice per frame).
  struct Case {
    std::size_t count;
    const char* firstTitle;
    const char* note;
  };
  // Numbers follow the place in the full history: of 10005 attempts the first five are dropped, so
  // the first line is number 6; of 18000 it is number 8001.
  const Case cases[] = {
      {limit + 5, "المحاولة ٦", "تعرض آخر ١٠٠٠٠ محاولة من ١٠٠٠٥"},
      {limit + 8000, "المحاولة ٨٠٠١", "تعرض آخر ١٠٠٠٠ محاولة من ١٨٠٠٠"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<wire::AttemptList> many;
    for (std::size_t i = 0; i < c.count; ++i)
      many.push_back(attempt(static_cast<std::int64_t>(500000 + i), 4, 2));
    const auto body = wire::toJson(history(many));
    // This guards the second case itself: should the slice grow beyond this body, the test would
    // otherwise pass without reading an answer in slices.
    if (c.count > limit + 5) ASSERT_GT(body.size(), AllAttempts_Controller::ParseSlice);
    answer(kHistory, body);
    open(screens::AllAttempts, 3);
    const auto placed = lines();
    ASSERT_EQ(placed.size(), limit);
    // The first line shown is the first attempt kept, under its own number.
    const auto firstId = std::to_string(500000 + c.count - limit);
    EXPECT_EQ(field(placed[0], "examAttemptTitle"), c.firstTitle);
    // With 10005 attempts the ids run from 500000 to 510004, and the first one kept is 500005.
    EXPECT_EQ(field(placed[0], "examAttemptId"), firstId);
    EXPECT_EQ(field(placed[limit - 1], "examAttemptId"), std::to_string(500000 + c.count - 1));
    EXPECT_TRUE(visible("AttemptsLimitNote"));
    EXPECT_EQ(text("AttemptsLimitNote"), c.note);
    // Dropped attempts still count here, so the chart reports 10005 although 10000 lines are
    // listed.
    EXPECT_EQ(app.element("AttemptsChart")->number("count"), static_cast<double>(c.count));
    // A tap on the first line must open the first kept attempt. A lookup by line position in the
    // full list would give 500000 instead.
    tapItem(placed[0]);
    app.advance(0.1);
    EXPECT_EQ(std::to_string(app.global.ExamAttemptId), firstId);
  }

  // A short history after it hides the note again.
  answerWith(kHistory, history({attempt(901, 4, 4)}));
  open(screens::AllAttempts);
  EXPECT_FALSE(visible("AttemptsLimitNote"));
}

}  // namespace
}  // namespace zaviro::results::test
