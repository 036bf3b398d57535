/*
 * Sends the server what a well-behaved client would not: malformed bodies, wrong paths and
 * methods, an oversized body and many answers at once. Two table-driven suites cover the endpoints
 * and the paths, and single tests cover the rest, down to what the request log may show. The
 * malformed-body suite shares one server across its cases, while the other tests start their own.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Player.h"
#include "TestServer.h"
#include "content/ContentBank.h"

namespace zaviro::devserver::test {
namespace {

// The braces are literal parts of these paths, not placeholders to fill in. The replies of all of
// them can be read as a plain `ServerResponse`.
const char* const kPostPaths[] = {"/user/RS/{RR}",     "/user/RS/{USEL}",     "/user/CP/{CPR}",
                                  "/user/UEP/{UEPR}",  "/Game/UL/{ULR}",      "/Game/GCE/{CER}",
                                  "/Game/GEAI/{EAIR}", "/Game/FE/{FER}",      "/Game/GER/{ERR}",
                                  "/Game/GQS/{QSR}",   "/Game/GQSD/{QSDR}",   "/Game/GAA/{GAAR}",
                                  "/Game/GRS/{RR}",    "/Game/SQOTD/{SQOTDR}"};

// From nothing at all through broken JSON to valid JSON of the wrong shape: an array for an
// object, text or an object for a number, a fraction, and an integer too large for 64 bits.
const char* const kBadBodies[] = {
    "",
    "   ",
    "not json",
    "[1,2]",
    "{\"ExamAttemptId\":",
    "{\"ExamAttemptId\":\"abc\",\"UserProfileId\":{}}",
    "{\"UserLoginInfoId\":1.5,\"UserProfileId\":99999999999999999999}",
    "<html><body>500</body></html>"};

// One server for the whole table.
class MalformedBodyTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The sign-in is done once here, and the cases then post with the server as it stands, so no
  // case may leave it changed for the next.
  static void SetUpTestSuite() {
    server_ = new TestServer();
    server_->signInDemo();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static TestServer* server_;
};
TestServer* MalformedBodyTest::server_ = nullptr;

TEST_P(MalformedBodyTest, AnswersEmptyParameters) {
  const char* path = GetParam();
  for (const char* body : kBadBodies) {
    SCOPED_TRACE(std::string(path) + " with " + body);
    auto answer = server_->post(path, body);
    ASSERT_TRUE(answer);
    // The refusal is in the reply's Status and Reason; the HTTP status stays 200 even for a body
    // that cannot be parsed.
    EXPECT_EQ(answer->status, 200);
    auto reply = wire::fromJson<wire::ServerResponse>(answer->body);
    ASSERT_TRUE(reply) << answer->body;
    EXPECT_EQ(reply->Status, 0);
    EXPECT_EQ(reply->Reason, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Endpoints, MalformedBodyTest, ::testing::ValuesIn(kPostPaths),
                         [](const auto& info) {
                           std::string name;
                           // GoogleTest allows no slashes or braces in a test name, so only
                           // letters and digits stay: "/user/RS/{RR}" becomes "userRSRR". The
                           // names must still differ after that, or the suite cannot be
                           // registered.
                           for (char c : std::string(info.param))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

// Kept out of the table above because this endpoint's reply is read as a type of its own.
TEST(Robustness, TheTimeUpdateRefusesABadBodyWithItsStatus) {
  TestServer s;
  s.signInDemo();
  auto answer = s.postAs<wire::ExamAttemptTimeResponse>("/Game/UEAT/{UEATR}", "{oops");
  EXPECT_EQ(answer.Status, 0);
}

struct PathCase {
  const char* name;
  const char* method;
  const char* path;
  int status;
};

// The case by its name in test listings.
void PrintTo(const PathCase& c, std::ostream* os) {
  *os << c.name;
}

class PathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathTest, OnlyTheExactPathsExist) {
  TestServer s;
  s.signInDemo();
  const auto& c = GetParam();
  auto answer = std::string(c.method) == "GET" ? s.get(c.path) : s.post(c.path, "{}");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, c.status);
}

// A known path with the wrong method gives 405, while an unknown path gives 404. Letter case
// counts, and a number in place of the braces makes the path unknown. An empty code still reaches
// its endpoint and is answered with 200.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathTest,
    ::testing::Values(PathCase{"BracesAsWritten", "POST", "/Game/UL/{ULR}", 200},
                      PathCase{"BracesEncoded", "POST", "/Game/UL/%7BULR%7D", 200},
                      PathCase{"OtherLetterCase", "POST", "/game/UL/{ULR}", 404},
                      PathCase{"PlaceholderFilledIn", "POST", "/Game/UL/1001", 404},
                      PathCase{"WrongMethod", "GET", "/Game/UL/{ULR}", 405},
                      PathCase{"UnknownEndpoint", "POST", "/Game/XYZ/{XYZ}", 404},
                      PathCase{"OutsideTheControllers", "GET", "/etc/passwd", 404},
                      PathCase{"CodeMissing", "GET", "/user/UV/", 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Robustness, AnOversizedBodyIsRefusedAndTheServerGoesOn) {
  TestServer s;
  auto big = s.post("/user/RS/{RR}", std::string(400 * 1024, 'x'));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  // A normal sign-in on the same server shows that the refusal did not stop it.
  Player p(s);
  EXPECT_EQ(p.signIn("demo@zaviro.test", "zaviro-demo").Reason, 2);
}

TEST(Robustness, ConcurrentAnswersToOneAttemptAllLand) {
  TestServer s;
  Player p = Player::ready(s, "busy@example.com");
  auto opened = p.openLevel(1011);
  auto started = p.start(opened.ExamScopeMainId, 1);
  const auto& questions = *started.ExamQuestions;
  const auto& bank = s.server().bank();
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (std::size_t i = 0; i < questions.size(); ++i) {
    // `i` is captured by value, since the loop moves on while the thread runs. Each thread has its
    // own client, so the requests can overlap instead of queuing on one connection.
    threads.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", s.server().port());
      wire::ExamAssessmentItemRequest r{started.ExamAttemptId,
                                        questions[i].nAssessmentItemId,
                                        questions[i].nAssessmentItemId,
                                        bank.correctOption(questions[i].nAssessmentItemId),
                                        0,
                                        1,
                                        1,
                                        2};
      auto answer = c.Post("/Game/GEAI/{EAIR}", {{"Authorization", "Bearer " + p.token}},
                           wire::toJson(r), "application/json");
      if (!answer || answer->status != 200) ++failures;
    });
  }
  // All answers must be in before the attempt is finished, and the threads use locals of this test
  // by reference.
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  p.finish(started.ExamAttemptId);
  // Every thread sent the correct option, so a single lost answer would make this count fall
  // short.
  EXPECT_EQ(p.result(started.ExamAttemptId).CorrectQuestions,
            static_cast<std::int32_t>(questions.size()));
}

TEST(Robustness, OneLogLinePerRequestWithoutQueryValues) {
  TestServer s;
  // Counted from here, so lines the server logged earlier do not matter.
  const auto before = s.logLines().size();
  Player p(s);
  p.signIn("demo@zaviro.test", "zaviro-demo");
  s.get("/Game/GQOTD/" + std::to_string(p.profileId()));
  s.get("/nowhere");
  const auto lines = s.logLines();
  // The sign-in, the question and the unknown path are one request each, which makes three lines
  // in that order.
  ASSERT_EQ(lines.size(), before + 3);
  EXPECT_NE(lines[before].find("GET /user?…"), std::string::npos) << lines[before];
  // Both the address and the password contain "demo", so one search covers both query values.
  EXPECT_EQ(lines[before].find("demo"), std::string::npos) << lines[before];
  EXPECT_NE(lines[before + 1].find("/Game/GQOTD/"), std::string::npos);
  EXPECT_NE(lines[before + 2].find("404"), std::string::npos);
}

}  // namespace
}  // namespace zaviro::devserver::test
