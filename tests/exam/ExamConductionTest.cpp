// The exam engine on the virtual clock: positions and sections, reports,
// skip, passages, timing, time-up, closing, and answers that are never lost.
#include <set>

#include "ExamFixture.h"

namespace zaviro::exam {
namespace {

// Plays exams against a stub server and checks the traces a page message leaves: the calls made to
// the page, the requests the server receives and the rows in the local database. A test describes
// an exam with ExamShape, opens it, sends the messages the page would send and then reads those
// traces. mark() is taken just before the message under test, so that the calls read with it leave
// out what opening and earlier moves produced. Report counts are compared with a count taken
// beforehand for the same reason. Tests of a resumed exam start a second TestApp on a copy of the
// first one's global state.
class ExamConductionTest : public ExamFixture {};

// --- Sections and positions ----------------------------------------------------

struct Layout {
  // With 0 sections the exam is expected to number its questions as one run: 12 questions give the
  // single size 12.
  int questions, sections;
  // Positions count from 0. The first set holds where the previous button is hidden, which is the
  // first question of each section; the second holds where next brings up the section summary
  // instead of moving on.
  std::set<int> previousHidden, sectionSummary;
  // The position at which next asks whether to end the exam.
  int endConfirm;
  std::vector<int> sizes;  // questions per numbered section
};

class SectionWalk : public ExamFixture, public ::testing::WithParamInterface<Layout> {};

// Walks the exam with next, taking the section summary onward where the page
// would, and notes what the page was told at each position.
TEST_P(SectionWalk, PreviousSummaryAndEndFollowOneSectionSize) {
  // The section size is the number of questions divided by the sections, rounded up: 31 over 3
  // gives 11, so sections start at 0, 11 and 22 and the last one holds only 9. Hiding the button,
  // showing the summary and numbering must agree on that one size, or one of the sets below
  // differs.
  const auto& p = GetParam();
  ExamShape s;
  s.questions = p.questions;
  s.sections = p.sections;
  open(s);
  std::set<int> hidden, summaryAt;
  int endAt = -1;
  // Holds the highest question number seen in each section. The map is ordered by section number,
  // so the sizes come out in the order the layout lists them.
  std::map<int, int> perSection;
  for (int i = 0; i < p.questions; ++i) {
    // Reads the calls from the very start, because the searches below run backwards and the last
    // match belongs to the question now on display.
    const auto shown = calls(0);
    // The last question shown tells its previous button and its numbering.
    auto last = std::find_if(shown.rbegin(), shown.rend(), [](const auto& c) {
      return c.starts_with("hidePreviousButton") || c.starts_with("showPreviousButton");
    });
    ASSERT_NE(last, shown.rend());
    if (last->starts_with("hide")) hidden.insert(i);
    auto number = std::find_if(shown.rbegin(), shown.rend(),
                               [](const auto& c) { return c.starts_with("updateQSrNo("); });
    ASSERT_NE(number, shown.rend());
    int q = 0, sec = 0, total = 0;
    ASSERT_EQ(std::sscanf(number->c_str(), "updateQSrNo(%d,%d,%d)", &q, &sec, &total), 3);
    EXPECT_EQ(total, p.sections);
    perSection[sec] = std::max(perSection[sec], q);
    // Taken before next, so a summary shown at an earlier position cannot be counted again at this
    // one.
    const auto m = mark();
    send("next");
    // At the end of a section next only shows the summary and the exam stays where it is. Without
    // nextSection the walk would stay on position 9 while i went on to 10, and every later
    // position would be off.
    if (called("summaryClickSecEndsTimeRemaining", m)) {
      summaryAt.insert(i);
      send("nextSection");
    } else if (called("displayConfirmEndExam", m)) {
      endAt = i;
    }
  }
  EXPECT_EQ(hidden, p.previousHidden);
  EXPECT_EQ(summaryAt, p.sectionSummary);
  EXPECT_EQ(endAt, p.endConfirm);
  std::vector<int> sizes;
  for (const auto& [sec, n] : perSection) sizes.push_back(n);
  EXPECT_EQ(sizes, p.sizes);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SectionWalk,
                         ::testing::Values(Layout{30, 3, {0, 10, 20}, {9, 19}, 29, {10, 10, 10}},
                                           Layout{12, 0, {0}, {}, 11, {12}},
                                           // Numbered and checked with the same size: 11, 11, 9.
                                           Layout{31, 3, {0, 11, 22}, {10, 21}, 30, {11, 11, 9}},
                                           Layout{3, 3, {0, 1, 2}, {0, 1}, 2, {1, 1, 1}}));

// Where an opened exam starts. Answers 0 to 6 lead to 7; an answer on 29, the last position, stays
// on 29 because nothing follows it. A stored area takes precedence over the answers: with 0 and 1
// answered and the area of position 15 stored, the exam starts at 10, the first question of that
// section.
struct Resume {
  const char* name;
  std::vector<int> answered;
  int attemptedSectionOf;  // position whose course area is stored; -1 for none
  int expected;
};

class ResumePosition : public ExamFixture, public ::testing::WithParamInterface<Resume> {};

TEST_P(ResumePosition, StartsAfterTheLastAnswerOrAtTheStoredArea) {
  ExamShape s;
  s.answered = GetParam().answered;
  // The area is looked up in an exam built from the same shape, so the case names a position and
  // does not depend on the area numbers. With -1 the shape keeps its own default.
  if (GetParam().attemptedSectionOf >= 0)
    s.attemptedSection =
        makeExam(s).ExamQuestions->at(GetParam().attemptedSectionOf).CourseExpertyId;
  open(s);
  // Opening the exam already reports, and the first report names the question asked for, which is
  // the starting position.
  const auto reports = itemReports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().NextnAssessmentItemId, itemId(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ResumePosition,
                         ::testing::Values(Resume{"new", {}, -1, 0},
                                           Resume{"sevenAnswered", {0, 1, 2, 3, 4, 5, 6}, -1, 7},
                                           Resume{"lastAnswered", {29}, -1, 29},
                                           Resume{"storedArea", {0, 1}, 15, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExamConductionTest, ACachedQuestionIsShownAtOnceAndReportedWithTheMarker) {
  ExamShape s;
  open(s);
  // The page names an option by a number from 11 to 14, and the last digit is the option's place
  // in the question: option-12 is optionOf(0, 2) on position 0.
  send("option-12");
  send("next");  // fetches 1, reports 0
  send("previous");
  // The network stalls: nothing answers any more.
  answerItemsWith({200, itemJson(), "application/json", StubServer::Delivery::Never});
  const auto m = mark();
  // The message goes straight to the page and the clock moves only 0.02 seconds. As the stub never
  // answers now, the question can only be shown from what was fetched before.
  web().sendFromPage("next");
  app.advance(0.02);
  EXPECT_TRUE(called("displayItemSingle", m)) << ::testing::PrintToString(names(m));
  const auto reports = itemReports();
  // One report from opening, one from the first next and one from this next. The last carries the
  // marker in place of an item id, since the question itself need not be fetched, and still
  // delivers the answer given on 0.
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.back().NextnAssessmentItemId, ExamConduction::CachedItem);
  EXPECT_EQ(reports.back().AttemptednAssessmentItemId, itemId(0));
  EXPECT_EQ(reports.back().ReplyOptionId, optionOf(0, 2));
}

TEST_F(ExamConductionTest, AnOptionIsReportedOnlyWhenItsQuestionIsLeftByNextOrSkip) {
  ExamShape s;
  open(s);
  send("next");                             // 0 → 1
  send("option-13");                        // chosen on 1
  send("previous");                         // back to 0: no report of 1
  send("sb-" + std::to_string(itemId(1)));  // jump to 1: still none
  // Neither previous nor the sb- jump may have reported position 1, although an option was chosen
  // on it.
  for (const auto& r : itemReports()) EXPECT_NE(r.AttemptednAssessmentItemId, itemId(1));
  send("next");  // leaves 1
  const auto r = itemReports().back();
  EXPECT_EQ(r.AttemptednAssessmentItemId, itemId(1));
  EXPECT_EQ(r.ReplyOptionId, optionOf(1, 3));
  EXPECT_EQ(r.NextnAssessmentItemId, itemId(2));
  EXPECT_EQ(r.AttemptedSection, 40);
}

// Position 4 lies inside a section and is skipped at once. Position 9 ends the first section and
// 29 ends the exam; there the page is asked to confirm, each with its own call.
struct SkipCase {
  const char* name;
  int position;
  const char* pageCall;  // "" when the skip happens at once
};

class SkipRules : public ExamFixture, public ::testing::WithParamInterface<SkipCase> {};

// An option is chosen before the skip so that its clearing can be seen: the report and the stored
// row must both go back to 0.
TEST_P(SkipRules, SkipAsksOnlyAtTheEndOfASectionOrOfTheExam) {
  ExamShape s;
  open(s);
  send("sb-" + std::to_string(itemId(GetParam().position)));
  send("option-11");
  // Counted after the jump and the choice, so that only a report caused by the skip can change the
  // number.
  const auto before = itemReports().size();
  const auto m = mark();
  send("skip");
  if (std::string(GetParam().pageCall).empty()) {
    ASSERT_EQ(itemReports().size(), before + 1);
    EXPECT_EQ(itemReports().back().AttemptednAssessmentItemId, itemId(GetParam().position));
    EXPECT_EQ(itemReports().back().ReplyOptionId, 0) << "the skipped question's option is cleared";
    EXPECT_EQ(storedOption(GetParam().position), 0);
  } else {
    EXPECT_TRUE(called(GetParam().pageCall, m)) << ::testing::PrintToString(names(m));
    // While the page is asking, nothing has been skipped yet, so no report may leave.
    EXPECT_EQ(itemReports().size(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SkipRules,
                         ::testing::Values(SkipCase{"ordinary", 4, ""},
                                           SkipCase{"sectionLast", 9,
                                                    "displayConfirmSkipMsgForSectionLast"},
                                           SkipCase{"examLast", 29, "displayConfirmSkipMsg"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExamConductionTest, SkipYesOnTheLastQuestionAsksToEndTheExam) {
  // The confirmed skip has no next question to go to from position 29, so it leads to the question
  // about ending the exam.
  ExamShape s;
  open(s);
  send("sb-" + std::to_string(itemId(29)));
  const auto m = mark();
  send("skipYes");
  EXPECT_TRUE(called("displayConfirmEndExam", m));
}

// Every move onto another question keeps that question's course area, in the
// database and in the level record, so that a resumed exam lands in it.
struct MoveCase {
  const char* name;
  // Positions, not item ids. The moves into the next section start both from its edge (9) and from
  // the middle (5); all of them must arrive at 10.
  int from;
  const char* message;
  int to;
};

class MoveArea : public ExamFixture, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveArea, TheQuestionMovedToStoresItsCourseArea) {
  const auto& p = GetParam();
  auto u = makeExam(ExamShape{});
  // One course area per question, so that a neighbour's area cannot pass.
  for (std::size_t i = 0; i < u.ExamQuestions->size(); ++i)
    (*u.ExamQuestions)[i].CourseExpertyId = 300 + static_cast<std::int32_t>(i);
  openExam(u);
  send("sb-" + std::to_string(itemId(p.from)));
  // The sb- jump leaves the stored area at 0, so the value read after the message was written by
  // that message.
  EXPECT_EQ(sql("SELECT AttemptedSection FROM UserAttempts"), "0");
  send(p.message);
  const std::string area = std::to_string(300 + p.to);
  EXPECT_EQ(sql("SELECT AttemptedSection FROM UserAttempts"), area);
  // The record in memory has to follow the database row, because other code reads the level from
  // the global state without going back to the table.
  EXPECT_EQ(app.global.UnlockLevelResponse->RelationGameLevelandStageData->AttemptedSection,
            300 + p.to);
  ASSERT_FALSE(itemReports().empty());
  EXPECT_EQ(itemReports().back().NextnAssessmentItemId, itemId(p.to));
  EXPECT_EQ(itemReports().back().AttemptedSection, 300 + p.to);

  // The exam opened again from what was stored starts in that area.
  auto again = makeExam(ExamShape{});
  // The rebuilt exam needs the same areas as the first, or the stored number, 304 for a move to
  // position 4, would match none of its questions.
  for (std::size_t i = 0; i < again.ExamQuestions->size(); ++i)
    (*again.ExamQuestions)[i].CourseExpertyId = 300 + static_cast<std::int32_t>(i);
  again.RelationGameLevelandStageData->AttemptedSection =
      std::stoi(sql("SELECT AttemptedSection FROM UserAttempts"));
  testsupport::TestApp next;
  next.global = app.global;
  next.global.UnlockLevelResponse = again;
  next.start(ExamConduction::Name);
  next.headless.webView.finishLoading();
  next.advance(0.1);
  // The stub has received the requests of both apps in one list; bodies that do not parse as item
  // requests are left out.
  std::vector<std::int64_t> asked;
  for (const auto& r : stub.received())
    if (r.path == kItemPath)
      if (auto b = wire::fromJson<wire::ExamAssessmentItemRequest>(r.body))
        asked.push_back(b->NextnAssessmentItemId);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), itemId(p.to));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveArea,
    ::testing::Values(MoveCase{"next", 3, "next", 4}, MoveCase{"skip", 3, "skip", 4},
                      MoveCase{"skipYesAtASectionEnd", 9, "skipYes", 10},
                      MoveCase{"nextSection", 9, "nextSection", 10},
                      MoveCase{"moveToNextSection", 5, "moveToNextSection", 10}),
    [](const auto& info) { return std::string(info.param.name); });

// Positions 1 and 2 share a passage. A freshly fetched question shows the passage view alone until
// the page sends proceed, while a return to it from the cache goes directly to the single view.
TEST_F(ExamConductionTest, APassageIsShownOnArrivalAndTheSingleViewOnReturn) {
  ExamShape s;
  s.paired = {1, 2};
  open(s);
  auto m = mark();
  send("next");  // fetched: the first question of the passage
  // Compares the whole list of calls, so a single view shown along with the passage would fail
  // here.
  EXPECT_EQ(names(m), std::vector<std::string>{"displayItemPaired"});
  m = mark();
  send("proceed");
  EXPECT_TRUE(called("displayItemSingle", m));
  EXPECT_TRUE(calls(m).back().ends_with(",1,77)")) << calls(m).back();
  send("next");  // 2
  m = mark();
  send("previous");  // back to 1, from the cache
  ASSERT_TRUE(called("displayItemSingle", m));
  EXPECT_FALSE(called("displayItemPaired", m));
  EXPECT_TRUE(calls(m).back().ends_with(",1,77)"));
}

// --- Timing --------------------------------------------------------------------

struct TimeCase {
  // A row gives the countdown the page reports, the time used that must be stored and the call a
  // reload must make. For section2, minutes and seconds are taken separately: the finished
  // section's 20 plus 20 - 14 gives 26, and 60 - 30 gives 30. The reload turns them back: 40 - 26
  // is 14 and 60 - 30 is 30.
  const char* name;
  int sections;
  // T is the minutes of one section, TT those of the whole exam. Without sections the countdown
  // runs on TT, so 12-5 out of 30 gives 30 - 12 = 18 and 60 - 5 = 55.
  double T, TT;
  int sectionPosition;  // a question of the section the report comes from
  // The remaining minutes and seconds. The seconds may be 60, as in 0-60, which gives a second
  // part of 0.
  const char* heartbeat;
  int consumedMinutes, consumedSeconds;
  // The arguments are the questions per section, the minutes and seconds left, and the full
  // minutes of the countdown. Without sections the first is the number of all questions and the
  // last the whole exam's time.
  const char* resumeCall;
};

class TimeArithmetic : public ExamFixture, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimeArithmetic, AReportStoresTheTimeUsedAndAReloadResumesTheCountdown) {
  const auto& p = GetParam();
  ExamShape s;
  s.sections = p.sections;
  s.sectionMinutes = p.T;
  s.totalMinutes = p.TT;
  open(s);
  // The reported countdown covers only the current section, so the position decides how many
  // finished sections are added to it.
  send("sb-" + std::to_string(itemId(p.sectionPosition)));
  send(p.heartbeat);
  const auto times = bodies(kTimePath);
  ASSERT_EQ(times.size(), 1u);
  EXPECT_EQ(times[0].ConsumedTimeMinutePart, p.consumedMinutes);
  EXPECT_EQ(times[0].ConsumedTimeSecondPart, p.consumedSeconds);
  EXPECT_EQ(times[0].ExamAttemptId, 800);
  EXPECT_EQ(sql("SELECT ConsumedTimeMinutePart || ':' || ConsumedTimeSecondPart FROM UserAttempts"),
            std::to_string(p.consumedMinutes) + ":" + std::to_string(p.consumedSeconds));

  // The same exam opened again from what was stored.
  ExamShape again = s;
  again.consumedMinutes = p.consumedMinutes;
  again.consumedSeconds = p.consumedSeconds;
  testsupport::TestApp next;
  app.global.UnlockLevelResponse = makeExam(again);
  next.global = app.global;
  next.global.WebApiServerURL = stub.baseUrl();
  next.start(ExamConduction::Name);
  next.headless.webView.finishLoading();
  next.advance(0.1);
  ASSERT_FALSE(next.headless.webView.scripts().empty());
  // The first script matters: the page must get its countdown before anything else.
  EXPECT_EQ(next.headless.webView.scripts().front(), p.resumeCall);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeArithmetic,
    ::testing::Values(TimeCase{"section2", 3, 20, 60, 15, "timerHeartBeat-14-30", 26, 30,
                               "updateQTMinSec(10,14,30,20)"},
                      TimeCase{"noSections", 0, 0, 30, 3, "timerHeartBeat-12-5", 18, 55,
                               "updateQTMinSec(30,12,5,30)"},
                      TimeCase{"wholeSection", 3, 20, 60, 5, "timerHeartBeat-0-60", 20, 0,
                               "updateQTMinSec(10,0,0,20)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The page's own next into the following section and the engine's move when
// a section's time is up both start the new section at its full time, however
// much of the countdown was left.
TEST_F(ExamConductionTest, TheSectionCountdownRestartsOnEitherWayIntoTheNextSection) {
  // Position 9 is the last of the first section and 5 lies in its middle; both ways lead to 10.
  for (const auto& [from, message] :
       std::vector<std::pair<int, std::string>>{{9, "nextSection"}, {5, "moveToNextSection"}}) {
    SCOPED_TRACE(message);
    ExamShape s;
    s.consumedMinutes = 7;
    s.consumedSeconds = 30;
    open(s);
    send("sb-" + std::to_string(itemId(from)));
    // Leaves the countdown at 4:10, so a remainder carried into the new section would be visible
    // in the call.
    send("timerHeartBeat-4-10");
    const auto m = mark();
    send(message);
    const auto after = calls(m);
    EXPECT_NE(std::find(after.begin(), after.end(), "updateQTMinSec(10,20,0,20)"), after.end())
        << ::testing::PrintToString(after);
    EXPECT_EQ(itemReports().back().NextnAssessmentItemId, itemId(10));
  }
}

TEST_F(ExamConductionTest, ANewAttemptStartsAtTheFullCountdown) {
  // The same 60 minute exam with and without sections: a section starts at its own 20 minutes, an
  // undivided exam at the full 60.
  for (int sections : {3, 0}) {
    ExamShape s;
    s.sections = sections;
    s.totalMinutes = 60;
    testsupport::TestApp fresh;
    fresh.global = app.global;
    fresh.global.UnlockLevelResponse = makeExam(s);
    fresh.start(ExamConduction::Name);
    fresh.headless.webView.finishLoading();
    fresh.advance(0.1);
    ASSERT_FALSE(fresh.headless.webView.scripts().empty());
    EXPECT_EQ(fresh.headless.webView.scripts().front(),
              sections ? "updateQTMinSec(10,20,0,20)" : "updateQTMinSec(30,60,0,60)");
  }
}

// The time used is kept locally only once the server has taken it.
TEST_F(ExamConductionTest, TheTimeUsedIsStoredLocallyOnlyOnASuccessfulAnswer) {
  // Success needs both a 200 and a readable body with Status 1. The 500 carries a successful body
  // on purpose, to show that the body alone is not enough.
  const struct {
    const char* name;
    StubServer::Reply reply;
    bool stored;
  } cases[] = {
      {"Success", {200, R"({"Status":1})"}, true},
      {"Refused", {200, R"({"Status":0,"Reason":3})"}, false},
      {"ServerError", {500, R"({"Status":1})"}, false},
      {"Unreadable", {200, "<html>busy</html>"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stub.on("POST", kTimePath, c.reply);
    ExamShape s;
    open(s);
    send("sb-" + std::to_string(itemId(15)));
    // On position 15 this countdown means 26:30 used, the value expected wherever the answer was a
    // success.
    send("timerHeartBeat-14-30");
    ASSERT_GT(count(kTimePath), 0u);
    const auto* L = &*app.global.UnlockLevelResponse->RelationGameLevelandStageData;
    EXPECT_EQ(
        sql("SELECT ConsumedTimeMinutePart || ':' || ConsumedTimeSecondPart FROM UserAttempts"),
        c.stored ? "26:30" : "0:0");
    EXPECT_EQ(L->ConsumedTimeMinutePart, c.stored ? 26 : 0);
    EXPECT_EQ(L->ConsumedTimeSecondPart, c.stored ? 30 : 0);
  }
}

TEST_F(ExamConductionTest, TimeUpEndsTheSectionOrTheSessionByPosition) {
  ExamShape s;
  open(s);
  // The last section begins at 20. Before it the end of time closes only the section, from it on
  // the whole session. The message makes just the one call.
  for (int position : {0, 9, 10, 19, 20, 25, 29}) {
    send("sb-" + std::to_string(itemId(position)));
    const auto m = mark();
    send("endExam");
    EXPECT_EQ(names(m), std::vector<std::string>{position < 20 ? "showSectionTimeEndsMsg"
                                                               : "showSessionTimeEndsMsg"})
        << "at " << position;
  }
}

TEST_F(ExamConductionTest, ALostConnectionIsShownAndTheNextAnsweredReportBringsTheQuestionBack) {
  ExamShape s;
  open(s);
  app.headless.device.setOnline(false);
  auto m = mark();
  send("timerHeartBeat-19-50");
  EXPECT_EQ(names(m), std::vector<std::string>{"showInternetDisConnectivity"});
  EXPECT_EQ(count(kTimePath), 0u) << "nothing is sent without a network";
  // Coming back online shows nothing by itself; the next report that is answered puts the question
  // back first and removes the notice last.
  app.headless.device.setOnline(true);
  m = mark();
  send("timerHeartBeat-19-40");
  const auto n = names(m);
  ASSERT_FALSE(n.empty());
  EXPECT_TRUE(called("displayItemSingle", m)) << ::testing::PrintToString(n);
  EXPECT_EQ(n.back(), "internetConnected");
}

TEST_F(ExamConductionTest, AStoppedServerIsShownAsALostConnectionToo) {
  ExamShape s;
  open(s);
  // An empty 502 reaches the engine over a working network, yet the page must show the same notice
  // as when the device is offline.
  stub.on("POST", kTimePath, {502, ""});
  auto m = mark();
  send("timerHeartBeat-19-50");
  EXPECT_TRUE(called("showInternetDisConnectivity", m));
  stub.on("POST", kTimePath, {200, R"({"Status":1})"});
  m = mark();
  send("timerHeartBeat-19-40");
  EXPECT_TRUE(called("internetConnected", m));
}

// --- Closing -------------------------------------------------------------------

TEST_F(ExamConductionTest, FinishingReportsTheLastAndEveryUnansweredQuestionThenFinishes) {
  ExamShape s;
  // Leaves 3, 7 and the last question, 29, unanswered. The last answer is on 28, so the exam opens
  // on 29.
  for (int i = 0; i < 29; ++i)
    if (i != 3 && i != 7) s.answered.push_back(i);
  open(s);  // resumes on the last question
  // The order the requests leave in (they travel side by side, so the
  // server may see them in another).
  std::vector<platform::HttpRequestSpec> leaving;
  app.http.setSendObserver(
      [&leaving](const platform::HttpRequestSpec& spec) { leaving.push_back(spec); });
  const auto before = itemReports().size();
  send("finishExam");
  const auto all = itemReports();
  // Four reports for three open questions: 29 goes first as the question being left, then 3, 7 and
  // 29 again in the pass over the unanswered ones.
  ASSERT_EQ(all.size(), before + 4);
  for (auto i = before; i < all.size(); ++i) {
    EXPECT_EQ(all[i].NextnAssessmentItemId, ExamConduction::CachedItem);
    EXPECT_EQ(all[i].ReplyOptionId, 0);
  }
  // The current last question, the unanswered ones in exam order, then the finish.
  std::vector<std::string> order;
  for (const auto& spec : leaving) {
    if (spec.url.ends_with(kFinishPath)) {
      order.push_back("finish");
    } else if (spec.url.ends_with(kItemPath)) {
      auto b = wire::fromJson<wire::ExamAssessmentItemRequest>(spec.body);
      // An unreadable body becomes a question mark, so the comparison of the order fails and shows
      // where it was.
      order.push_back(b ? std::to_string(b->AttemptednAssessmentItemId) : "?");
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{std::to_string(itemId(29)), std::to_string(itemId(3)),
                                             std::to_string(itemId(7)), std::to_string(itemId(29)),
                                             "finish"}));
  EXPECT_EQ(count(kFinishPath), 1u);
  // One snapshot for both searches, since an iterator from one list cannot be compared with the
  // end of another.
  const auto received = stub.received();
  const auto finish = std::find_if(received.begin(), received.end(),
                                   [](const auto& r) { return r.path == kFinishPath; });
  EXPECT_TRUE(std::none_of(finish, received.end(), [](const auto& r) {
    return r.path == kItemPath;
  })) << "the finish comes after every report";
  EXPECT_TRUE(screenRequested("ExamResultLevel"));
  EXPECT_EQ(sql("SELECT LevelStatus FROM UserAttempts"), "4");
  // The attempt's row is gone once the exam is finished, while the level's own row stays with its
  // new status.
  EXPECT_EQ(sql("SELECT COUNT(*) FROM ExamAttempt WHERE RelationGameLevelandStageId = 101"), "0");
  EXPECT_TRUE(app.global.FromConduction);
  EXPECT_TRUE(app.global.LevelResultToDisplay);
  EXPECT_EQ(app.global.ExamAttemptId, 800);
}

TEST_F(ExamConductionTest, AllAnsweredWithTheLastCurrentSendsOneReport) {
  // The last question gets its option just before finishing, so the report on leaving it already
  // delivers the answer and no question is left for the second pass.
  ExamShape s;
  for (int i = 0; i < 29; ++i) s.answered.push_back(i);
  open(s);
  send("option-14");
  const auto before = itemReports().size();
  send("finishExam");
  ASSERT_EQ(itemReports().size(), before + 1);
  EXPECT_EQ(itemReports().back().AttemptednAssessmentItemId, itemId(29));
  EXPECT_EQ(itemReports().back().ReplyOptionId, optionOf(29, 4));
  EXPECT_EQ(count(kFinishPath), 1u);
}

TEST_F(ExamConductionTest, TheStartStageOpensTheExamResultAndMarksTheStartPlayed) {
  ExamShape s;
  s.levelId = 1;
  s.questions = 4;
  s.sections = 0;
  s.answered = {0, 1, 2, 3};
  open(s);
  send("finishExam");
  EXPECT_TRUE(screenRequested("ExamResult"));
  EXPECT_FALSE(app.global.LevelResultToDisplay);
  db::DatabaseManager dm(app.headless.platform(), app.global);
  auto pref = dm.getUserPreference(wire::Enumerations::CatUserPreference::QUDRATSTARTLEVELPLAYED);
  ASSERT_TRUE(pref.has_value());
  EXPECT_EQ(pref->Value, "1");
}

// A finished exam keeps its own attempt's ids on the level's row (the result
// screens read them), and only the start stage marks the start as played, in
// the preference of the user's module.
struct FinishCase {
  // Level 1 is the start stage. Module 2 marks the Qudrat preference and module 1 the Tahsili one.
  // The end stage, 902, opens the same result screen as the start but marks neither.
  const char* name;
  std::int64_t levelId;
  std::int32_t module;
  const char* qudratPlayed;
  const char* tahsiliPlayed;
  const char* result;
};

class FinishRecord : public ExamFixture, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishRecord, KeepsTheAttemptsIdsAndMarksOnlyTheStartStage) {
  const auto& p = GetParam();
  app.global.LoggedInUserDetail->UserLoginInfo->CatExamModuleId = p.module;
  ExamShape s;
  s.levelId = p.levelId;
  s.questions = 4;
  s.sections = 0;
  s.answered = {0, 1, 2, 3};
  // Storing and opening are separate steps here, because the row has to be changed in between to
  // hold the ids 11 and 22 that the finish must replace with 700 and 800.
  store(makeExam(s));
  // The row still names an earlier attempt.
  testsupport::SqliteFile(app.data / "ZAVIRO.s3db")
      .exec("UPDATE UserAttempts SET ExamAttemptId = 11, ExamScopeMainId = 22");
  openStored();
  send("finishExam");
  EXPECT_TRUE(screenRequested(p.result));
  EXPECT_EQ(sql("SELECT ExamAttemptId || '/' || ExamScopeMainId || '/' || LevelStatus FROM "
                "UserAttempts WHERE RelationGameLevelandStageId = " +
                std::to_string(p.levelId)),
            "800/700/4");
  namespace P = wire::Enumerations::CatUserPreference;
  db::DatabaseManager dm(app.headless.platform(), app.global);
  // Both preferences are read in every case, so a mark placed in the wrong module is noticed. Each
  // must exist, with 0 standing for not played.
  EXPECT_EQ(dm.getUserPreference(P::QUDRATSTARTLEVELPLAYED)->Value, p.qudratPlayed);
  EXPECT_EQ(dm.getUserPreference(P::TEHSILISTARTLEVELPLAYED)->Value, p.tahsiliPlayed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinishRecord,
    ::testing::Values(FinishCase{"QudratStartStage", 1, 2, "1", "0", "ExamResult"},
                      FinishCase{"TahsiliStartStage", 1, 1, "0", "1", "ExamResult"},
                      FinishCase{"EndStage", 902, 2, "0", "0", "ExamResult"},
                      FinishCase{"SubjectLevel", 101, 2, "0", "0", "ExamResultLevel"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExamConductionTest, TheFinishWaitsForEveryReportAndIsNotSentWhenOneFails) {
  ExamShape s;
  s.questions = 5;
  s.sections = 0;
  // Positions 3 and 4 are open, so finishing has reports to send that can fail.
  s.answered = {0, 1, 2};
  open(s);
  answerItemsWith({500, ""});
  send("finishExam");
  EXPECT_EQ(count(kFinishPath), 0u);
  EXPECT_EQ(app.screen(), ExamConduction::Name);
  // The server is back; the page asks again.
  answerItemsWith({200, itemJson()});
  // The failed attempt must leave the exam able to finish: a second request sends the reports anew
  // and then the one finish.
  send("finishExam");
  EXPECT_EQ(count(kFinishPath), 1u);
}

TEST_F(ExamConductionTest, AFinishWithoutSuccessChangesNothing) {
  ExamShape s;
  s.questions = 3;
  s.sections = 0;
  s.answered = {0, 1, 2};
  open(s);
  stub.on("POST", kFinishPath, {200, R"({"Status":0,"Reason":3})"});
  send("finishExam");
  EXPECT_EQ(app.screen(), ExamConduction::Name);
  // The refusal comes with a 200, so it has to be read from the body. The level stays at 3, in
  // progress, and the page stays open.
  EXPECT_EQ(sql("SELECT LevelStatus FROM UserAttempts"), "3");
  EXPECT_TRUE(web().isOpen());
}

// --- Answers are never lost ----------------------------------------------------

TEST_F(ExamConductionTest, AnOptionIsStoredTheMomentItIsChosen) {
  ExamShape s;
  open(s);
  // With no answer ever coming, the stored option cannot depend on the server having taken it.
  answerItemsWith({200, itemJson(), "application/json", StubServer::Delivery::Never});
  send("option-13");
  EXPECT_EQ(storedOption(0), optionOf(0, 3));
}

TEST_F(ExamConductionTest, AReportThatFailedIsSentAgainUntilAcknowledged) {
  ExamShape s;
  open(s);
  send("option-12");
  answerItemsWith({503, ""});
  send("next");  // the report of 0 fails
  answerItemsWith({200, itemJson()});
  // Counted after the failed report, so that its first sending is not mistaken for the repeat.
  const auto before = itemReports().size();
  send("timerHeartBeat-19-0");  // an answered time report: pending answers go again
  const auto all = itemReports();
  ASSERT_GT(all.size(), before);
  bool resent = false;
  for (auto i = before; i < all.size(); ++i)
    resent |=
        all[i].AttemptednAssessmentItemId == itemId(0) && all[i].ReplyOptionId == optionOf(0, 2);
  EXPECT_TRUE(resent);
  // Acknowledged now: not sent again.
  const auto after = itemReports().size();
  send("timerHeartBeat-18-50");
  for (auto i = after; i < itemReports().size(); ++i)
    EXPECT_NE(itemReports()[i].AttemptednAssessmentItemId, itemId(0));
}

TEST_F(ExamConductionTest, AnAnswerStoredLocallyButNotOnTheServerIsSentOnResume) {
  auto u = makeExam(ExamShape{});
  // Only the local question carries the option. Opening the exam has to notice the difference and
  // send it without any message from the page.
  u.ExamQuestions->at(0).ReplyOptionId = optionOf(0, 3);  // the server's details do not have it
  openExam(u);
  bool sent = false;
  for (const auto& r : itemReports())
    sent |= r.AttemptednAssessmentItemId == itemId(0) && r.ReplyOptionId == optionOf(0, 3);
  EXPECT_TRUE(sent);
}

// --- Bad input -----------------------------------------------------------------

TEST_F(ExamConductionTest, MalformedOrUnknownPageMessagesAreIgnoredWithALogLine) {
  ExamShape s;
  open(s);
  const auto requests = stub.requestCount();
  const auto m = mark();
  // Covers missing, non-numeric and trailing text, numbers too large for 32 bits, an option and an
  // item id the exam does not have, and negative values. The countdown allows at most 60 seconds
  // and the section's 20 minutes, so 5-61 and 21-0 are refused. Message names must match exactly,
  // in case and without a newline.
  for (const char* message :
       {"option-", "option-abc", "option-12x", "option-99", "option-99999999999", "sb-", "sb-1",
        "sb-"
        "-5",
        "timerHeartBeat-", "timerHeartBeat-5", "timerHeartBeat--5-3",
        "timerHeartBeat-99999999999-1", "timerHeartBeat-5-61", "timerHeartBeat-21-0", "Next", "",
        "next\n"}) {
    send(message);
  }
  // Ignoring means no trace at all apart from the log: no request leaves and the page is not
  // called.
  EXPECT_EQ(stub.requestCount(), requests);
  EXPECT_TRUE(calls(m).empty()) << ::testing::PrintToString(calls(m));
  EXPECT_TRUE(app.log().contains("page message ignored"));
  EXPECT_EQ(storedOption(0), 0) << "an option that is not the question's is not stored";
}

TEST_F(ExamConductionTest, TextsReachThePageAsJsonLiterals) {
  ExamShape s;
  open(s);
  wire::ExamAssessmentItemResponse r;
  // The text tries to close the string and the call, and adds a backslash, a line separator and a
  // closing script tag. Each would break the script if it were pasted in without escaping.
  r.nAssessmentQuestion = wire::nAssessmentQuestion{1, "a\"); send('x'); (\"\\\u2028</script>"};
  r.nAssessmentItemOption = std::vector<wire::nAssessmentItemOption>{{11, "x", 1, false}};
  answerItemsWith({200, wire::toJson(r)});
  const auto m = mark();
  send("next");
  ASSERT_TRUE(called("displayItemSingle", m)) << ::testing::PrintToString(calls(m));
  const std::string c = calls(m).back();
  // The argument list is exactly the JSON text and the two numbers.
  const std::string args = c.substr(std::string("displayItemSingle(").size());
  EXPECT_TRUE(c.ends_with(",0,0)")) << c.substr(c.size() - 40);
  // The five characters cut off are the closing ",0,0)". What remains must parse as JSON and give
  // back the question unchanged, which shows that the escaping loses nothing.
  auto parsed = wire::fromJson<wire::ExamAssessmentItemResponse>(args.substr(0, args.size() - 5));
  ASSERT_TRUE(parsed.has_value()) << c;
  EXPECT_EQ(parsed->nAssessmentQuestion->RtfQuestion, r.nAssessmentQuestion->RtfQuestion);
}

TEST_F(ExamConductionTest, BackLeavesForTheStartScreenWithTheLevelInProgress) {
  ExamShape s;
  open(s);
  send("backButton");
  EXPECT_FALSE(web().isOpen());
  EXPECT_TRUE(screenRequested("StartExam"));
  // Leaving is not finishing: the status stays at 3, so the level can be resumed.
  EXPECT_EQ(app.global.UnlockLevelResponse->RelationGameLevelandStageData->LevelStatus, 3);
}

}  // namespace
}  // namespace zaviro::exam
