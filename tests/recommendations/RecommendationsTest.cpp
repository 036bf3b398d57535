// Recommendations and their lesson videos on the headless platform: the
// server is a scripted stub or the reference server, the player a scripted
// one, time the virtual clock.

#include <gtest/gtest.h>

#include "api/Endpoints.h"
#include "core/ScreenNames.h"
#include "recommendations/Recomendation_Controller.h"
#include "recommendations/RecommendationScreen.h"
#include "recommendations/RecommendationVideo_Controller.h"
#include "recommendations/WebVttCaptions.h"
#include "support/ExamTaker.h"
#include "support/ReferenceServer.h"
#include "support/StubServer.h"
#include "support/TestApp.h"
#include "wire/JsonMapper.h"

namespace zaviro::recommendations {
namespace {

namespace screens = core::screens;
using core::GlobalData;
using testsupport::StubServer;

// Builds one objective. Each reply becomes a question with ids from 500 up and numbers from 1, so
// {3, 0, 8} gives questions 500, 501 and 502, the middle one with reply 0. No replies gives an
// empty list, not a missing one.
wire::Recommendation objective(std::int64_t id, std::string title,
                               std::vector<wire::Content> content = {},
                               std::vector<std::int64_t> replies = {}) {
  wire::Recommendation r;
  r.ObjectiveId = id;
  r.TitleSLang = std::move(title);
  r.Content = std::move(content);
  std::vector<wire::nAssessmentItem> items;
  for (std::size_t i = 0; i < replies.size(); ++i) {
    items.push_back(
        {static_cast<std::int64_t>(500 + i), static_cast<std::int32_t>(i + 1), replies[i], false});
  }
  r.nAssessmentItemList = items;
  return r;
}

// In these tests kind 1 is what the objective button looks for and kind 12 what the whole-lesson
// button looks for; the type is the file extension with its dot.
wire::Content video(std::string path, std::string type, std::int32_t kind) {
  return wire::Content{std::move(path), std::move(type), kind};
}

class RecommendationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both addresses point to the stub, so captions and recommendations are requested from the
    // same scripted server. The base address already ends in a slash, hence the joined path has
    // none in front.
    app.global.WebApiServerURL = stub.baseUrl();
    app.global.VideoServerPath = stub.baseUrl() + "ContentAuthorization/UpLoadFile/";
    // As the result screen leaves it.
    app.global.ExamAttemptId = 77;
    app.global.CatExamModuleId = 2;
    app.global.ExamScopeCourseId = 0;
    // True makes the list ask the server. Coming back from the detail or video screen sets it to
    // false, and the list is then rebuilt from the answer already held.
    app.global.LoadRecomendationsFromServer = true;
  }

  // The defaults are the accepted pair. A new call replaces the answer, and changing status or
  // reason while keeping the list checks that a refusal wins over its content.
  void serve(const std::vector<wire::Recommendation>& list, std::int32_t status = 1,
             std::int32_t reason = 2) {
    wire::RecommendationResponse r;
    r.RecommendationList = list;
    r.Status = status;
    r.Reason = reason;
    stub.on("POST", "/Game/GRS/{RR}", StubServer::Reply{.body = wire::toJson(r)});
  }
  // Finds the list's lines by the panel they were added under, in order, so an index here is the
  // position on the screen.
  std::vector<platform::HeadlessElement*> lines() {
    return app.headless.listItems.itemsUnder("RecommendationContentPanel");
  }
  std::vector<platform::HeadlessElement*> questionButtons() {
    return app.headless.listItems.itemsUnder("Attempted_QuestionsContentPanel");
  }
  // A missing panel and a hidden one both read as "", so text left in a closed dialog is not
  // mistaken for a new message.
  std::string dialog() {
    auto* panel = app.element("MessageDialoge");
    if (panel == nullptr || !panel->visible()) return "";
    return app.element("txtUserMessage")->text();
  }
  std::string shown(const std::string& text) { return app.headless.shaper.display(text); }
  // Half a second covers the request and the building of the lines, so tests can look at the list
  // as soon as this returns.
  void openList() {
    app.start(screens::ExamRecommendations);
    app.advance(0.5);
  }
  // Goes to the detail without the list: the selected recommendation is put where a tap would have
  // left it, and no server answer is needed.
  void openDetail(const wire::Recommendation& r) {
    app.global.SelectedRecommendation = r;
    app.start(screens::RecommendationDetail);
    app.advance(0.1);
  }

  // Members are destroyed in reverse order, so the app goes before the server it talks to.
  StubServer stub;
  testsupport::TestApp app;
};

TEST_F(RecommendationsTest, ListShowsEachObjectiveAndSendsTheAttemptsScope) {
  serve({objective(3, "الكسور"), objective(0, "بلا هدف"), objective(9, "النسبة")});
  openList();
  ASSERT_EQ(stub.received().size(), 1u);
  // The expected body comes from the same builder the app has, with attempt 77, module 2 and
  // course 0 from SetUp. This checks which values are sent, not how they are written.
  EXPECT_EQ(stub.received()[0].body, api::Endpoints::recommendationJson(77, 2, 0));
  auto items = lines();
  ASSERT_EQ(items.size(), 3u);
  // Four spaces follow the title, added after shaping; they are outside the shaped text and have
  // to be joined on here as well.
  EXPECT_EQ(items[0]->text(), shown("الكسور") + "    ");
  EXPECT_EQ(items[1]->text(), shown("بلا هدف") + "    ");
  EXPECT_EQ(items[0]->color(), (platform::Color{48, 80, 79, 255}));
  EXPECT_TRUE(app.global.RecommendationResponse.has_value());
  EXPECT_FALSE(app.element("AsyncLoader")->visible());

  // Objective 0 is listed but opens nothing.
  items[1]->tapHandler()();
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::ExamRecommendations);
  // The log line proves that the tap was handled. Without it, a line with no working handler would
  // also leave the screen unchanged.
  EXPECT_TRUE(app.log().contains("Display recomendation detail of 0"));

  items[2]->tapHandler()();
  app.advance(5);
  EXPECT_EQ(app.screen(), screens::RecommendationDetail);
  EXPECT_EQ(app.global.SelectedObjectiveId, 9);
  EXPECT_EQ(app.element("ObjectiveTitle")->text(), shown("النسبة"));
}

// The objective is looked up by id and the first match wins. Tapping the second line opens the
// first entry with its one question, not the second with three.
TEST_F(RecommendationsTest, DuplicateObjectivesOpenTheFirst) {
  serve({objective(4, "الأول", {}, {1}), objective(4, "الثاني", {}, {1, 0, 2})});
  openList();
  ASSERT_EQ(lines().size(), 2u);
  lines()[1]->tapHandler()();
  app.advance(5);
  ASSERT_EQ(app.screen(), screens::RecommendationDetail);
  EXPECT_EQ(app.global.SelectedRecommendation->TitleSLang, "الأول");
  EXPECT_EQ(questionButtons().size(), 1u);
}

struct RefusalCase {
  std::string name;
  std::int32_t status, reason;
  // True serves an empty list. The refusals serve one objective instead, to show that it is not
  // listed when the status is not 1.
  bool empty;
  std::string message;  // "" for none
};

class ListAnswers : public RecommendationsTest,
                    public ::testing::WithParamInterface<RefusalCase> {};

// The list stays empty in all four cases; what differs is the message, and a reason without a text
// of its own shows no dialog at all.
TEST_P(ListAnswers, SayWhyTheListIsEmpty) {
  const auto& c = GetParam();
  serve(c.empty ? std::vector<wire::Recommendation>{} : std::vector{objective(1, "أ")}, c.status,
        c.reason);
  openList();
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(dialog(), c.message.empty() ? "" : shown(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Every, ListAnswers,
    ::testing::Values(RefusalCase{"NoneRecommended", 1, 2, true,
                                  GlobalData::NO_REcomendation_Exist},
                      RefusalCase{"Error", 0, 3, false, GlobalData::ErrorOccurMessage},
                      RefusalCase{"Sql", 0, 5, false, GlobalData::SQLExceptionMessage},
                      RefusalCase{"OtherReason", 0, 9, false, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(RecommendationsTest, UnreadableAnswersGiveTheConnectionMessage) {
  // The three bodies fail in different ways: nothing at all, text that is not JSON, and valid JSON
  // that is an array where an object is expected.
  for (std::string body : {"", "not json", "[1,2]"}) {
    stub.on("POST", "/Game/GRS/{RR}", StubServer::Reply{.body = body});
    openList();
    EXPECT_TRUE(lines().empty()) << body;
    EXPECT_EQ(dialog(), shown(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE))
        << body;
  }
  // Missing fields: read leniently, nothing crashes.
  stub.on("POST", "/Game/GRS/{RR}",
          StubServer::Reply{.body = R"({"Status":1,"RecommendationList":[{"ObjectiveId":5},{}]})"});
  openList();
  // An entry without fields still gets its line, so two entries give two lines even though the
  // second has neither id nor title.
  EXPECT_EQ(lines().size(), 2u);
}

TEST_F(RecommendationsTest, OfflineHidesThePanelAndRequestsNothing) {
  serve({objective(1, "أ")});
  app.headless.device.setOnline(false);
  openList();
  EXPECT_TRUE(stub.received().empty());
  EXPECT_FALSE(app.element("RecommendationPanel")->visible());
  // The no-network notice is shaped with displayWithTashkeel, unlike the other messages, so
  // comparing it with shown() would use the wrong form.
  EXPECT_EQ(dialog(), app.headless.shaper.displayWithTashkeel(
                          GlobalData::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE));
}

TEST_F(RecommendationsTest, BackFromTheDetailRebuildsTheListFromTheCache) {
  serve({objective(2, "أ", {}, {1})});
  openList();
  lines()[0]->tapHandler()();
  app.advance(5);
  ASSERT_EQ(app.screen(), screens::RecommendationDetail);
  ASSERT_TRUE(app.headless.screens.tap("btnBackButton"));
  app.advance(5);
  ASSERT_EQ(app.screen(), screens::ExamRecommendations);
  EXPECT_FALSE(app.global.LoadRecomendationsFromServer);
  // Still one request after two showings of the list: the second was built from the answer kept in
  // the global data.
  EXPECT_EQ(stub.received().size(), 1u);
  EXPECT_EQ(lines().size(), 1u);
}

struct BackCase {
  bool level, courseWise;
  const char* screen;
};

// The level result is decided first: with it set, the course-wise flag makes no difference. The
// flag counts only when the level result is off.
TEST_F(RecommendationsTest, BackFromTheListGoesToTheResultItCameFrom) {
  serve({});
  for (BackCase c : {BackCase{true, false, screens::ExamResultLevel},
                     BackCase{true, true, screens::ExamResultLevel},
                     BackCase{false, true, screens::ExamResultWithOutDetailButton},
                     BackCase{false, false, screens::ExamResult}}) {
    app.global.LevelResultToDisplay = c.level;
    app.global.CoursetWiseResultDisplay = c.courseWise;
    // Drops a result kept from the previous round, so that each round starts without one and
    // depends on the two flags alone.
    app.global.ExamResultResponse.reset();
    openList();
    app.headless.screens.pressBack();
    app.advance(5);
    EXPECT_EQ(app.screen(), c.screen);
  }
}

TEST_F(RecommendationsTest, QuestionButtonsTakeTheColourOfTheReplyAndOpenTheReview) {
  openDetail(objective(6, "الهدف", {}, {3, 0, 8}));
  auto buttons = questionButtons();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0]->text(), shown("1"));
  EXPECT_EQ(buttons[2]->text(), shown("3"));
  // A question with a reply and one with reply 0 take different colours, which is how the student
  // sees at once what was left out.
  EXPECT_EQ(buttons[0]->color(), (platform::Color{231, 76, 60, 255}));
  EXPECT_EQ(buttons[1]->color(), (platform::Color{244, 196, 60, 255}));
  buttons[1]->tapHandler()();
  app.advance(5);
  // The second button stands for index 1, and objective() numbers its questions from 500, so the
  // review must be asked for item 501.
  EXPECT_EQ(app.global.AssessmentItemIdToDisplay, 501);
  EXPECT_FALSE(app.global.FromMainSummary);
  EXPECT_EQ(app.screen(), screens::Attempted_Queastion_Detail);
}

// A button carries the question's own number in the exam (the ninth reads
// 9, not its place in this list); a server without the number leaves the place.
TEST_F(RecommendationsTest, QuestionButtonsShowTheExamsOwnQuestionNumbers) {
  auto r = objective(6, "الهدف", {}, {3, 0, 8});
  (*r.nAssessmentItemList)[0].QuestionNo = 9;
  (*r.nAssessmentItemList)[1].QuestionNo = 27;
  openDetail(r);
  auto buttons = questionButtons();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0]->text(), shown("9"));
  EXPECT_EQ(buttons[1]->text(), shown("27"));
  // The third question was given no number of its own, so it falls back to its place in the list,
  // index 2 plus 1.
  EXPECT_EQ(buttons[2]->text(), shown("3"));
}

TEST_F(RecommendationsTest, PageReferenceShowsTheBookAndThePage) {
  auto r = objective(6, "الهدف");
  r.BookReference = "كتاب الرياضيات";
  r.PageNo = 42;
  openDetail(r);
  // Book and page are joined first, with the Arabic comma and the word for page, and then shaped
  // as one text; shaping the parts separately could give a different result.
  EXPECT_EQ(app.element("PageReference")->text(), shown("كتاب الرياضيات، صفحة 42"));
}

struct VideoButtonCase {
  std::string name;
  std::vector<wire::Content> content;
  // Chooses the button to tap: true for the objective's video, false for the whole lesson's.
  bool objectiveButton;
  std::string message;  // "" when the video opens
  std::string path;
};

class VideoButtons : public RecommendationsTest,
                     public ::testing::WithParamInterface<VideoButtonCase> {};

// When the video may open, its path is handed over through the global data and the screen changes.
// Otherwise the user stays on the detail with a message that tells a missing video from an
// unusable one.
TEST_P(VideoButtons, OpenOnlyTheFirstVideoOfItsKindWhenItIsAnMp4) {
  const auto& c = GetParam();
  openDetail(objective(6, "الهدف", c.content));
  ASSERT_TRUE(
      app.headless.screens.tap(c.objectiveButton ? "btnObjectiveVideo" : "btnWholeLessonVideo"));
  app.frames.frame();
  if (c.message.empty()) {
    EXPECT_EQ(app.screen(), screens::PlayRecommendationVideo);
    EXPECT_EQ(app.global.RecommendedVideoToPlay, c.path);
  } else {
    EXPECT_EQ(app.screen(), screens::RecommendationDetail);
    EXPECT_EQ(dialog(), shown(c.message));
  }
}

const std::string kPath = "/ContentAuthorization/UpLoadFile/";

// Kind is matched before type. An .avi that comes first among its kind gives the invalid-video
// message even if an .mp4 follows, while a video of another kind is passed over without counting.
INSTANTIATE_TEST_SUITE_P(
    Every, VideoButtons,
    ::testing::Values(
        VideoButtonCase{
            "ObjectiveMp4", {video(kPath + "a.mp4", ".mp4", 1)}, true, "", kPath + "a.mp4"},
        VideoButtonCase{
            "CapitalsAccepted", {video(kPath + "b.MP4", ".MP4", 1)}, true, "", kPath + "b.MP4"},
        VideoButtonCase{"OnlyTheFirstCounts",
                        {video(kPath + "a.avi", ".avi", 1), video(kPath + "b.mp4", ".mp4", 1)},
                        true,
                        GlobalData::Provide_Valid_Video,
                        ""},
        VideoButtonCase{"WholeLessonOfItsOwnKind",
                        {video(kPath + "o.mp4", ".mp4", 1), video(kPath + "w.mp4", ".mp4", 12)},
                        false,
                        "",
                        kPath + "w.mp4"},
        VideoButtonCase{"NoObjectiveVideo",
                        {video(kPath + "w.mp4", ".mp4", 12)},
                        true,
                        GlobalData::Objective_Video_Not_Found,
                        ""},
        VideoButtonCase{
            "NoWholeLessonVideo", {}, false, GlobalData::Whole_Lessaon_Video_Not_Found, ""}),
    [](const auto& info) { return info.param.name; });

// Scroll steps of 0.4 on a view where 0 is the bottom and 1 the top.
struct ScrollCase {
  double from;
  bool up;
  double to;
  const char* upImage;
  const char* downImage;
};

TEST_F(RecommendationsTest, ScrollButtonsStepAndGreyTheirEnd) {
  serve({objective(1, "أ")});
  app.start(screens::ExamRecommendations);
  // Set before the one-second check that decides whether the scroll buttons appear; the test makes
  // the scrollbar visible by hand to stand for a long list.
  app.element("Scrollbar")->setVisible(true);  // a list taller than its view
  app.advance(1.1);
  auto* view = app.element("RecommendationsParentPanel");
  ASSERT_NE(view, nullptr);
  // A step from inside the range may pass the end: 0.8 up gives 1.2. From beyond the end the next
  // step lands on it, so 1.2 up gives 1.0 and -0.1 down gives 0.0. The arrow at the end reached
  // turns grey.
  for (ScrollCase c : {ScrollCase{0.8, true, 1.2, "ArrowTopGrey", "ArrowDown"},
                       ScrollCase{1.2, true, 1.0, "ArrowTopGrey", "ArrowDown"},
                       ScrollCase{0.3, true, 0.7, "ArrowTop", "ArrowDown"},
                       ScrollCase{0.3, false, 0.3 - 0.4, "ArrowTop", "ArrowDownGrey"},
                       ScrollCase{-0.1, false, 0.0, "ArrowTop", "ArrowDownGrey"},
                       ScrollCase{0.9, false, 0.9 - 0.4, "ArrowTop", "ArrowDown"}}) {
    view->setScrollPosition(c.from);
    ASSERT_TRUE(app.headless.screens.tap(c.up ? "ScrollMoveUp" : "ScrollMoveDown"));
    // Steps of 0.4 are not exact in binary, so the position is compared with a small tolerance.
    EXPECT_NEAR(view->scrollPosition(), c.to, 1e-6) << c.from << (c.up ? " up" : " down");
    EXPECT_EQ(app.element("ScrollMoveUp")->image(), c.upImage) << c.from;
    EXPECT_EQ(app.element("ScrollMoveDown")->image(), c.downImage) << c.from;
  }
}

TEST_F(RecommendationsTest, ScrollButtonsShowAfterASecondOnlyWhenTheListCanScroll) {
  serve({objective(1, "أ")});
  for (bool canScroll : {false, true}) {
    app.start(screens::ExamRecommendations);
    app.element("Scrollbar")->setVisible(canScroll);
    // The two waits stand on either side of the one-second mark, at 0.9 and 1.1 seconds. Buttons
    // shown at once or not at all would both fail.
    app.advance(0.9);
    EXPECT_FALSE(app.element("ScrollMoveUp")->visible());
    app.advance(0.2);
    EXPECT_EQ(app.element("ScrollMoveUp")->visible(), canScroll);
    EXPECT_EQ(app.element("ScrollMoveDown")->visible(), canScroll);
  }
}

// --- The lesson video ---

class VideoTest : public RecommendationsTest {
 protected:
  // Time does not advance here, so a test sees the screen as it is before the player is ready. The
  // default name matches the lesson.vtt served in the captions test.
  void open(const std::string& path = "/ContentAuthorization/UpLoadFile/lesson.mp4") {
    app.global.RecommendedVideoToPlay = path;
    app.start(screens::PlayRecommendationVideo);
  }
  // Gives the newest player, or null when none was made. After a retry this is a different object,
  // so fetch it again and do not keep the pointer.
  platform::ScriptedVideoPlayer* player() { return app.headless.video.last(); }
  // The cast gives null when another screen is showing, so a caller has to check it before use.
  RecommendationVideo_Controller* screen() {
    return dynamic_cast<RecommendationVideo_Controller*>(app.app.controller());
  }
  bool spinning() { return app.element("VideoPreparingAnimation")->visible(); }
};

TEST(VideoAddress, EncodesTheFileNameAndAddsTheAccessCode) {
  GlobalData g;
  g.VideoServerPath = "http://h/ContentAuthorization/UpLoadFile/";
  g.ContentAccessCode = "80716";
  struct Case {
    std::string path, url;
  };
  // The name is what follows the two folders, up to the next slash, so "/extra" is dropped and a
  // path with one folder gives an empty name. It is encoded byte by byte: a space becomes %20, a
  // plus %2B, and each Arabic letter its two UTF-8 bytes.
  for (const Case& c : std::vector<Case>{
           {"/ContentAuthorization/UpLoadFile/a b.mp4",
            "http://h/ContentAuthorization/UpLoadFile/a%20b.mp4?accesscode=80716"},
           {"/ContentAuthorization/UpLoadFile/درس.mp4",
            "http://h/ContentAuthorization/UpLoadFile/"
            "%D8%AF%D8%B1%D8%B3.mp4?accesscode=80716"},
           {"/ContentAuthorization/UpLoadFile/a+b&c.mp4/extra",
            "http://h/ContentAuthorization/UpLoadFile/a%2Bb%26c.mp4?accesscode=80716"},
           {"/UpLoadFile/x.mp4", "http://h/ContentAuthorization/UpLoadFile/?accesscode=80716"}}) {
    EXPECT_EQ(RecommendationVideo_Controller::videoUrl(g, c.path), c.url) << c.path;
  }
}

TEST_F(VideoTest, PlaysOnceReadyAndJumpsToOneTenth) {
  open("/ContentAuthorization/UpLoadFile/a b.mp4");
  ASSERT_NE(player(), nullptr);
  EXPECT_EQ(player()->url(), app.global.VideoServerPath + "a%20b.mp4?accesscode=80716");
  EXPECT_TRUE(player()->looping());
  EXPECT_TRUE(spinning());
  EXPECT_FALSE(app.element("BottomBar")->visible());
  app.advance(3);
  EXPECT_TRUE(spinning()) << "no time-out while it never becomes ready";
  // A tenth of the length is rounded down to whole frames: 1005 / 10 gives the 100 checked below.
  player()->becomePrepared(1005);
  app.advance(0.1);
  EXPECT_FALSE(spinning());
  EXPECT_TRUE(app.element("BottomBar")->visible());
  EXPECT_TRUE(player()->isPlaying());
  EXPECT_TRUE(player()->showing());
  EXPECT_EQ(app.element("VideoStatus")->image(), "VideoPauseIcon");
  EXPECT_TRUE(app.log().contains("Playing Video"));
  // The player's address contains the code as a query value, so logging the full address would
  // write it out.
  EXPECT_FALSE(app.log().contains("80716")) << "the access code stays out of the log";
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(screen()->FrameToMoveForwardBackward, 100);
  // Frame 800 is far from the target, so landing on 100 shows that the button goes to the
  // one-tenth mark and not to frame 0 or back by a tenth.
  player()->setFrame(800);
  ASSERT_TRUE(app.headless.screens.tap("btnMoveVideoToFirst"));
  app.advance(0.1);
  EXPECT_EQ(player()->frame(), 100);
  EXPECT_TRUE(player()->isPlaying());
}

TEST_F(VideoTest, SpinnerShowsTwelveImagesInTurnEveryThreeTenths) {
  // The counter lives in the global data and outlasts a screen, so it is reset to make the first
  // image number 0.
  app.global.SpinnerCounter = 0;
  open();
  std::vector<std::string> seen;
  // Fourteen looks are two more than there are images, so the last two must show images 0 and 1
  // again. The image is read before time moves on, which makes the first one count too.
  for (int i = 0; i < 14; ++i) {
    seen.push_back(app.element("VideoLoader")->image());
    app.advance(0.3);
  }
  std::vector<std::string> expected;
  for (int i = 0; i < 14; ++i) expected.push_back("LoadingSpinner_" + std::to_string(i % 12));
  EXPECT_EQ(seen, expected);
}

TEST_F(VideoTest, StepsDoNothingBeforeStartAndMoveThePausedPicture) {
  app.headless.device.setOnline(false);
  open();
  EXPECT_EQ(player(), nullptr) << "nothing plays without the network";
  ASSERT_TRUE(app.headless.screens.tap("btnStepForward"));
  EXPECT_EQ(dialog(), app.headless.shaper.displayWithTashkeel(
                          GlobalData::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE));
  app.headless.device.setOnline(true);
  // The network is back, but it is the tap that makes the player; the screen had not made one
  // while offline.
  ASSERT_TRUE(app.headless.screens.tap("PlayButton"));  // starts without a new check
  app.advance(0.1);
  ASSERT_NE(player(), nullptr);
  player()->becomePrepared(3000);
  app.advance(1);
  player()->setFrame(1000);

  struct Step {
    const char* button;
    std::int64_t frame;
  };
  // Forward adds 200 frames and backward takes 150. The second step starts where the first ended:
  // 1000 to 1200, then 1200 to 1050.
  for (Step s : {Step{"btnStepForward", 1200}, Step{"btnStepBackward", 1050}}) {
    ASSERT_TRUE(app.headless.screens.tap(s.button));
    app.advance(0.1);
    EXPECT_EQ(player()->frame(), s.frame) << s.button;
    EXPECT_TRUE(player()->isPlaying()) << s.button;
  }
  // A step back from 100 would give -50, which has to be held at 0.
  player()->setFrame(100);
  ASSERT_TRUE(app.headless.screens.tap("btnStepBackward"));
  app.advance(0.1);
  EXPECT_EQ(player()->frame(), 0) << "a step never leaves the video";

  ASSERT_TRUE(app.headless.screens.tap("PlayButton"));
  EXPECT_FALSE(player()->isPlaying());
  EXPECT_EQ(app.element("VideoStatus")->image(), "VideoPlayIcon");
  // Paused, a step moves the picture and the lesson stays paused, silently.
  app.element("MessageDialoge")->setVisible(false);  // the no-network notice, read
  for (Step s : {Step{"btnStepForward", 700}, Step{"btnStepBackward", 550}}) {
    // The start frame is set for the first step only, so the second goes on from its result: 500
    // to 700, then back to 550.
    if (s.frame == 700) player()->setFrame(500);
    ASSERT_TRUE(app.headless.screens.tap(s.button));
    // A long wait, so that a playback resuming some time after the step, or a late message, would
    // still be caught.
    app.advance(1.5);
    EXPECT_EQ(player()->frame(), s.frame) << s.button;
    EXPECT_FALSE(player()->isPlaying()) << s.button;
    EXPECT_EQ(app.element("VideoStatus")->image(), "VideoPlayIcon") << s.button;
    EXPECT_FALSE(app.element("MessageDialoge")->visible()) << s.button;
  }
}

TEST_F(VideoTest, TappingTheMiddleOfTheBarSeeksAndSpinsUntilTheFrameIsReady) {
  open();
  player()->becomePrepared(3000);
  app.advance(1.1);
  // The arguments are the tapped position and the bar's width. 320 of 640 is half, so of 3000
  // frames the player goes to 1500.
  app.app.invoke("TrySkip", {"320", "640"});
  EXPECT_EQ(player()->frame(), 1500);
  EXPECT_TRUE(spinning());
  // The player is asked to report the next finished frame, and that report, not the passing of
  // time, ends the spinner and lets the bar move again.
  EXPECT_TRUE(player()->notifying());
  double before = app.element("Progress")->fillAmount();
  // Moves the picture while the seek is still waiting. The bar must ignore this now and show it as
  // 1800 / 3000 = 0.6 once the frame has arrived.
  player()->setFrame(1800);
  app.advance(0.6);
  EXPECT_EQ(app.element("Progress")->fillAmount(), before) << "the bar waits for the frame";
  EXPECT_TRUE(spinning());
  player()->deliverFrame();
  app.advance(0.1);
  EXPECT_FALSE(spinning());
  EXPECT_FALSE(player()->notifying());
  EXPECT_NEAR(app.element("Progress")->fillAmount(), 0.6, 1e-9);
  // Beyond the ends: held at them.
  app.app.invoke("TrySkip", {"-50", "640"});
  EXPECT_EQ(player()->frame(), 0);
  // 900 on a bar of 640 would lie past the last frame, so the seek stops at 3000; a negative
  // position stops at 0 in the same way.
  app.app.invoke("TrySkip", {"900", "640"});
  EXPECT_EQ(player()->frame(), 3000);
}

TEST_F(VideoTest, AVideoThatCannotPlaySaysSoAndCanBeTriedAgain) {
  open();
  player()->fail("HTTP 403");
  app.advance(1.1);
  EXPECT_FALSE(spinning());
  EXPECT_NE(dialog(), "");
  // The play button has to come back after a failure, since it is the way to try again.
  EXPECT_TRUE(app.element("PlayButton")->visible());
  // The old pointer is kept for comparing addresses only and is not used to reach the failed
  // player.
  auto* first = player();
  ASSERT_TRUE(app.headless.screens.tap("PlayButton"));
  app.advance(0.1);
  EXPECT_NE(player(), first) << "a new player tries again";
  player()->becomePrepared(300);
  app.advance(1);
  EXPECT_TRUE(player()->isPlaying());
}

TEST_F(VideoTest, BackLeavesForTheDetailAndForgetsThePlayer) {
  // Back opens the detail screen, which shows the selected recommendation, so one has to be set
  // although the video itself does not need it.
  app.global.SelectedRecommendation = objective(6, "الهدف");
  open();
  player()->becomePrepared(300);
  app.advance(1);
  // Checked first, because the null at the end would prove nothing if the pointer had never been
  // set.
  EXPECT_NE(app.global.videoPlayer, nullptr);
  app.headless.screens.pressBack();
  app.advance(5);
  EXPECT_EQ(app.screen(), screens::RecommendationDetail);
  EXPECT_FALSE(app.global.LoadRecomendationsFromServer);
  EXPECT_EQ(app.global.videoPlayer, nullptr) << "no pointer to a player that has ended";
}

struct CaptionCase {
  std::string name;
  std::string file;
  std::vector<std::pair<double, std::string>> at;  // seconds → text shown
};

class Captions : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(Captions, ShowTheCueOfTheMoment) {
  // Parsing gives back captions even for an unusable file; such a file simply has no text at any
  // moment.
  auto captions = WebVttCaptions::parse(GetParam().file);
  for (const auto& [seconds, text] : GetParam().at) {
    EXPECT_EQ(captions.textAt(seconds), text) << seconds;
  }
}

// A cue includes its start and excludes its end, so at 2.5 the second one is already shown and at
// 60 none is. Settings after the times are left out of the text, and lines are joined with a line
// break. A broken cue is skipped without losing the good one after it.
INSTANTIATE_TEST_SUITE_P(
    Files, Captions,
    ::testing::Values(
        CaptionCase{
            "TwoCues",
            "WEBVTT\n\n1\n00:00:00.000 --> 00:00:02.500\nالكسور\n\n"
            "00:00:02.500 --> 00:01:00.000 align:center\nسطر\nثانٍ\n",
            {{0, "الكسور"}, {2.499, "الكسور"}, {2.5, "سطر\nثانٍ"}, {59.9, "سطر\nثانٍ"}, {60, ""}}},
        CaptionCase{"WindowsLinesAndShortTimes",
                    "\xEF\xBB\xBFWEBVTT\r\n\r\n00:01.000 --> 00:03.000\r\nأ\r\n",
                    {{0.5, ""}, {1, "أ"}, {3, ""}}},
        CaptionCase{"NotWebVtt", "1\n00:00:00,000 --> 00:00:05,000\nأ\n", {{1, ""}}},
        CaptionCase{"BrokenCuesSkipped",
                    "WEBVTT\n\n00:00:05.000 --> 00:00:01.000\nعكسي\n\n"
                    "00:00:xx.000 --> 00:00:09.000\nتالف\n\n"
                    "00:00:01.000 --> 00:00:02.000\n\n"
                    "00:00:06.000 --> 00:00:07.000\nسليم\n",
                    {{1.5, ""}, {3, ""}, {6.5, "سليم"}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(VideoTest, CaptionsFromBesideTheVideoFollowThePicture) {
  // The captions are looked for under the video's own name with the ending .vtt, in the same
  // folder and with an access code.
  stub.on("GET", "/ContentAuthorization/UpLoadFile/lesson.vtt?accesscode",
          StubServer::Reply{.body = "WEBVTT\n\n00:00:00.000 --> 00:00:04.000\nمقدمة\n\n"
                                    "00:00:08.000 --> 00:00:12.000\nالخلاصة\n",
                            .contentType = "text/vtt"});
  open();
  player()->becomePrepared(300);
  app.advance(1.1);
  EXPECT_EQ(app.element("Captions")->text(), shown("مقدمة"));
  EXPECT_TRUE(app.element("Captions")->visible());
  player()->setFrame(125);  // 5 s at 25 frames a second: between cues
  app.advance(0.1);
  EXPECT_FALSE(app.element("Captions")->visible());
  // At 25 frames a second, frame 250 is second 10, inside the cue from 8 to 12. The text follows
  // the frame shown, so it also holds after a seek.
  player()->setFrame(250);
  app.advance(0.1);
  EXPECT_EQ(app.element("Captions")->text(), shown("الخلاصة"));
  auto requests = stub.received();
  ASSERT_FALSE(requests.empty());
  // The scripted player fetches nothing itself, so the first request to arrive is the one for the
  // captions, and it must carry the access code.
  EXPECT_EQ(requests[0].queryValue("accesscode"), app.global.ContentAccessCode);
}

// Captions are optional: a 404 for them hides the line but must not stop the video or bring up an
// error.
TEST_F(VideoTest, NoCaptionsOfferedLeavesTheLineHidden) {
  open();  // the stub answers 404 for the captions
  player()->becomePrepared(300);
  app.advance(2);
  EXPECT_FALSE(app.element("Captions")->visible());
  EXPECT_TRUE(player()->isPlaying());
}

// Through the reference server: the start stage taken, its result, the
// recommendations, one objective, its video.
TEST(RecommendationsReferenceServer, FromAFinishedStartStageToItsLessonVideo) {
  testsupport::ReferenceServer server;
  testsupport::TestApp app;
  testsupport::ExamTaker taker(server.baseUrl());
  auto& g = app.global;
  g.WebApiServerURL = server.baseUrl();
  g.VideoServerPath = server.baseUrl() + "ContentAuthorization/UpLoadFile/";
  g.LoggedInUserDetail = taker.signIn(server.options().demoEmail, server.options().demoPassword);
  g.CatExamModuleId = testsupport::ExamTaker::module;
  // Leaves every third question unanswered, at indexes 2, 5, 8 and so on, and picks the first
  // option elsewhere, so the attempt contains both kinds.
  auto started = taker.takeLevel(1, [](std::size_t i, const wire::ExamAssessmentItemResponse& q) {
    return i % 3 == 2 ? 0 : testsupport::ExamTaker::firstOption(q);
  });
  // What the exam screen leaves for the result.
  g.FromConduction = true;
  g.ExamAttemptId = started.ExamAttemptId;
  g.UnlockLevelResponse = started;
  g.RelationGameLevelandStageId = 1;
  g.LevelResultToDisplay = false;
  g.CoursetWiseResultDisplay = false;
  g.ExamResultBackScene = screens::QudratStages;

  app.start(screens::ExamResult);
  app.advance(3);
  ASSERT_EQ(app.screen(), screens::ExamResult);
  ASSERT_TRUE(app.headless.screens.tap("btnRecommendations"));
  app.advance(5);
  ASSERT_EQ(app.screen(), screens::ExamRecommendations);
  auto items = app.headless.listItems.itemsUnder("RecommendationContentPanel");
  // Checked before the response is opened below: lines on the screen mean that an answer with a
  // list has arrived.
  ASSERT_FALSE(items.empty());
  const auto& list = *g.RecommendationResponse->RecommendationList;
  EXPECT_EQ(items.size(), list.size());
  items[0]->tapHandler()();
  app.advance(5);
  ASSERT_EQ(app.screen(), screens::RecommendationDetail);
  EXPECT_EQ(app.headless.listItems.itemsUnder("Attempted_QuestionsContentPanel").size(),
            list[0].nAssessmentItemList->size());
  // Needs the first objective to have an .mp4 of its own, otherwise the screen would stay on the
  // detail with a message.
  ASSERT_TRUE(app.headless.screens.tap("btnObjectiveVideo"));
  app.advance(0.1);
  ASSERT_EQ(app.screen(), screens::PlayRecommendationVideo);
  auto* player = app.headless.video.last();
  ASSERT_NE(player, nullptr);
  // The start and the access code are checked apart, leaving the file name free, since it depends
  // on which objective comes first.
  EXPECT_EQ(player->url().rfind(g.VideoServerPath, 0), 0u) << player->url();
  EXPECT_NE(player->url().find("?accesscode=" + g.ContentAccessCode), std::string::npos);
}

}  // namespace
}  // namespace zaviro::recommendations
