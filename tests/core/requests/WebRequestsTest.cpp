/*
 * Runs the three ways of sending a request (polled, awaited and form) against a scripted local
 * server, and checks what reaches the screen, the log and the credential store. Small coroutines
 * play the part of screens and note the records they act on in `handled`; messages land in `shown`
 * with their virtual time. A test spawns such a task, moves time with one of two frame drivers and
 * compares the results. An answer that is held back must be released, taken in by the client and
 * then followed by a frame before a task can act on it.
 */
#include "core/requests/WebRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api/Endpoints.h"
#include "core/FrameDriver.h"
#include "core/GlobalData.h"
#include "platform/Log.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/MemoryCredentialStore.h"
#include "support/ClosedPort.h"
#include "support/PumpUntil.h"
#include "support/RecordingElement.h"
#include "support/StubServer.h"
#include "support/TaggingShaper.h"
#include "wire/AccountRecords.h"
#include "wire/Enumerations.h"

namespace zaviro::core {
namespace {

using namespace std::chrono_literals;
using core::MessageTexts;
using platform::Micros;
using testsupport::pumpUntil;
using testsupport::StubServer;
using testsupport::TaggingShaper;
namespace Reason = wire::Enumerations::WebRequestReasonList;
namespace RequestTypes = wire::Enumerations::WebAPIRequestTypes;

// One frame at 60 per second, in microseconds. Expected times are often a round value plus one
// such frame.
constexpr Micros kFrame = 16'667;

// A message as it was handed to the dialog, already shaped, with the virtual time of the call.
// Equality includes the time, so comparing two lists also checks when the messages came.
struct Shown {
  std::string heading;
  std::string text;
  Micros at;
  bool operator==(const Shown&) const = default;
};

// Lets GoogleTest print a readable message when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  return out << "{" << shown.heading << " | " << shown.text << " @" << shown.at << "}";
}

// What the screen under test did with an answer.
struct Handled {
  std::int32_t reason;
  Micros at;
};

// A screen's request task the way screens write it: send, and on Success
// act; other codes show their message.
core::Task<> polledScreen(WebRequests web, WebRequests::Screen screen, std::string url,
                          std::vector<Handled>& handled, const platform::Clock& clock) {
  auto record = co_await web.polled<wire::ServerResponse>(WebRequests::get(url), screen);
  // Without a record the user has already been told by polled, so the screen just ends.
  if (!record) co_return;
  if (record->Reason == Reason::Success) {
    handled.push_back({record->Reason, clock.now()});
  } else {
    // Shows nothing for a code without a text, which is why the cases with reason 0 and 99 expect
    // an empty `shown`.
    web.showReasonMessage(record->Reason, screen);
  }
}

// The same behind the internet check.
core::Task<> checkedScreen(WebRequests web, WebRequests::Screen screen, platform::Element* panel,
                           std::string url, std::vector<Handled>& handled,
                           const platform::Clock& clock) {
  // Runs before anything is sent: when the check answers false the task ends here, without a
  // request and without a loader.
  if (!web.InternetAvailable(screen, panel)) co_return;
  co_await polledScreen(web, screen, std::move(url), handled, clock);
}

// Passes no Screen, so an awaited request has no loader to show and no dialog to report to.
core::Task<> awaitedScreen(WebRequests web, std::string url, std::vector<Handled>& handled,
                           const platform::Clock& clock) {
  auto record = co_await web.awaited<wire::ServerResponse>(WebRequests::get(url));
  if (record) handled.push_back({record->Reason, clock.now()});
}

core::Task<> formScreen(WebRequests web, WebRequests::Screen screen, std::string url,
                        std::vector<Handled>& handled, const platform::Clock& clock) {
  auto record = co_await web.form<wire::AuthenticationResponse>(WebRequests::get(url), screen);
  // Hands on any record whatever its reason. Unlike polledScreen it shows no text for a reason
  // code.
  if (record) handled.push_back({record->Reason, clock.now()});
}

class WebRequestsTest : public ::testing::Test {
 protected:
  WebRequestsTest() {
    global.WebApiServerURL = stub.baseUrl();
    // Takes in network answers at the start of every frame, so a task resumed in that frame
    // already finds its answer. Without it, running frames would not move the client on.
    scheduler.addFrameStartHook([this] { http.poll(); });
  }

  WebRequests::Screen screen() {
    WebRequests::Screen s;
    s.AsyncLoader = &loader;
    s.SceneLoadingBar = &bar;
    // The virtual time is noted inside the callback, so it is the time of the message itself and
    // not that of a later check.
    s.showMessage = [this](const std::string& heading, const std::string& text) {
      shown.push_back({heading, text, clock.now()});
    };
    return s;
  }
  std::string url(const std::string& path) { return stub.baseUrl() + path; }
  void spawn(core::Task<> task) { scope->spawn(std::move(task)); }
  // Waits (in real time, bounded) until the client has taken in every answer
  // that is on its way; the tasks see it on the next frame.
  void answerArrives() {
    ASSERT_TRUE(pumpUntil(http, [&] { return http.inFlight() == 0; }));
  }

  // Builds the message expected when no usable answer came. The heading is a parameter because a
  // form request reports a transport error under the error heading, while the other uses take the
  // alert heading.
  static Shown notAvailable(Micros at,
                            const std::string& heading = MessageTexts::Alert_Dialog_Heading) {
    return {TaggingShaper::display(heading),
            TaggingShaper::display(
                MessageTexts::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE),
            at};
  }

  StubServer stub;  // first made, last gone: its connections close before it stops
  platform::CurlHttpClient http;
  platform::VirtualClock clock;
  core::Scheduler scheduler{clock};
  // Frames that hold the virtual clock until an answer on its way has come in.
  core::FrameDriver driver{clock, scheduler, &http, 10s, kFrame};
  // Frames for answers the test holds back: such a request holds the clock
  // for 100 ms of real time once, then virtual time runs on. Whatever the test
  // needs to have happened for real it waits for with pumpUntil.
  core::FrameDriver impatient{clock, scheduler, &http, 100ms, kFrame};
  core::GlobalData global;
  platform::MemoryLog log;
  TaggingShaper shaper;
  platform::HeadlessDevice device;
  testsupport::RecordingElement loader{"AsyncLoader"};
  testsupport::RecordingElement bar{"SceneLoadingBar"};
  std::vector<Shown> shown;
  std::vector<Handled> handled;
  WebRequests web{global, http, log, shaper, device};
  // Held by pointer so that a test can end the screen with reset(). It is declared last and
  // therefore destroyed first, while the client, the elements and the lists its tasks refer to
  // still exist.
  std::unique_ptr<core::TaskScope> scope = std::make_unique<core::TaskScope>(scheduler);
};

// --- Polled request -----------------------------------------------------------

TEST_F(WebRequestsTest, Polled_AnswerAfterAFifthOfASecond_IsActedOnInTheFrameItArrives) {
  StubServer::Reply reply{200, R"({"Status":1,"Reason":2})"};
  reply.delivery = StubServer::Delivery::WhenReleased;
  stub.on("GET", "/user/UV/1234", reply);
  // spawn runs the task up to its first wait, so the loader is up and the slider at 0 before any
  // frame has run.
  spawn(polledScreen(web, screen(), url("user/UV/1234"), handled, clock));
  EXPECT_TRUE(loader.visible());
  EXPECT_EQ(bar.value(), 0.0);
  // Waits in real time until the server has the request; virtual time alone does not guarantee
  // that it got there.
  ASSERT_TRUE(pumpUntil(http, [&] { return stub.requestCount() == 1; }));

  impatient.advance(0.2);
  EXPECT_TRUE(handled.empty());

  stub.release("GET", "/user/UV/1234");
  answerArrives();
  EXPECT_TRUE(handled.empty()) << "acted on outside a frame";
  driver.frame();
  ASSERT_EQ(handled.size(), 1u);
  // The clock stood at 200000 when the answer came in, and the next frame ends at 216667. The
  // answer is not kept back until the next whole second.
  EXPECT_EQ(handled[0].at, platform::secondsToMicros(0.2) + kFrame);
  EXPECT_FALSE(loader.visible());
  EXPECT_TRUE(shown.empty());
}

TEST_F(WebRequestsTest, Polled_NoAnswer_ShowsNotAvailableAtThe45thPollAndIgnoresALateAnswer) {
  StubServer::Reply reply{200, R"({"Status":1,"Reason":2})"};
  reply.delivery = StubServer::Delivery::WhenReleased;
  stub.on("GET", "/user/UV/1234", reply);
  spawn(polledScreen(web, screen(), url("user/UV/1234"), handled, clock));
  ASSERT_TRUE(pumpUntil(http, [&] { return stub.requestCount() == 1; }));

  // Stops 10 ms before the limit, so this check and the next one enclose the 45 s mark.
  impatient.advance(44.99);
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(loader.visible());
  impatient.advance(0.01);
  ASSERT_FALSE(shown.empty());
  // Whatever is shown has to be this one message at exactly 45 s.
  for (const auto& s : shown) EXPECT_EQ(s, notAvailable(platform::secondsToMicros(45)));
  EXPECT_FALSE(loader.visible());
  EXPECT_EQ(scope->liveTasks(), 0u);
  EXPECT_EQ(http.inFlight(), 0u) << "the abandoned request was not cancelled";

  // Remembers the count, so the check after the late answer sees only what that answer might add.
  const std::size_t shownAtLimit = shown.size();
  stub.release("GET", "/user/UV/1234");
  // Waits until the server has dealt with its first answer; otherwise the checks below could pass
  // just because nothing had been sent yet.
  ASSERT_TRUE(stub.waitForDelivery(0, 10s));
  impatient.advance(5);
  EXPECT_TRUE(handled.empty());
  EXPECT_EQ(shown.size(), shownAtLimit);
  EXPECT_EQ(stub.requestCount(), 1u) << "a request is never retried";
}

TEST_F(WebRequestsTest, Polled_SliderFollowsProgressAtEachPoll) {
  // The fixed part takes 32 characters, so 968 of padding make a body of 1000 bytes and the
  // progress is easy to work out.
  StubServer::Reply reply{200, R"({"Status":1,"Reason":2,"Pad":")" + std::string(968, 'x') + "\"}"};
  ASSERT_EQ(reply.body.size(), 1000u);
  reply.delivery = StubServer::Delivery::WhenReleased;
  reply.sendFirst = 400;
  stub.on("GET", "/user/UV/1", reply);
  spawn(polledScreen(web, screen(), url("user/UV/1"), handled, clock));
  // The 400 bytes must have arrived before time moves, or the poll could read a smaller share.
  ASSERT_TRUE(pumpUntil(http, [&] { return http.answerBytesReceived() == 400; }));

  impatient.advance(1.0);  // the second poll
  // The last value is 400 / 1000 = 0.4. The history holds every value written, so an extra write
  // between the polls would fail here.
  EXPECT_EQ(bar.history(platform::prop::value),
            (std::vector<platform::PropertyValue>{0.0, 0.0, 0.4}));
  stub.release("GET", "/user/UV/1");
  answerArrives();
  driver.frame();
  EXPECT_EQ(handled.size(), 1u);
}

// One answer of the server and what the screen should make of it. `reasonText` is read only for
// the outcome ReasonText and may stay null for the others.
struct JudgementCase {
  const char* name;
  int status;
  const char* contentType;
  std::string body;
  enum Outcome { Acted, Nothing, NotAvailable, ReasonText } outcome;
  const std::string* reasonText = nullptr;
};

class PolledJudgementTest : public WebRequestsTest,
                            public ::testing::WithParamInterface<JudgementCase> {};

TEST_P(PolledJudgementTest, JudgesTheBody) {
  const JudgementCase& c = GetParam();
  stub.on("GET", "/Game/GQOTD/7", {c.status, c.body, c.contentType});
  spawn(polledScreen(web, screen(), url("Game/GQOTD/7"), handled, clock));
  // A tenth of a second is enough because `driver` stops the virtual clock until the answer is in.
  driver.advance(0.1);

  EXPECT_FALSE(loader.visible());
  // Whatever the outcome, the task must have ended and not still be waiting for a better answer.
  EXPECT_EQ(scope->liveTasks(), 0u);
  switch (c.outcome) {
    case JudgementCase::Acted:
      EXPECT_EQ(handled.size(), 1u);
      EXPECT_TRUE(shown.empty());
      break;
    case JudgementCase::Nothing:
      EXPECT_TRUE(handled.empty());
      EXPECT_TRUE(shown.empty());
      break;
    case JudgementCase::NotAvailable:
      EXPECT_TRUE(handled.empty());
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].heading, TaggingShaper::display(MessageTexts::Alert_Dialog_Heading));
      EXPECT_EQ(shown[0].text,
                TaggingShaper::display(
                    MessageTexts::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE));
      break;
    case JudgementCase::ReasonText:
      EXPECT_TRUE(handled.empty());
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].heading, TaggingShaper::display(MessageTexts::Alert_Dialog_Heading));
      EXPECT_EQ(shown[0].text, TaggingShaper::display(*c.reasonText));
      break;
  }
  // An empty body is left out because an empty string is found at position 0 of any log text, so
  // the check would fail for every entry.
  if (!c.body.empty()) {
    for (const auto& entry : log.entries()) {
      EXPECT_EQ(entry.text.find(c.body), std::string::npos) << "body logged";
    }
  }
}

const char* kJson = "application/json";

// A byte order mark and white space around the record are accepted. "{}" is a readable record with
// reason 0, which has no text, so nothing is shown. A field of the wrong type makes the whole
// answer unreadable and gives the not-available message, even with status 200.
INSTANTIATE_TEST_SUITE_P(
    Answers, PolledJudgementTest,
    ::testing::Values(
        JudgementCase{"Success", 200, kJson, R"({"Status":1,"Reason":2})", JudgementCase::Acted},
        JudgementCase{"WrappedInWhiteSpaceAndByteOrderMark", 200, kJson,
                      "\xEF\xBB\xBF \r\n{\"Status\":1,\"Reason\":2}\n", JudgementCase::Acted},
        JudgementCase{"EmptyObjectHasReasonZero", 200, kJson, "{}", JudgementCase::Nothing},
        JudgementCase{"UnknownReason", 200, kJson, R"({"Status":0,"Reason":99})",
                      JudgementCase::Nothing},
        JudgementCase{"ErrorReason", 200, kJson, R"({"Status":0,"Reason":3})",
                      JudgementCase::ReasonText, &MessageTexts::ErrorOccurMessage},
        JudgementCase{"ReasonInAnHttpErrorAnswer", 500, kJson, R"({"Status":0,"Reason":5})",
                      JudgementCase::ReasonText, &MessageTexts::SQLExceptionMessage},
        JudgementCase{"HtmlErrorPage", 500, "text/html",
                      "<!DOCTYPE html><html><body><h1>500 Internal Server Error</h1></body></html>",
                      JudgementCase::NotAvailable},
        JudgementCase{"EmptyBody", 200, kJson, "", JudgementCase::NotAvailable},
        JudgementCase{"OnlyWhiteSpace", 200, kJson, " \r\n\t ", JudgementCase::NotAvailable},
        JudgementCase{"ArrayInsteadOfObject", 200, kJson, "[]", JudgementCase::NotAvailable},
        JudgementCase{"FieldOfTheWrongType", 200, kJson, R"({"Status":1,"Reason":"two"})",
                      JudgementCase::NotAvailable},
        JudgementCase{"CutOff", 200, kJson, R"({"Status":1,"Rea)", JudgementCase::NotAvailable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestsTest, Polled_ScreenEndedBeforeTheAnswer_ActsOnNothingAndCancelsTheTransfer) {
  // Big enough that writing it to a closed connection must fail.
  StubServer::Reply reply{200, R"({"Status":1,"Reason":2})" + std::string(32 << 20, ' ')};
  // The 32 MiB of spaces after the record are still valid JSON, so the size alone would not keep
  // the answer from being read.
  reply.delivery = StubServer::Delivery::WhenReleased;
  stub.on("GET", "/Game/GQOTD/7", reply);
  spawn(polledScreen(web, screen(), url("Game/GQOTD/7"), handled, clock));
  ASSERT_TRUE(pumpUntil(http, [&] { return stub.requestCount() == 1; }));
  impatient.advance(0.5);

  // Destroying the scope destroys the suspended task and with it the request. The count below is
  // already 0 without a frame or a poll in between.
  scope.reset();  // the screen is replaced, between frames
  EXPECT_EQ(http.inFlight(), 0u);
  stub.release("GET", "/Game/GQOTD/7");
  // The result of the delivery is fixed only once the server has tried to write, so this wait must
  // come before it is read.
  ASSERT_TRUE(stub.waitForDelivery(0, 10s));
  EXPECT_EQ(stub.delivered(0), false) << "the connection outlived its screen";

  impatient.advance(2);
  EXPECT_TRUE(handled.empty());
  EXPECT_TRUE(shown.empty());
}

TEST_F(WebRequestsTest, Polled_OfflineDevice_ShowsNoConnectionAndSendsNothing) {
  stub.on("GET", "/Game/GQOTD/7", {200, R"({"Status":1,"Reason":2})"});
  device.setOnline(false);
  testsupport::RecordingElement panel("AllAttemptPanel");
  spawn(checkedScreen(web, screen(), &panel, url("Game/GQOTD/7"), handled, clock));
  driver.advance(2);

  // The time is 0 because the check runs during spawn, before the first frame.
  EXPECT_EQ(
      shown,
      (std::vector<Shown>{
          {TaggingShaper::display(MessageTexts::Alert_Dialog_Heading),
           TaggingShaper::display(MessageTexts::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE), 0}}));
  // The check switches the panel on first and off again when it finds the device offline, so both
  // steps appear in the history.
  EXPECT_EQ(panel.history(platform::prop::visible),
            (std::vector<platform::PropertyValue>{true, false}));
  // wasSet tells a loader that was never touched from one that was shown and hidden again, which
  // visible() cannot.
  EXPECT_FALSE(loader.wasSet(platform::prop::visible));
  EXPECT_EQ(stub.requestCount(), 0u);
  EXPECT_TRUE(handled.empty());
}

// --- Internet check -----------------------------------------------------------

struct InternetCase {
  const char* name;
  bool reachable;
  bool hasDialog;
  WebRequests::Shaping shaping;
  bool answer;
  bool panelVisible;
  std::string shownText;  // "" when nothing is shown
};

class InternetAvailableTest : public WebRequestsTest,
                              public ::testing::WithParamInterface<InternetCase> {};

TEST_P(InternetAvailableTest, AnswersAndTells) {
  const InternetCase& c = GetParam();
  device.setOnline(c.reachable);
  auto s = screen();
  // A Screen without a callback stands for a screen that has no message dialog.
  if (!c.hasDialog) s.showMessage = nullptr;
  testsupport::RecordingElement panel("RecommendationPanel");
  // Starts hidden, so a visible panel afterwards can only come from the check.
  panel.setVisible(false);

  EXPECT_EQ(web.InternetAvailable(s, &panel, c.shaping), c.answer);
  EXPECT_EQ(panel.visible(), c.panelVisible);
  if (c.shownText.empty()) {
    EXPECT_TRUE(shown.empty());
  } else {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].heading, TaggingShaper::display(MessageTexts::Alert_Dialog_Heading));
    EXPECT_EQ(shown[0].text, c.shownText);
  }
  // No panel at all is fine too.
  EXPECT_EQ(web.InternetAvailable(s, nullptr, c.shaping), c.answer);
}

// In the last case the answer is true although the device is offline: with no dialog to tell the
// user, the caller is let through to send its request, while the panel is still hidden. The
// diacritics case differs only in the shaping of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, InternetAvailableTest,
    ::testing::Values(
        InternetCase{"Online", true, true, WebRequests::Shaping::Default, true, true, ""},
        InternetCase{
            "Offline", false, true, WebRequests::Shaping::Default, false, false,
            TaggingShaper::display(MessageTexts::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE)},
        InternetCase{
            "OfflineWithDiacritics", false, true, WebRequests::Shaping::WithTashkeel, false, false,
            TaggingShaper::tashkeel(MessageTexts::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE)},
        InternetCase{"OfflineWithoutMessageDialog", false, false, WebRequests::Shaping::Default,
                     true, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Awaited request ----------------------------------------------------------

TEST_F(WebRequestsTest, Awaited_WaitsPastThePollLimitWithoutLoaderOrMessage) {
  StubServer::Reply reply{200, R"({"Status":1,"Reason":2})"};
  reply.delivery = StubServer::Delivery::WhenReleased;
  stub.on("GET", "/Game/GQOTD/42", reply);
  spawn(awaitedScreen(web, url("Game/GQOTD/42"), handled, clock));
  // Goes well past the 45 s at which the other two patterns give up; an awaited request has no
  // such limit.
  impatient.advance(60);
  EXPECT_TRUE(handled.empty());
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(loader.wasSet(platform::prop::visible));

  stub.release("GET", "/Game/GQOTD/42");
  answerArrives();
  driver.frame();
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].reason, Reason::Success);
  // 60 s plus one frame, 60016667: the wait ends in the first frame after the answer came in.
  EXPECT_EQ(handled[0].at, platform::secondsToMicros(60) + kFrame);
}

// --- Form request -------------------------------------------------------------

struct BuildCase {
  // `built` says whether a request is expected at all. When it is false the test returns early and
  // the fields after it are not read.
  const char* name;
  std::int32_t type;
  bool built;
  platform::HttpMethod method;
  std::string body;
  bool jsonHeader;
};

class GetRequestToProcessTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(GetRequestToProcessTest, BuildsGetAndPostOnly) {
  const BuildCase& c = GetParam();
  // The braces in the address check that it is passed on exactly as given.
  auto data = WebRequests::GetRequestToProcess("http://127.0.0.1:9/user/RS/{RR}",
                                               R"({"Email":"a@b.sa"})", c.type);
  ASSERT_EQ(data != nullptr, c.built);
  // Needed before the checks below, which look into the request.
  if (!data) return;
  EXPECT_EQ(data->spec().method, c.method);
  EXPECT_EQ(data->spec().url, "http://127.0.0.1:9/user/RS/{RR}");
  EXPECT_EQ(data->spec().body, c.body);
  using Header = std::pair<std::string, std::string>;
  const std::vector<Header> expected =
      c.jsonHeader ? std::vector<Header>{{"Content-Type", "application/json"}}
                   : std::vector<Header>{};
  EXPECT_EQ(data->spec().headers, expected);
  // Building does not send: nothing goes out until the request is handed to WaitForRequest, so no
  // server is needed here.
  EXPECT_FALSE(data->isSent());
}

// GET drops the JSON it was given and sets no header, while POST keeps it as the body and declares
// its type. PUT and 0 give a null pointer.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GetRequestToProcessTest,
    ::testing::Values(BuildCase{"Get", RequestTypes::GET, true, platform::HttpMethod::Get, "",
                                false},
                      BuildCase{"Post", RequestTypes::POST, true, platform::HttpMethod::Post,
                                R"({"Email":"a@b.sa"})", true},
                      BuildCase{"Put", RequestTypes::PUT, false, {}, "", false},
                      BuildCase{"None", 0, false, {}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestsTest, WaitForRequest_ShowsProgressEveryFrameThenRaisesTheFlagAndLogsNoBody) {
  // 75 fixed characters and 925 of padding make 1000 bytes. The password stands in the body, so a
  // logged body would be caught at the end.
  const std::string body =
      R"({"UserLoginInfo":{"Password":"S3cret!pass"},"Status":1,"Reason":2,"Pad":")" +
      std::string(925, 'x') + "\"}";
  ASSERT_EQ(body.size(), 1000u);
  StubServer::Reply reply{200, body};
  reply.delivery = StubServer::Delivery::WhenReleased;
  reply.sendFirst = 250;
  stub.on("GET", "/user/", reply);

  global.WWWWRequestCompleated = true;  // left over from an earlier request
  auto data = WebRequests::GetRequestToProcess(
      api::Endpoints(global.serverAddress()).signIn("a@b.sa", "S3cret!pass"), "",
      RequestTypes::GET);
  ASSERT_NE(data, nullptr);
  // The test keeps its own shared pointer to the request, so it can watch the text arrive while
  // the task waits on the same object.
  spawn(web.WaitForRequest(data, &loader, &bar));
  EXPECT_TRUE(loader.visible());
  // The flag is lowered as soon as the wait starts; otherwise the old value would pass for a
  // finished request.
  EXPECT_FALSE(global.WWWWRequestCompleated);

  // Waits for the first 250 of 1000 bytes, so that the frame below has to show exactly 0.25.
  ASSERT_TRUE(pumpUntil(http, [&] { return data->text().size() == 250; }));
  impatient.frame();  // the rest is still held
  EXPECT_DOUBLE_EQ(bar.value(), 0.25);
  EXPECT_FALSE(global.WWWWRequestCompleated);

  stub.release("GET", "/user/");
  answerArrives();
  driver.frame();
  EXPECT_TRUE(global.WWWWRequestCompleated);
  EXPECT_FALSE(loader.visible());
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].text, "Request completed (HTTP 200)");
  // The password is also part of the sign-in address. The search uses only its letters and digits,
  // which percent-encoding leaves unchanged, so an encoded address in the log would be found too.
  EXPECT_FALSE(log.contains("S3cret"));
}

TEST_F(WebRequestsTest, Form_RefusedConnection_ShowsNotAvailableUnderTheErrorHeadingAndLogs) {
  // Nothing listens on this port, so the connection is refused and no HTTP status ever comes.
  global.WebApiServerURL = "http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/";
  spawn(formScreen(web, screen(), api::Endpoints(global.serverAddress()).signIn("a@b.sa", "pw"),
                   handled, clock));
  driver.advance(1);

  EXPECT_TRUE(handled.empty());
  // Refused at once: seen in the first frame.
  EXPECT_EQ(shown, (std::vector<Shown>{notAvailable(kFrame, MessageTexts::Error_Dialog_Heading)}));
  // The flag is raised after a failure as well: it says that the request is over, not that it
  // succeeded.
  EXPECT_TRUE(global.WWWWRequestCompleated);
  EXPECT_FALSE(loader.visible());
  ASSERT_EQ(log.entries().size(), 1u);
  const std::string prefix = "There was an error sending request: ";
  // rfind with position 0 tests for a prefix. The reason after it comes from the network layer, so
  // it only has to be non-empty.
  EXPECT_EQ(log.entries()[0].text.rfind(prefix, 0), 0u) << log.entries()[0].text;
  EXPECT_GT(log.entries()[0].text.size(), prefix.size());
}

// A server that takes the request and never finishes the answer: the form
// request gives up at the polled request's limit, like a failed request.
struct StalledAnswerCase {
  const char* name;
  StubServer::Delivery delivery;
  std::size_t sendFirst;  // bytes of the answer that do arrive
};
// GoogleTest uses this to print the parameter by its name instead of as raw bytes.
void PrintTo(const StalledAnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class FormStalledAnswerTest : public WebRequestsTest,
                              public ::testing::WithParamInterface<StalledAnswerCase> {};

TEST_P(FormStalledAnswerTest, GivesUpAtTheWaitLimitWithTheNotAvailableMessage) {
  StubServer::Reply reply{200, R"({"Status":1,"Reason":2,"Pad":")" + std::string(200, 'x') + "\"}"};
  reply.delivery = GetParam().delivery;
  reply.sendFirst = GetParam().sendFirst;
  stub.on("GET", "/user/", reply);
  spawn(formScreen(web, screen(), api::Endpoints(global.serverAddress()).signIn("a@b.sa", "pw"),
                   handled, clock));
  // The request must be at the server first, so that what runs out is the wait for an answer and
  // not the connection.
  ASSERT_TRUE(pumpUntil(http, [&] { return stub.requestCount() == 1; }));

  // The checks at 44.9 s and 45.1 s enclose the limit: nothing may be shown before it, and the
  // message must be there after it.
  impatient.advance(44.9);
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(loader.visible());
  EXPECT_FALSE(global.WWWWRequestCompleated);
  impatient.advance(0.2);
  ASSERT_EQ(shown.size(), 1u);
  // The time is taken from the message itself, so only heading and text are compared; the next two
  // lines check the time.
  EXPECT_EQ(shown[0], notAvailable(shown[0].at, MessageTexts::Error_Dialog_Heading));
  EXPECT_GE(shown[0].at, platform::secondsToMicros(45));
  // The limit is noticed in a frame, so the message may come up to one frame after 45 s.
  EXPECT_LE(shown[0].at, platform::secondsToMicros(45) + kFrame);
  EXPECT_TRUE(handled.empty());
  EXPECT_FALSE(loader.visible());
  EXPECT_TRUE(global.WWWWRequestCompleated);
  EXPECT_TRUE(log.contains("There was an error sending request: no answer within 45 seconds"));
  EXPECT_EQ(scope->liveTasks(), 0u);
  EXPECT_EQ(http.inFlight(), 0u) << "the abandoned request was not cancelled";
  EXPECT_EQ(stub.requestCount(), 1u) << "a request is never retried";
}

// In the second case 60 bytes arrive and then nothing more, which shows that a started answer does
// not extend the limit.
INSTANTIATE_TEST_SUITE_P(
    Stalls, FormStalledAnswerTest,
    ::testing::Values(StalledAnswerCase{"NothingComes", StubServer::Delivery::Never, 0},
                      StalledAnswerCase{"PartOfTheAnswerComes", StubServer::Delivery::WhenReleased,
                                        60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestsTest, Form_Answered_HandsTheRecordOn) {
  stub.on("GET", "/user/", {200, R"({"Status":1,"Reason":6})"});
  spawn(formScreen(web, screen(), api::Endpoints(global.serverAddress()).signIn("a@b.sa", "pw"),
                   handled, clock));
  driver.advance(0.5);
  ASSERT_EQ(handled.size(), 1u);
  // Reason 6 is an error code, but the form pattern hands it to the screen without a message of
  // its own.
  EXPECT_EQ(handled[0].reason, Reason::InvalidEmailAddress);
  EXPECT_TRUE(shown.empty());
}

TEST_F(WebRequestsTest, Form_HtmlAnswer_ShowsNotAvailableUnderTheAlertHeading) {
  stub.on("GET", "/user/", {200, "<html><body>Gateway</body></html>", "text/html"});
  spawn(formScreen(web, screen(), api::Endpoints(global.serverAddress()).signIn("a@b.sa", "pw"),
                   handled, clock));
  driver.advance(0.5);
  EXPECT_TRUE(handled.empty());
  ASSERT_EQ(shown.size(), 1u);
  // The request itself succeeded with status 200 and only its body is unreadable, so the alert
  // heading is used. A transport error would come under the error heading.
  EXPECT_EQ(shown[0].heading, TaggingShaper::display(MessageTexts::Alert_Dialog_Heading));
}

// One rule for HTTP error statuses in all three patterns: a readable record
// is handed on whatever the status; an error status without one is a
// transport error, which each pattern reports its own way.
enum class Pattern { Polled, Awaited, Form };

// Sends the same request in the chosen pattern and reads the same record type each time, so any
// difference in the result comes from the pattern. It shows no reason texts, so a message in
// `shown` comes from the pattern itself.
core::Task<> anyPattern(Pattern pattern, WebRequests web, WebRequests::Screen screen,
                        std::string url, std::vector<Handled>& handled,
                        const platform::Clock& clock) {
  std::optional<wire::ServerResponse> record;
  switch (pattern) {
    case Pattern::Polled:
      record = co_await web.polled<wire::ServerResponse>(WebRequests::get(url), screen);
      break;
    case Pattern::Awaited:
      record = co_await web.awaited<wire::ServerResponse>(WebRequests::get(url));
      break;
    case Pattern::Form:
      record = co_await web.form<wire::ServerResponse>(WebRequests::get(url), screen);
      break;
  }
  if (record) handled.push_back({record->Reason, clock.now()});
}

struct StatusRuleCase {
  const char* name;
  Pattern pattern;
  int status;
  const char* contentType;
  std::string body;
  // Empty when no record may reach the screen.
  std::optional<std::int32_t> handedReason;  // the record handed to the screen
  const std::string* heading;                // the not-available message's, or none shown
};

std::ostream& operator<<(std::ostream& out, const StatusRuleCase& c) {
  return out << c.name;
}

class HttpStatusRuleTest : public WebRequestsTest,
                           public ::testing::WithParamInterface<StatusRuleCase> {};

TEST_P(HttpStatusRuleTest, OneRuleInEveryPattern) {
  const StatusRuleCase& c = GetParam();
  stub.on("GET", "/Game/GQOTD/7", {c.status, c.body, c.contentType});
  spawn(anyPattern(c.pattern, web, screen(), url("Game/GQOTD/7"), handled, clock));
  driver.advance(0.5);

  EXPECT_EQ(scope->liveTasks(), 0u);
  if (c.handedReason) {
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].reason, *c.handedReason);
  } else {
    EXPECT_TRUE(handled.empty());
  }
  // A heading stands for exactly one not-available message, and a null one for none. A record with
  // an error reason must therefore not bring a message here either.
  if (c.heading != nullptr) {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].heading, TaggingShaper::display(*c.heading));
    EXPECT_EQ(shown[0].text,
              TaggingShaper::display(
                  MessageTexts::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE));
  } else {
    EXPECT_TRUE(shown.empty());
  }
  // An awaited request never touches the loader, so the loader's state says nothing about it.
  if (c.pattern != Pattern::Awaited) EXPECT_FALSE(loader.visible());
}

const std::string kErrorPage =
    "<!DOCTYPE html><html><body><h1>503 Service Unavailable</h1></body></html>";
// Pointers, so that a case can use nullptr for no message.
const std::string* const kAlert = &MessageTexts::Alert_Dialog_Heading;
const std::string* const kError = &MessageTexts::Error_Dialog_Heading;

// Only the form pattern tells the two failures apart: a 503 page comes under the error heading and
// the same page with status 200 under the alert heading. Polled uses the alert heading for both,
// and awaited shows nothing in any case.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpStatusRuleTest,
    ::testing::Values(
        // A record in an error answer is read for its reason.
        StatusRuleCase{"Polled_500WithRecord", Pattern::Polled, 500, kJson,
                       R"({"Status":0,"Reason":5})", Reason::SQLException, nullptr},
        StatusRuleCase{"Awaited_500WithRecord", Pattern::Awaited, 500, kJson,
                       R"({"Status":0,"Reason":5})", Reason::SQLException, nullptr},
        StatusRuleCase{"Form_500WithRecord", Pattern::Form, 500, kJson,
                       R"({"Status":0,"Reason":5})", Reason::SQLException, nullptr},
        StatusRuleCase{"Form_404WithRecord", Pattern::Form, 404, kJson,
                       R"({"Status":0,"Reason":3})", Reason::Error, nullptr},
        // An error status without a record is a transport error.
        StatusRuleCase{"Polled_503ErrorPage", Pattern::Polled, 503, "text/html", kErrorPage,
                       std::nullopt, kAlert},
        StatusRuleCase{"Awaited_503ErrorPage", Pattern::Awaited, 503, "text/html", kErrorPage,
                       std::nullopt, nullptr},
        StatusRuleCase{"Form_503ErrorPage", Pattern::Form, 503, "text/html", kErrorPage,
                       std::nullopt, kError},
        StatusRuleCase{"Polled_500Empty", Pattern::Polled, 500, kJson, "", std::nullopt, kAlert},
        StatusRuleCase{"Awaited_500Empty", Pattern::Awaited, 500, kJson, "", std::nullopt, nullptr},
        StatusRuleCase{"Form_500Empty", Pattern::Form, 500, kJson, "", std::nullopt, kError},
        // A success status without a record is an unreadable answer.
        StatusRuleCase{"Polled_200ErrorPage", Pattern::Polled, 200, "text/html", kErrorPage,
                       std::nullopt, kAlert},
        StatusRuleCase{"Awaited_200ErrorPage", Pattern::Awaited, 200, "text/html", kErrorPage,
                       std::nullopt, nullptr},
        StatusRuleCase{"Form_200ErrorPage", Pattern::Form, 200, "text/html", kErrorPage,
                       std::nullopt, kAlert}),
    [](const auto& info) { return std::string(info.param.name); });

// A form request is built from its kind only by GetRequestToProcess: another
// kind builds nothing, and waiting on nothing sends nothing and shows no loader.
TEST_F(WebRequestsTest, Form_UnknownRequestKind_SendsNothing) {
  std::shared_ptr<FormRequest> data =
      WebRequests::GetRequestToProcess(url("user/"), "{}", RequestTypes::PUT);
  EXPECT_EQ(data, nullptr);
  // A scope of its own, so the count of live tasks below is about this task alone.
  core::TaskScope local(scheduler);
  // A null request has to end the wait at once; a task still alive after half a second would mean
  // it waits for an answer that cannot come.
  local.spawn(web.WaitForRequest(data, &loader, &bar));
  driver.advance(0.5);
  EXPECT_EQ(local.liveTasks(), 0u);
  EXPECT_EQ(stub.requestCount(), 0u);
  EXPECT_FALSE(loader.wasSet(platform::prop::visible));
}

// --- The session a sign-in opens -----------------------------------------------

// A sign-in's or a registration's answer carries the session token: whichever
// pattern reads the record keeps it under the profile the record names, the
// one reading of the body. An answer that names no account keeps nothing.
enum class Reader { Polled, Awaited, Form, FormReadByTheScreen };
// Chooses the record type the body is read into. Of the three, a verification answer names no
// profile.
enum class Record { SignIn, Registration, Verification };

// Reads one answer as T through the chosen reader and reports through `read` whether a record came
// out. `read` belongs to the caller and must outlive the task.
template <typename T>
core::Task<> readRecord(Reader reader, WebRequests web, WebRequests::Screen screen,
                        platform::HttpRequestSpec spec, bool& read) {
  std::optional<T> record;
  switch (reader) {
    case Reader::Polled:
      record = co_await web.polled<T>(std::move(spec), screen);
      break;
    case Reader::Awaited:
      record = co_await web.awaited<T>(std::move(spec));
      break;
    case Reader::Form:
      record = co_await web.form<T>(std::move(spec), screen);
      break;
    case Reader::FormReadByTheScreen: {
      // Here the screen does the form pattern's steps itself: it builds the request, waits for it
      // and reads the answer. The wait has to finish before answerOf looks at the request. The
      // token must be kept on this way too.
      auto data = std::make_shared<FormRequest>(std::move(spec));
      co_await web.WaitForRequest(data, screen.AsyncLoader, screen.SceneLoadingBar);
      record = web.readAnswer<T>(WebRequests::answerOf(*data), screen);
      break;
    }
  }
  // Written only at the very end, so it also stays false when the task never finishes.
  read = record.has_value();
}

// Gives the first half of the test names, which GoogleTest limits to letters, digits and
// underscores.
std::string readerName(Reader reader) {
  switch (reader) {
    case Reader::Polled:
      return "Polled";
    case Reader::Awaited:
      return "Awaited";
    case Reader::Form:
      return "Form";
    case Reader::FormReadByTheScreen:
      return "FormReadByTheScreen";
  }
  return "";
}

struct SessionCase {
  const char* name;
  Record record;
  const char* body;
  // Whether the server sends the token header with its answer.
  bool withToken;
  const char* keptUnder;  // the credential key, or nullptr for nothing kept
};
void PrintTo(const SessionCase& c, std::ostream* os) {
  *os << c.name;
}

class SessionKeepingTest : public WebRequestsTest,
                           public ::testing::WithParamInterface<std::tuple<Reader, SessionCase>> {
 protected:
  platform::MemoryCredentialStore credentials;
  // Differs from the base fixture's `web` in having a credential store, without which there would
  // be nowhere to keep a token. The store is declared first because its address is passed here.
  WebRequests keeping{global, http, log, shaper, device, &credentials};
};

TEST_P(SessionKeepingTest, TheRecordsReaderKeepsTheTokenUnderItsProfile) {
  const auto& [reader, c] = GetParam();
  const std::string token(64, 'e');
  StubServer::Reply reply{200, c.body};
  // The token travels in a header and not in the body, so the reader needs both parts: the header
  // for the value and the record for the profile.
  if (c.withToken) reply.headers = {{"X-Session-Token", token}};
  stub.on("GET", "/user/", reply);
  bool read = false;
  auto spec = WebRequests::get(url("user/?u=a%40b.sa&p=pw"));
  switch (c.record) {
    case Record::SignIn:
      spawn(readRecord<wire::AuthenticationResponse>(reader, keeping, screen(), spec, read));
      break;
    case Record::Registration:
      spawn(readRecord<wire::RegistrationResponse>(reader, keeping, screen(), spec, read));
      break;
    case Record::Verification:
      spawn(readRecord<wire::VerificationResponse>(reader, keeping, screen(), spec, read));
      break;
  }
  driver.advance(0.5);
  // A record must have been read even where nothing is to be kept; otherwise an empty store would
  // prove nothing.
  ASSERT_TRUE(read);
  std::map<std::string, std::string> expected;
  if (c.keptUnder != nullptr) expected[c.keptUnder] = token;
  // Compares the whole store, so a token under a wrong key or an extra entry fails as well.
  EXPECT_EQ(credentials.entries(), expected);
  EXPECT_FALSE(log.contains(token));
}

// Four readers times six cases give 24 tests. A sign-in keeps its token under UserLoginInfo's
// UserProfileId, 41, and not under its Id, 7; a registration uses the profile id at the top level,
// 42. A profile id of 0 counts as no account, and without the header nothing is kept.
INSTANTIATE_TEST_SUITE_P(
    Answers, SessionKeepingTest,
    ::testing::Combine(
        ::testing::Values(Reader::Polled, Reader::Awaited, Reader::Form,
                          Reader::FormReadByTheScreen),
        ::testing::Values(
            SessionCase{"SignIn", Record::SignIn,
                        R"({"UserLoginInfo":{"Id":7,"UserProfileId":41},"Status":1,"Reason":2})",
                        true, "session/41"},
            SessionCase{"Registration", Record::Registration,
                        R"({"Status":1,"Reason":2,"UserProfileId":42})", true, "session/42"},
            SessionCase{"SignInWithoutTheAccount", Record::SignIn, R"({"Status":1,"Reason":2})",
                        true, nullptr},
            SessionCase{"RegistrationWithoutAProfile", Record::Registration,
                        R"({"Status":0,"Reason":4,"UserProfileId":0})", true, nullptr},
            SessionCase{"SignInWithoutAToken", Record::SignIn,
                        R"({"UserLoginInfo":{"Id":7,"UserProfileId":41},"Status":1,"Reason":2})",
                        false, nullptr},
            SessionCase{"Verification", Record::Verification, R"({"Status":1,"Reason":2})", true,
                        nullptr})),
    [](const auto& info) {
      // Joins both halves into a name such as "Polled_SignIn"; the pair of reader and case is what
      // keeps the names apart.
      return readerName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace zaviro::core
