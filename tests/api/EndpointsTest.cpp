/*
 * Checks the URLs and hand-written JSON texts that Endpoints produces, first as exact strings and
 * then as a server decodes them. Table rows pair a lambda with the text it must return, and one
 * parameterised test compares the two. The fixtures lower down send the built URLs through a curl
 * client to a StubServer, so escaping is judged there by what arrives. The text tests take their
 * addresses from settings(), while the HTTP tests put the stub's address in its place.
 */
#include "api/Endpoints.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <functional>
#include <string>

#include "core/GlobalData.h"
#include "platform/curl/CurlHttpClient.h"
#include "support/PumpUntil.h"
#include "support/StubServer.h"

namespace zaviro::api {
namespace {

using testsupport::StubServer;

// The trailing slash is part of the value: the expected texts append "user/" or "Game/" straight
// to it.
const std::string kBase = "http://127.0.0.1:8080/api/";

// The controller names are left at their defaults, which the tables expect to come out as "user/"
// and "Game/". VideoServerPath and ContentAccessCode show up in the lesson video rows.
core::GlobalData settings() {
  core::GlobalData global;
  global.WebApiServerURL = kBase;
  global.VideoServerPath = "http://127.0.0.1:8080/ContentAuthorization/UpLoadFile/";
  global.ContentAccessCode = "80716";
  return global;
}

// One row of a table. build takes an Endpoints so that the same signature serves instance methods
// and static JSON builders; the latter ignore the argument. name ends up in the test's name, so it
// must be unique within its table and hold only characters that GoogleTest accepts there.
struct TextCase {
  const char* name;
  std::function<std::string(const Endpoints&)> build;
  std::string expected;
};

class EndpointTextTest : public ::testing::TestWithParam<TextCase> {};

// The whole string is compared, so a moved space or a reordered key in the JSON fails here even
// though a parser would read both forms alike.
TEST_P(EndpointTextTest, IsBuiltCharacterForCharacter) {
  const core::GlobalData global = settings();
  EXPECT_EQ(GetParam().build(Endpoints(global.serverAddress())), GetParam().expected);
}

using E = Endpoints;

// The uneven spacing in the JSON is part of the expected text. The social JSON starts and ends
// with a space, which is why SocialUrl has %20%7B at the front and %7D%20 at the end. Values given
// by the user are escaped, as in sara%40mail.sa, while the braced parts such as {RR} stay as they
// are.
INSTANTIATE_TEST_SUITE_P(
    Account, EndpointTextTest,
    ::testing::Values(
        TextCase{"SyncJson", [](const E&) { return E::syncDataJson(42, "a1b2"); },
                 R"({ "UserProfileId": 42,"DeviceId":"a1b2" })"},
        TextCase{
            "SyncUrl", [](const E& e) { return e.syncDataVerification(42, "a1b2"); },
            kBase +
                "user/?sud=%7B%20%22UserProfileId%22%3A%2042%2C%22DeviceId%22%3A%22a1b2%22%20%7D"},
        TextCase{"SocialJson", [](const E&) { return E::socialSignInJson("1098765", 2); },
                 R"( { "SocialUserId": "1098765","SocialType":2 } )"},
        TextCase{"SocialUrl", [](const E& e) { return e.socialSignIn("1098765", 1); },
                 kBase + "user/"
                         "?ud=%20%7B%20%22SocialUserId%22%3A%20%221098765%22%2C%22SocialType%22%"
                         "3A1%20%7D%20"},
        TextCase{"SignIn", [](const E& e) { return e.signIn("sara@mail.sa", "Qudrat2024"); },
                 kBase + "user/?u=sara%40mail.sa&p=Qudrat2024"},
        TextCase{"Registration", [](const E& e) { return e.registration(); },
                 kBase + "user/RS/{RR}"},
        TextCase{"UpdateEmail", [](const E& e) { return e.updateEmail(); },
                 kBase + "user/RS/{USEL}"},
        TextCase{"VerifyEmail", [](const E& e) { return e.verifyEmail("482913"); },
                 kBase + "user/UV/482913"},
        TextCase{"ForgotPassword", [](const E& e) { return e.forgotPassword("sara@mail.sa"); },
                 kBase + "user/UFP/sara%40mail.sa/"},
        TextCase{"VerifyAccessCode", [](const E& e) { return e.verifyAccessCode("7741"); },
                 kBase + "user/VACFP/7741"},
        TextCase{"ChangePassword", [](const E& e) { return e.changePassword(); },
                 kBase + "user/CP/{CPR}"},
        TextCase{"UpdateExamModule", [](const E& e) { return e.updateExamModule(); },
                 kBase + "user/UEP/{UEPR}"}),
    [](const auto& info) { return std::string(info.param.name); });

// The flag of startExam is written as a digit, false as 0 and true as 1, and true stands for an
// exam without local questions. Ids are quoted in some JSON texts and bare in others, so the
// builders cannot share one number format. lessonVideo drops the folders, whether split by / or \,
// escapes the file name that is left and adds the access code: "ratio.mp4" from
// Content\Lessons\ratio.mp4 becomes ratio.mp4?accesscode=80716 behind VideoServerPath.
INSTANTIATE_TEST_SUITE_P(
    Game, EndpointTextTest,
    ::testing::Values(
        TextCase{"UnlockLevel", [](const E& e) { return e.unlockLevel(); },
                 kBase + "Game/UL/{ULR}"},
        TextCase{"StartEndStage", [](const E& e) { return e.startEndStage(); },
                 kBase + "Game/GCE/{CER}"},
        TextCase{
            "StartStageJson", [](const E&) { return E::startEndStageJson(42, 1, 2); },
            R"({"UserProfileId": 42, "RelationGameLevelandStageId": 1, "CatExamModuleId": 2 })"},
        TextCase{
            "EndStageJson", [](const E&) { return E::startEndStageJson(42, 902, 2); },
            R"({"UserProfileId": 42, "RelationGameLevelandStageId": 902, "CatExamModuleId": 2 })"},
        TextCase{"StartExamWithLocalQuestions",
                 [](const E& e) { return e.startExam(3107, 2, false); },
                 kBase + "Game/SE/3107/2/0"},
        TextCase{"StartExamWithoutLocalQuestions",
                 [](const E& e) { return e.startExam(3107, 2, true); }, kBase + "Game/SE/3107/2/1"},
        TextCase{"ExamItem", [](const E& e) { return e.examAssessmentItem(); },
                 kBase + "Game/GEAI/{EAIR}"},
        TextCase{"ExamTime", [](const E& e) { return e.updateExamAttemptTime(); },
                 kBase + "Game/UEAT/{UEATR}"},
        TextCase{"FinishExam", [](const E& e) { return e.finishExam(); }, kBase + "Game/FE/{FER}"},
        TextCase{"Result", [](const E& e) { return e.examResult(); }, kBase + "Game/GER/{ERR}"},
        TextCase{"ResultJson", [](const E&) { return E::examResultJson(5501, 2); },
                 R"({ "ExamAttemptId": "5501","CatExamModuleId":"2" })"},
        TextCase{"Summary", [](const E& e) { return e.resultSummary(); }, kBase + "Game/GQS/{QSR}"},
        TextCase{"SummaryJson", [](const E&) { return E::resultSummaryJson(5501, 2, 0); },
                 R"({ "ExamAttemptId": "5501","CatExamModuleId":"2","ExamScopeCourseId":"0" })"},
        TextCase{"QuestionDetail", [](const E& e) { return e.questionDetail(); },
                 kBase + "Game/GQSD/{QSDR}"},
        TextCase{
            "QuestionDetailJson", [](const E&) { return E::questionDetailJson(5501, 88012, 2); },
            R"({ "ExamAttemptId": "5501","nAssessmentItemId": "88012", "CatExamModuleId":"2" })"},
        TextCase{"Attempts", [](const E& e) { return e.allAttempts(); }, kBase + "Game/GAA/{GAAR}"},
        TextCase{
            "AttemptsJson", [](const E&) { return E::allAttemptsJson(131, 2, 42); },
            R"({ "RelationGameLevelandStageId": 131 ,"CatExamModuleId":2,"UserProfileId":42 })"},
        TextCase{"Recommendations", [](const E& e) { return e.recommendations(); },
                 kBase + "Game/GRS/{RR}"},
        TextCase{"RecommendationJson", [](const E&) { return E::recommendationJson(5501, 2, 66); },
                 R"({ "ExamAttemptId": "5501","CatExamModuleId":"2","ExamScopeCourseId":"66"  })"},
        TextCase{"QuestionOfTheDay", [](const E& e) { return e.questionOfTheDay(42); },
                 kBase + "Game/GQOTD/42"},
        TextCase{"SaveQuestionOfTheDay", [](const E& e) { return e.saveQuestionOfTheDay(); },
                 kBase + "Game/SQOTD/{SQOTDR}"},
        TextCase{"LessonVideo",
                 [](const E& e) { return e.lessonVideo("Content/Lessons/درس 1+2.mp4"); },
                 "http://127.0.0.1:8080/ContentAuthorization/UpLoadFile/"
                 "%D8%AF%D8%B1%D8%B3%201%2B2.mp4?accesscode=80716"},
        TextCase{
            "LessonVideoWindowsPath",
            [](const E& e) { return e.lessonVideo(R"(Content\Lessons\ratio.mp4)"); },
            "http://127.0.0.1:8080/ContentAuthorization/UpLoadFile/ratio.mp4?accesscode=80716"}),
    [](const auto& info) { return std::string(info.param.name); });

// Controller names bring their own trailing slash: "account/" followed by CP/{CPR} gives
// account/CP/{CPR}. A name set without it would run into the next segment.
TEST(EndpointsTest, ControllerPathsComeFromTheSettings) {
  core::GlobalData global = settings();
  global.UserAPIController = "account/";
  global.GameAPIController = "play/";
  const Endpoints endpoints(global.serverAddress());
  EXPECT_EQ(endpoints.changePassword(), kBase + "account/CP/{CPR}");
  EXPECT_EQ(endpoints.finishExam(), kBase + "play/FE/{FER}");
}

// Escaping goes byte by byte over UTF-8 with upper-case hex, so the four Arabic letters give eight
// escapes, the first letter being %D8%B3. A space becomes %20 and not a plus sign. The percent
// sign is escaped as well, so encoding a value twice changes it again.
TEST(EndpointsTest, EncodeComponentKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(Endpoints::encodeComponent("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(Endpoints::encodeComponent(" +&#/?=%@:\"'"), "%20%2B%26%23%2F%3F%3D%25%40%3A%22%27");
  EXPECT_EQ(Endpoints::encodeComponent("سارة"), "%D8%B3%D8%A7%D8%B1%D8%A9");
  EXPECT_EQ(Endpoints::encodeComponent(""), "");
}

// Pasted in unescaped, this device id would close its string after the x and go on with an Admin
// key of its own. Its last character is a backslash, which would also swallow the closing quote.
// Parsing the text back must give the two intended keys and the id exactly as it went in.
TEST(EndpointsTest, QuotesInHandBuiltJsonValuesCannotAddKeys) {
  const std::string deviceId = R"(x","Admin":true,"y":"\)";
  const auto sync = boost::json::parse(Endpoints::syncDataJson(42, deviceId)).as_object();
  EXPECT_EQ(sync.size(), 2u);
  EXPECT_EQ(sync.at("DeviceId").as_string(), deviceId);

  // Left unescaped, this id would be cut down to 1 and the object would hold three keys:
  // SocialUserId, SocialType and z. The size and the id are therefore checked along with
  // SocialType, which appears twice in such a text.
  const std::string socialId = R"(1","SocialType":9,"z":")";
  const auto social = boost::json::parse(Endpoints::socialSignInJson(socialId, 2)).as_object();
  EXPECT_EQ(social.size(), 2u);
  EXPECT_EQ(social.at("SocialUserId").as_string(), socialId);
  EXPECT_EQ(social.at("SocialType").as_int64(), 2);
}

// --- Over HTTP: what the server decodes is what the user typed ----------------

class EndpointEncodingTest : public ::testing::Test {
 protected:
  // The members are complete before this body runs, so the stub's address can already be asked
  // for. Endpoints built from global afterwards lead to the stub.
  EndpointEncodingTest() { global.WebApiServerURL = stub.baseUrl(); }

  // Registers an answer for path, requests url and returns the last request the stub received.
  // path is in decoded form and url in escaped form; if they do not stand for the same resource,
  // the canned answer does not apply.
  StubServer::Received fetch(const std::string& path, const std::string& url) {
    stub.on("GET", path, {200, "{}"});
    auto request = http.send(platform::HttpRequestSpec{platform::HttpMethod::Get, url, "", {}});
    // pumpUntil drives the client until the request is done. A timeout is recorded as a failure
    // but does not leave the function, so the lines below still run.
    EXPECT_TRUE(testsupport::pumpUntil(http, [&] { return request->isDone(); }));
    EXPECT_EQ(request->error(), "") << url;
    auto received = stub.received();
    EXPECT_FALSE(received.empty());
    // Calling back() on an empty list is undefined, so a request that never arrived yields an
    // empty record and the failure noted above.
    return received.empty() ? StubServer::Received{} : received.back();
  }

  // Members are destroyed in reverse order, so the client goes before the server it talks to.
  StubServer stub;
  platform::CurlHttpClient http;
  core::GlobalData global;
};

// Text as a user would type it, with no escaping; the tests compare the decoded values with these
// very strings.
struct Typed {
  const char* name;
  std::string email;
  std::string password;
};

// The shared fixture is a plain Test because TEST_F uses it too, so the parameter is added through
// WithParamInterface.
class TypedValuesTest : public EndpointEncodingTest, public ::testing::WithParamInterface<Typed> {};

// The count of two catches a value that spills over: the password a&b+c=d, sent unescaped, would
// end at a and start a third parameter.
TEST_P(TypedValuesTest, SignInQueryArrivesUnchanged) {
  const auto received = fetch(
      "/user/", Endpoints(global.serverAddress()).signIn(GetParam().email, GetParam().password));
  EXPECT_EQ(received.queryValue("u"), GetParam().email);
  EXPECT_EQ(received.queryValue("p"), GetParam().password);
  EXPECT_EQ(received.query.size(), 2u) << received.rawQuery;
}

TEST_P(TypedValuesTest, PathSegmentArrivesUnchanged) {
  const std::string& email = GetParam().email;
  const auto received =
      fetch("/user/UFP/" + email + "/", Endpoints(global.serverAddress()).forgotPassword(email));
  EXPECT_EQ(received.path, "/user/UFP/" + email + "/");
  // One segment on the wire, whatever the address holds.
  EXPECT_EQ(received.target, "/user/UFP/" + Endpoints::encodeComponent(email) + "/");
}

// The password #1?/2%20 holds a literal %20, which must travel as %2520 or it would arrive as a
// space. A bare plus in a query is commonly decoded as a space, hence the rows with plus signs.
// The blanks around " pass word " must survive as well.
INSTANTIATE_TEST_SUITE_P(
    Values, TypedValuesTest,
    ::testing::Values(Typed{"Plain", "sara@mail.sa", "Qudrat2024"},
                      Typed{"PlusAndAmpersand", "sara+exams@mail.sa", "a&b+c=d"},
                      Typed{"HashQuestionSlash", "x/y?z#w@mail.sa", "#1?/2%20"},
                      Typed{"Spaces", "sara @mail.sa", " pass word "},
                      Typed{"Arabic", "سارة@بريد.sa", "كلمة المرور"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unescaped, the & in this device id would begin a second parameter and the # would cut the rest
// off as a fragment, which is never sent to a server.
TEST_F(EndpointEncodingTest, SyncJsonArrivesAsOneQueryValue) {
  const std::string deviceId = "c0ffee&p=1+2#frag";
  const auto received =
      fetch("/user/", Endpoints(global.serverAddress()).syncDataVerification(42, deviceId));
  EXPECT_EQ(received.queryValue("sud"), Endpoints::syncDataJson(42, deviceId));
  EXPECT_EQ(received.query.size(), 1u) << received.rawQuery;
}

// The decoded path is compared, so the test holds whether the braces travel as they are or as %7B
// and %7D.
TEST_F(EndpointEncodingTest, BracedPathArrivesAsWritten) {
  const auto received = fetch("/Game/GQS/{QSR}", Endpoints(global.serverAddress()).resultSummary());
  EXPECT_EQ(received.path, "/Game/GQS/{QSR}");
}

}  // namespace
}  // namespace zaviro::api
