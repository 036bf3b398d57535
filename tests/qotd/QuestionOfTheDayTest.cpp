// The question of the day on the headless platform: the page is played by the
// test (RecordingWebView), the server by a scripted stub or the reference
// server, the local copies are the real database file.

#include <gtest/gtest.h>

#include "core/ScreenNames.h"
#include "database/DatabaseManager.h"
#include "qotd/QuestionOfTheDay.h"
#include "support/HostileAnswers.h"
#include "support/ReferenceServer.h"
#include "support/StubServer.h"
#include "support/TestApp.h"
#include "wire/JsonMapper.h"

namespace zaviro::qotd {
namespace {

namespace screens = core::screens;
using testsupport::StubServer;

// Builds an answer with the Status and Reason under which the page displays a question. A replyId
// of 0 leaves it unanswered; another value makes it a question the server already holds a reply
// for.
wire::ExamAssessmentItemResponse question(std::int64_t questionId, std::int64_t itemId,
                                          std::vector<std::int64_t> optionIds,
                                          std::int32_t replyId = 0) {
  wire::ExamAssessmentItemResponse q;
  q.nAssessmentItemId = itemId;
  q.QuestionOfTheDayId = questionId;
  q.nAssessmentQuestion =
      wire::nAssessmentQuestion{1, "<p>كم يساوي ٣ + ٤؟ " + std::to_string(itemId) + "</p>"};
  q.nAssessmentItemStem = wire::nAssessmentItemStem{2, "<b>احسب</b>"};
  std::vector<wire::nAssessmentItemOption> options;
  // An option's text carries its id and its position counts from 1, so ids {11, 12} give "خيار 11"
  // at position 1 and "خيار 12" at position 2.
  for (std::size_t i = 0; i < optionIds.size(); ++i) {
    options.push_back({optionIds[i], "خيار " + std::to_string(optionIds[i]),
                       static_cast<std::int32_t>(i + 1), false});
  }
  q.nAssessmentItemOption = options;
  // Status 1 with Reason 2 is the accepted pair. The Refused and OtherReason cases below change
  // one of the two and the page then gets no call.
  q.Status = 1;
  q.Reason = 2;
  q.ReplyId = replyId;
  return q;
}

StubServer::Reply json(const std::string& body) {
  return StubServer::Reply{.body = body};
}

class QuestionOfTheDayTest : public ::testing::Test {
 protected:
  // The date is fixed because a stored answer counts for the day it was given. Saving is accepted
  // by default, with an answer that carries no options, so the page hears savedSuccessfulQOD()
  // without arguments.
  void SetUp() override {
    app.global.WebApiServerURL = stub.baseUrl();
    app.headless.device.setLocalDate("2026-03-01");
    saveAnswers(1);
  }

  // Puts the user straight into the global data in place of the login screens. It replaces the
  // whole login, so calling it again switches user; module 0 stands for no module chosen.
  void signIn(std::int64_t profile, std::int32_t module = 1) {
    wire::AuthenticationResponse user;
    user.UserLoginInfo = wire::UserLoginInfo{};
    user.UserLoginInfo->Id = profile / 10;
    user.UserLoginInfo->UserProfileId = profile;
    user.UserLoginInfo->CatExamModuleId = module;
    user.UserLoginInfo->AuthenticationType = 1;
    app.global.LoggedInUserDetail = user;
  }

  // The profile is part of the path, so two users can have different questions at once. A second
  // call for the same profile replaces the earlier answer, which the tests use to move to another
  // day or to add a reply.
  void serveToday(const wire::ExamAssessmentItemResponse& q, std::int64_t profile = 50) {
    stub.on("GET", "/Game/GQOTD/" + std::to_string(profile), json(wire::toJson(q)));
  }
  // Status 1 accepts the reply with Reason 2; another status is sent with Reason 3. The route is
  // shared by the test's users, so a call changes the outcome for whoever submits next.
  void saveAnswers(std::int32_t status) {
    wire::ExamAssessmentItemResponse answer;
    answer.Status = status;
    answer.Reason = status == 1 ? 2 : 3;
    stub.on("POST", "/Game/SQOTD/{SQOTDR}", json(wire::toJson(answer)));
  }

  // From the module choice screen's top bar to the loaded page.
  void openFromTopBar() {
    // Starting the app again on this screen lets one test make several visits. A failed ASSERT
    // here ends this helper but not the calling test, which would then go on with the old state.
    app.start(screens::ZaviroExams);
    ASSERT_TRUE(app.headless.screens.tap("btnQueastionOfTheDay"));
    app.frames.frame();
    ASSERT_EQ(app.screen(), screens::QuestionOfTheDay);
    ASSERT_EQ(app.headless.webView.page(), QuestionOfTheDay::PagePath);
    // The web view's script log runs on across visits, so its length is noted before loading
    // finishes. Taken later, it could already include the first call of this visit.
    scriptsBefore = app.headless.webView.scripts().size();
    app.headless.webView.finishLoading();
    // The fetch and the call into the page follow the end of loading, so time has to pass before
    // calls() is read.
    app.advance(0.2);
  }
  // Sends a message as the page would and lets time pass, so that a request it causes has been
  // answered before the next line of the test.
  void page(const std::string& message) {
    app.headless.webView.sendFromPage(message);
    app.advance(0.2);
  }
  // The calls into the page since it loaded.
  std::vector<std::string> calls() const {
    // Copies the tail of the log from scriptsBefore on, so the result belongs to the latest visit
    // and stays valid when more scripts are added.
    const auto& all = app.headless.webView.scripts();
    return {all.begin() + static_cast<std::ptrdiff_t>(scriptsBefore), all.end()};
  }
  // Gives an empty string when the page got no call, so it can also be printed in a failure
  // message without a check first.
  std::string lastCall() const {
    auto c = calls();
    return c.empty() ? "" : c.back();
  }
  // Counts from the start of the test, not of the visit, unlike calls(). Expected sizes therefore
  // add up over visits.
  std::vector<StubServer::Received> posts() const {
    std::vector<StubServer::Received> out;
    for (const auto& r : stub.received())
      if (r.method == "POST") out.push_back(r);
    return out;
  }
  // Adds one for a GET and zero otherwise, whatever the path, over the whole test. An unchanged
  // number after a visit proves that the visit asked the server nothing.
  std::size_t fetches() const {
    std::size_t n = 0;
    for (const auto& r : stub.received()) n += r.method == "GET";
    return n;
  }
  // Gives the test a manager of its own on the app's platform and global data, so the checks read
  // what was really stored and not what the screen still holds in memory.
  db::DatabaseManager database() {
    return db::DatabaseManager(app.headless.platform(), app.global);
  }

  // Declared before the app, so it is built first and destroyed last: the server is still there
  // while the app shuts down.
  StubServer stub;
  testsupport::TestApp app;
  std::size_t scriptsBefore = 0;
};

// Module 0 stops the button before the page is opened: the user stays on the module choice with
// the message, and no web view is created.
TEST_F(QuestionOfTheDayTest, ModuleChoiceWithoutAModuleGivesTheModuleMessage) {
  signIn(50, 0);
  app.start(screens::ZaviroExams);
  ASSERT_TRUE(app.headless.screens.tap("btnQueastionOfTheDay"));
  app.frames.frame();
  EXPECT_EQ(app.screen(), screens::ZaviroExams);
  // Elements hold text already shaped for display, so the expected message has to go through the
  // same shaper before the two are compared.
  EXPECT_EQ(app.element("txtUserMessage")->text(),
            app.headless.shaper.display(core::GlobalData::ExamModuleChooseMessage));
  EXPECT_FALSE(app.headless.webView.isOpen());
}

struct FetchCase {
  std::string name;
  std::string body;
  int status;
  std::string call;  // prefix of the one call into the page; "" for none
};

class FetchAnswers : public QuestionOfTheDayTest,
                     public ::testing::WithParamInterface<FetchCase> {};

TEST_P(FetchAnswers, ChooseWhatThePageShows) {
  const FetchCase& c = GetParam();
  // Set directly and not through serveToday, because these cases also need their own HTTP status
  // and a body that may be empty.
  stub.on("GET", "/Game/GQOTD/50", StubServer::Reply{.status = c.status, .body = c.body});
  signIn(50);
  openFromTopBar();
  ASSERT_EQ(fetches(), 1u);
  if (c.call.empty()) {
    EXPECT_TRUE(calls().empty()) << lastCall();
  } else {
    ASSERT_EQ(calls().size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test;
    // the JSON after the prefix is left open.
    EXPECT_EQ(calls()[0].rfind(c.call, 0), 0u) << calls()[0];
  }
  EXPECT_EQ(app.screen(), screens::QuestionOfTheDay);
}

// Starts from a question that would be displayed and changes one thing, so a case's result can be
// put down to that change.
std::string withChange(const std::function<void(wire::ExamAssessmentItemResponse&)>& change) {
  auto q = question(3, 30, {11, 12, 13, 14});
  change(q);
  return wire::toJson(q);
}

// The opening brace belongs to the prefix: without it "displayItemSingle" would also match the
// ReadOnly call. An item id of 0 means there is no question today, while a refused answer leaves
// the page without a call.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, FetchAnswers,
    ::testing::Values(FetchCase{"Unanswered", withChange([](auto&) {}), 200, "displayItemSingle({"},
                      FetchCase{"AnsweredOnTheServer", withChange([](auto& q) { q.ReplyId = 12; }),
                                200, "displayItemSingleReadOnly({"},
                      FetchCase{"NoneToday", withChange([](auto& q) { q.nAssessmentItemId = 0; }),
                                200, "showQODNotFound()"},
                      FetchCase{"Refused", withChange([](auto& q) { q.Status = 0; }), 200, ""},
                      FetchCase{"OtherReason", withChange([](auto& q) { q.Reason = 3; }), 200, ""},
                      FetchCase{"ServerError", "", 500, "showInternetDisConnectivity()"}),
    [](const auto& info) { return info.param.name; });

class UnreadableFetch : public QuestionOfTheDayTest,
                        public ::testing::WithParamInterface<testsupport::HostileAnswer> {};

// Whatever the unreadable body, the user must end at the disconnection view and not at an endless
// loading picture.
TEST_P(UnreadableFetch, LeavesLoadingForTheDisconnectionView) {
  const auto& c = GetParam();
  stub.on("GET", "/Game/GQOTD/50", StubServer::Reply{.status = c.status, .body = c.body});
  signIn(50);
  openFromTopBar();
  ASSERT_EQ(fetches(), 1u);
  EXPECT_EQ(calls(), std::vector<std::string>{"showInternetDisConnectivity()"});
  EXPECT_EQ(app.screen(), screens::QuestionOfTheDay);
  // Submitting needs a fetched question. Without one there are no ids to put in the request, so
  // the message must have no effect.
  page("submit");
  EXPECT_TRUE(posts().empty()) << "nothing readable was fetched, so nothing is sent";
}

INSTANTIATE_TEST_SUITE_P(Hostile, UnreadableFetch,
                         ::testing::ValuesIn(testsupport::hostileQuestionAnswers()),
                         [](const auto& info) { return info.param.name; });

TEST_F(QuestionOfTheDayTest, TheQuestionReachesThePageAsAJsonLiteral) {
  auto q = question(3, 30, {11, 12, 13, 14});
  // The text holds a quote and a bracket that would end the call, a closing script tag, and a line
  // separator that older JavaScript does not accept inside a string. It must arrive as data,
  // unchanged.
  q.nAssessmentQuestion->RtfQuestion = "\");send('x');//</script>\u2028";
  serveToday(q);
  signIn(50);
  openFromTopBar();
  ASSERT_EQ(calls().size(), 1u);
  const std::string call = calls()[0];
  ASSERT_EQ(call.rfind("displayItemSingle(", 0), 0u);
  ASSERT_EQ(call.back(), ')');
  // "displayItemSingle(" is 18 characters long and the closing bracket one more, so cutting 18
  // from the front and 19 in total leaves just the argument.
  std::string literal = call.substr(18, call.size() - 19);
  auto back = wire::fromJson<wire::ExamAssessmentItemResponse>(literal);
  ASSERT_TRUE(back.has_value()) << literal;
  EXPECT_EQ(back->nAssessmentQuestion->RtfQuestion, q.nAssessmentQuestion->RtfQuestion);
}

struct ReplyCase {
  std::string name;
  std::vector<std::string> messages;  // before "submit"
  std::int64_t sent;
};

class PickedOption : public QuestionOfTheDayTest,
                     public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(PickedOption, IsTheOneSubmitted) {
  // The ids are neither sorted nor equal to their positions, so sending a position in place of an
  // id would show: id 4 stands first and id 5 fourth.
  serveToday(question(3, 30, {4, 17, 9, 5}));
  signIn(50);
  openFromTopBar();
  for (const auto& m : GetParam().messages) page(m);
  page("submit");
  ASSERT_EQ(posts().size(), 1u);
  // The body is read back with the mapper, so the checks concern the fields and do not depend on
  // their order or spacing.
  auto sent = wire::fromJson<wire::QuestionOfTheDayAttemptRequest>(posts()[0].body);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->ReplyOptionId, GetParam().sent);
  EXPECT_EQ(sent->UserProfileId, 50);
  EXPECT_EQ(sent->QuestionOfTheDayId, 3);
  EXPECT_EQ(sent->nAssessmentItemId, 30);
  EXPECT_EQ(sent->CatExamModuleId, 1);
}

// The id runs from after "option-" to the next dash or the end, so "option-5-extra" gives 5. A
// piece that is no number, or 2147483648, one more than a 32-bit integer holds, leaves the earlier
// pick standing.
INSTANTIATE_TEST_SUITE_P(
    Messages, PickedOption,
    ::testing::Values(ReplyCase{"LastPickWins", {"option-17", "option-4"}, 4},
                      ReplyCase{"NoPickSendsZero", {}, 0},
                      ReplyCase{"UnreadablePieceKeepsThePick", {"option-17", "option-x"}, 17},
                      ReplyCase{"OutOfRangeKeepsThePick", {"option-9", "option-2147483648"}, 9},
                      ReplyCase{"PieceEndsAtTheNextDash", {"option-5-extra"}, 5},
                      ReplyCase{"ContainedAnywhere", {"chose option-9"}, 9},
                      ReplyCase{"OtherMessagesIgnored", {"option-5", "Submit", "next"}, 5}),
    [](const auto& info) { return info.param.name; });

TEST_F(QuestionOfTheDayTest, AcceptedReplyIsStoredOnceAndASecondSubmitDoesNothing) {
  // Five options are served on purpose, one more than the stored item has room for.
  serveToday(question(3, 30, {11, 12, 13, 14, 15}));
  signIn(50);
  openFromTopBar();
  page("option-12");
  page("submit");
  EXPECT_EQ(lastCall(), "savedSuccessfulQOD()");
  // After a successful save the same visit must not send again; the count of one post below covers
  // both submits.
  page("submit");
  EXPECT_EQ(posts().size(), 1u);

  auto attempt = database().getQuestionOfTheDayAttempt(50);
  ASSERT_TRUE(attempt.has_value());
  EXPECT_EQ(attempt->ReplyOptionId, 12);
  EXPECT_EQ(attempt->QuestionOfTheDayId, 3);
  // The reply is stored under the device's local date, the one set in SetUp. A later visit
  // compares with it to decide whether the stored answer is still today's.
  EXPECT_EQ(database().getQuestionOfTheDayReplyDate(50), "2026-03-01");
  auto item = database().getItemForQuestionOfTheDay();
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->Question, "<p>كم يساوي ٣ + ٤؟ 30</p>");
  EXPECT_EQ(item->Stem, "<b>احسب</b>");
  // Four slots: the fifth option is not kept.
  EXPECT_EQ(std::vector<std::int64_t>(
                {item->Option1Id, item->Option2Id, item->Option3Id, item->Option4Id}),
            std::vector<std::int64_t>({11, 12, 13, 14}));
  EXPECT_EQ(item->Option4Text, "خيار 14");

  // The page reports that the student has finished with the saved view; this closes the web view
  // and goes back to the screen the visit began on.
  page("submitSuccess");
  EXPECT_EQ(app.screen(), screens::ZaviroExams);
  EXPECT_FALSE(app.headless.webView.isOpen());
}

// Once saved, the page learns which option was right from the save answer,
// so it can show the student's choice against it; a server that keeps the
// right option to itself gets the plain saved view.
TEST_F(QuestionOfTheDayTest, SavedReplyTellsThePageWhichOptionWasRight) {
  struct Case {
    const char* name;
    std::int64_t profile;  // a user of their own: each answers once
    std::int64_t right;    // the option the save answer marks; 0 for none
    std::string call;
  };
  // The arguments are the right option and then the chosen one: 13 marked and 12 picked gives
  // (13,12). With no option marked both are left out, even though a reply was saved.
  for (const Case& c : {Case{"RightOneMarked", 50, 13, "savedSuccessfulQOD(13,12)"},
                        Case{"ChosenOneMarked", 51, 12, "savedSuccessfulQOD(12,12)"},
                        Case{"NoneMarked", 52, 0, "savedSuccessfulQOD()"}}) {
    SCOPED_TRACE(c.name);
    serveToday(question(3, 30, {11, 12, 13, 14}), c.profile);
    auto saved = question(3, 30, {11, 12, 13, 14}, 12);
    // A right value of 0 equals none of the ids 11 to 14, so the third case leaves each option
    // unmarked.
    for (auto& option : *saved.nAssessmentItemOption) option.IsAnswer = option.Id == c.right;
    // Replaces the plain acceptance from SetUp, since the verdict is taken from the options in the
    // save answer.
    stub.on("POST", "/Game/SQOTD/{SQOTDR}", json(wire::toJson(saved)));
    signIn(c.profile);
    openFromTopBar();
    page("option-12");
    page("submit");
    EXPECT_EQ(lastCall(), c.call);
    page("submitSuccess");
  }
}

// The stored answer shows from the device at once; online, the server's
// record of the same reply then adds which option was right.
TEST_F(QuestionOfTheDayTest, StoredAnswerGetsItsVerdictFromTheServerWhenOnline) {
  serveToday(question(3, 30, {11, 12, 13, 14}));
  signIn(50);
  openFromTopBar();
  page("option-12");
  page("submit");
  page("backButton");
  // The server now knows reply 12, and the option at index 2, which is 13, gets marked as the
  // right one. That makes 13 the expected verdict although 12 was chosen.
  auto answered = question(3, 30, {11, 12, 13, 14}, 12);
  (*answered.nAssessmentItemOption)[2].IsAnswer = true;
  serveToday(answered);
  openFromTopBar();
  // The order matters: the stored view has to be on the page before the verdict can be added to
  // it.
  ASSERT_EQ(calls().size(), 2u) << lastCall();
  EXPECT_EQ(calls()[0].rfind("displayItemSingleViewOnly({", 0), 0u) << calls()[0];
  EXPECT_EQ(calls()[1], "showAnswerVerdict(13)");
}

TEST_F(QuestionOfTheDayTest, RefusedReplyStoresNothingAndCanBeSentAgain) {
  serveToday(question(3, 30, {11, 12, 13, 14}));
  // Must come before the submit, as it turns the default acceptance into a refusal; the switch
  // back further down lets the same visit succeed.
  saveAnswers(0);
  signIn(50);
  openFromTopBar();
  page("option-13");
  page("submit");
  EXPECT_EQ(calls().size(), 1u) << lastCall();  // only the question
  EXPECT_FALSE(database().getQuestionOfTheDayAttempt(50).has_value());
  EXPECT_FALSE(database().getItemForQuestionOfTheDay().has_value());
  saveAnswers(1);
  // No option message precedes this second submit. A refusal must leave the visit open for
  // sending, unlike a save, after which a submit is ignored.
  page("submit");
  EXPECT_EQ(posts().size(), 2u);
  EXPECT_EQ(lastCall(), "savedSuccessfulQOD()");
}

TEST_F(QuestionOfTheDayTest,
       SameDayVisitShowsTheStoredAnswerWithoutTheServerAndTheNextDayAsksAgain) {
  serveToday(question(3, 30, {11, 12, 13, 14}));
  signIn(50);
  openFromTopBar();
  page("option-14");
  page("submit");
  page("backButton");
  ASSERT_EQ(fetches(), 1u);

  // With the network off, a visit that still needed the server would end in the disconnection
  // view, so the stored view proves that the device's copy is enough.
  app.headless.device.setOnline(false);  // the stored copy needs no network
  openFromTopBar();
  EXPECT_EQ(fetches(), 1u);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].rfind("displayItemSingleViewOnly({", 0), 0u) << calls()[0];
  // The stored view gets the database item with its numbered slots, not the server's list of
  // options, and the picked id follows as the second argument.
  EXPECT_NE(calls()[0].find("\"Option4Id\":14"), std::string::npos);
  EXPECT_EQ(calls()[0].substr(calls()[0].size() - 4), ",14)");
  page("submit");  // nothing fetched in this visit
  EXPECT_EQ(posts().size(), 1u);
  page("backButton");

  app.headless.device.setOnline(true);
  // One day later the stored reply no longer counts as today's, so the server is asked again and
  // question 4 can be answered.
  app.headless.device.setLocalDate("2026-03-02");
  serveToday(question(4, 40, {21, 22, 23, 24}));
  openFromTopBar();
  EXPECT_EQ(fetches(), 2u);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].rfind("displayItemSingle({", 0), 0u) << calls()[0];
  EXPECT_NE(calls()[0].find("\"QuestionOfTheDayId\":4"), std::string::npos);
}

TEST_F(QuestionOfTheDayTest, TwoUsersOnOneDeviceEachSeeTheirOwnAnswer) {
  // Both answer on the same day, each a question of their own module.
  serveToday(question(3, 30, {11, 12, 13, 14}), 50);
  signIn(50);
  openFromTopBar();
  page("option-12");
  page("submit");
  page("backButton");

  serveToday(question(5, 50, {21, 22, 23, 24}), 60);
  signIn(60);
  openFromTopBar();
  page("option-23");
  page("submit");
  page("backButton");
  ASSERT_EQ(fetches(), 2u);

  // The device's stored question is the second user's now.
  serveToday(question(3, 30, {11, 12, 13, 14}, 12), 50);
  // This user's reply is still stored, but the question beside it is not the one it belongs to.
  // The page must show the server's question 3 with reply 12, not question 5 with a foreign
  // answer.
  signIn(50);
  openFromTopBar();
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].rfind("displayItemSingleReadOnly({", 0), 0u) << calls()[0];
  EXPECT_NE(calls()[0].find("\"ReplyId\":12"), std::string::npos);
  EXPECT_EQ(fetches(), 3u);
  page("backButton");

  // The first user's read-only visit must not have replaced the stored question, or this user
  // would lose the stored view with pick 23.
  signIn(60);
  openFromTopBar();
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].rfind("displayItemSingleViewOnly({", 0), 0u);
  EXPECT_EQ(calls()[0].substr(calls()[0].size() - 4), ",23)");
  // Online, the server is asked for the verdict; it knows no reply of this
  // user's (the stub's answer has none), so the stored view stays as it is.
  EXPECT_EQ(fetches(), 4u);
}

TEST_F(QuestionOfTheDayTest, OfflineShowsTheDisconnectionViewAndStoresNothing) {
  serveToday(question(3, 30, {11, 12, 13, 14}));
  signIn(50);
  app.headless.device.setOnline(false);
  openFromTopBar();
  EXPECT_EQ(calls(), std::vector<std::string>{"showInternetDisConnectivity()"});
  EXPECT_EQ(fetches(), 0u);
  page("backButton");

  app.headless.device.setOnline(true);
  openFromTopBar();
  page("option-11");
  // The network goes after the question was fetched and an option picked. The submit must notice
  // this itself, send nothing and store nothing.
  app.headless.device.setOnline(false);
  page("submit");
  EXPECT_EQ(lastCall(), "showInternetDisConnectivity()");
  EXPECT_TRUE(posts().empty());
  EXPECT_FALSE(database().getQuestionOfTheDayAttempt(50).has_value());
}

TEST_F(QuestionOfTheDayTest, BackReturnsToTheScreenItWasOpenedFrom) {
  serveToday(question(3, 30, {11, 12, 13, 14}));
  signIn(50);
  openFromTopBar();
  EXPECT_EQ(app.global.QueastionOfTheDayPreviousScene, screens::ZaviroExams);
  // The count is taken while the page is open, so the comparison below is about clearing on the
  // way out and not about anything done on opening.
  int clears = app.headless.webView.cacheClears();
  // This is the device's own back button, while the other tests use the page's "backButton"
  // message; both have to leave the page.
  app.headless.screens.pressBack();
  app.frames.frame();
  EXPECT_EQ(app.screen(), screens::ZaviroExams);
  EXPECT_FALSE(app.headless.webView.isOpen());
  EXPECT_GT(app.headless.webView.cacheClears(), clears);
}

// Against the reference server: the demo account answers the day's question
// and sees it again read-only; the server, asked again, knows the answer.
TEST(QuestionOfTheDayReferenceServer, AnsweredAndShownAgainReadOnly) {
  testsupport::ReferenceServer server;
  testsupport::TestApp app;
  app.global.WebApiServerURL = server.baseUrl();
  app.start(screens::Loading);
  app.advance(5);
  ASSERT_TRUE(app.headless.screens.tap("btnLoginWithEmail"));
  app.advance(0.5);
  app.headless.screens.type("txtUserName", server.options().demoEmail);
  app.headless.screens.type("Password", server.options().demoPassword);
  ASSERT_TRUE(app.headless.screens.tap("btnLogin"));
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::ZaviroExams);
  app.global.signedInLogin()->CatExamModuleId = 1;  // as the module choice leaves it

  // Makes one visit and returns its calls into the page. It uses EXPECT throughout, because an
  // ASSERT returns without a value and would not compile in a lambda that returns a vector.
  auto visit = [&] {
    std::size_t before = app.headless.webView.scripts().size();
    EXPECT_TRUE(app.headless.screens.tap("btnQueastionOfTheDay"));
    app.frames.frame();
    EXPECT_EQ(app.screen(), screens::QuestionOfTheDay);
    app.headless.webView.finishLoading();
    app.advance(0.5);
    const auto& all = app.headless.webView.scripts();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  };
  auto first = visit();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(first[0].rfind("displayItemSingle({", 0), 0u) << first[0];
  auto q =
      wire::fromJson<wire::ExamAssessmentItemResponse>(first[0].substr(18, first[0].size() - 19));
  // The list and its size are checked before index 2 is used below, so a short or missing list
  // fails here and does not read past the end.
  ASSERT_TRUE(q && q->nAssessmentItemOption && q->nAssessmentItemOption->size() == 4);
  std::int64_t pick = (*q->nAssessmentItemOption)[2].Id;
  app.headless.webView.sendFromPage("option-" + std::to_string(pick));
  app.headless.webView.sendFromPage("submit");
  app.advance(0.5);
  // The question came with no option marked; the saved answer tells the
  // page which one was right, with the one sent.
  for (const auto& option : *q->nAssessmentItemOption) EXPECT_FALSE(option.IsAnswer) << option.Id;
  const std::string saved = app.headless.webView.scripts().back();
  EXPECT_EQ(saved.rfind("savedSuccessfulQOD(", 0), 0u) << saved;
  const std::string sent = "," + std::to_string(pick) + ")";
  // Guards the subtraction in the next line: with a shorter call the unsigned result would wrap
  // around.
  ASSERT_GT(saved.size(), sent.size());
  EXPECT_EQ(saved.substr(saved.size() - sent.size()), sent) << saved;
  // The test does not know the right answer in advance, so it accepts a call that names one of the
  // question's own options together with the pick.
  bool known = false;
  for (const auto& option : *q->nAssessmentItemOption)
    known = known || saved == "savedSuccessfulQOD(" + std::to_string(option.Id) + sent;
  EXPECT_TRUE(known) << saved << " names one of the question's options as right";
  app.headless.webView.sendFromPage("submitSuccess");
  app.advance(0.5);
  ASSERT_EQ(app.screen(), screens::ZaviroExams);

  auto second = visit();
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].rfind("displayItemSingleViewOnly({", 0), 0u) << second[0];
  EXPECT_EQ(second[0].substr(second[0].size() - std::to_string(pick).size() - 2),
            "," + std::to_string(pick) + ")");
  // Then the server's verdict on that stored reply: the option the save named.
  EXPECT_EQ(second[1], "showAnswerVerdict(" + saved.substr(19, saved.find(',') - 19) + ")");

  // A device without the stored copy asks the server, which knows the answer.
  std::filesystem::remove(app.data / "ZAVIRO.s3db");
  app.headless.webView.sendFromPage("backButton");
  app.advance(0.5);
  auto third = visit();
  ASSERT_EQ(third.size(), 1u);
  EXPECT_EQ(third[0].rfind("displayItemSingleReadOnly({", 0), 0u) << third[0];
  EXPECT_NE(third[0].find("\"ReplyId\":" + std::to_string(pick)), std::string::npos);
}

}  // namespace
}  // namespace zaviro::qotd
