// The reference server against the same hand-written wire fixtures as the
// client (tests/fixtures/wire/): every answer of a whole journey has its
// record's keys in the fixture's order with values of the fixture's kinds,
// and request bodies written as the fixtures are read as they mean.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HandBuiltBodies.h"
#include "Player.h"
#include "TestServer.h"
#include "support/WireFixture.h"

namespace zaviro::devserver::test {
namespace {

namespace fixture = testsupport::wirefixture;

// The record each endpoint answers with, by the start of the path.
struct AnswerFixture {
  const char* pathStart;
  const char* file;
};

const AnswerFixture kAnswerFixtures[] = {
    {"/user/?sud=", "SyncDataResponse.json"},
    {"/user/?ud=", "AuthenticationResponse.json"},
    {"/user/?u=", "AuthenticationResponse.json"},
    {"/user/RS/", "RegistrationResponse.json"},
    {"/user/UV/", "VerificationResponse.json"},
    {"/user/UFP/", "ForgotPasswordResponse.json"},
    {"/user/VACFP/", "AuthenticationResponse.json"},
    {"/user/CP/", "ForgotPasswordResponse.json"},
    {"/user/UEP/", "UpdateModuleResponse.json"},
    {"/Game/UL/", "UnlockLevelResponse.json"},
    {"/Game/GCE/", "UnlockLevelResponse.json"},
    {"/Game/SE/", "UnlockLevelResponse.json"},
    {"/Game/GEAI/", "ExamAssessmentItemResponse.json"},
    {"/Game/UEAT/", "ExamAttemptTimeResponse.json"},
    {"/Game/FE/", "ServerResponse.json"},
    {"/Game/GER/", "ExamResultResponse.json"},
    {"/Game/GQS/", "ExamResultResponse.json"},  // before GQSD: see below
    {"/Game/GQSD/", "ExamAssessmentItemResponse.json"},
    {"/Game/GAA/", "AllExamAttemptsResponse.json"},
    {"/Game/GRS/", "RecommendationResponse.json"},
    {"/Game/GQOTD/", "ExamAssessmentItemResponse.json"},
    {"/Game/SQOTD/", "ExamAssessmentItemResponse.json"},
};

// The longest matching start wins ("/Game/GQSD/" over "/Game/GQS/").
const AnswerFixture* fixtureFor(const std::string& path) {
  const AnswerFixture* best = nullptr;
  for (const auto& candidate : kAnswerFixtures) {
    const std::string start = candidate.pathStart;
    if (path.rfind(start, 0) == 0 && (best == nullptr || start.size() > strlen(best->pathStart)))
      best = &candidate;
  }
  return best;
}

std::string withoutQuery(const std::string& path) {
  return path.substr(0, path.find('=') == std::string::npos ? path.size() : path.find('=') + 1);
}

TEST(WireFixtures, EveryAnswerOfAJourneyHasItsRecordsShape) {
  TestServer s;
  Player p = Player::ready(s, "fixture.journey@example.com", "Pa55word!");
  p.sync("device-1");
  auto opened = p.openStage(1);
  ASSERT_EQ(opened.Reason, 2);
  auto started = p.start(opened.ExamScopeMainId, 1);
  ASSERT_EQ(started.Reason, 2);
  ASSERT_TRUE(started.ExamQuestions);
  wire::ExamAssessmentItemRequest time{};
  time.ExamAttemptId = started.ExamAttemptId;
  time.CatExamModuleId = 2;
  time.ConsumedTimeMinutePart = 3;
  time.ConsumedTimeSecondPart = 15;
  s.post("/Game/UEAT/{UEATR}", wire::toJson(time));
  const std::int64_t attempt =
      p.answerAll(started, [&](std::size_t i, const wire::ExamAssessmentItemResponse& item) {
        return i % 3 == 0 || !item.nAssessmentItemOption ? 0
                                                         : item.nAssessmentItemOption->front().Id;
      });
  ASSERT_EQ(p.finish(attempt).Reason, 2);
  auto result = p.result(attempt);
  ASSERT_EQ(result.Reason, 2);
  p.summary(attempt, 0);
  p.detail(attempt, started.ExamQuestions->front().nAssessmentItemId);
  p.attempts(1);
  p.recommendations(attempt, 0);
  EXPECT_EQ(p.openLevel(1021).Reason, 2);  // the start stage opened the subjects
  s.get("/Game/GQOTD/" + std::to_string(p.profileId()));
  s.get("/user/UFP/" + TestServer::encode("fixture.journey@example.com") + "/");
  s.get("/user/VACFP/" +
        TestServer::encode(s.lastCode("fixture.journey@example.com", "reset-password")));
  s.post("/user/CP/{CPR}", wire::toJson(wire::ChangePasswordRequest{false, "N3w-password",
                                                                    "N3w-password", p.loginId()}));

  std::set<std::string> seen;
  for (const auto& answer : s.answers()) {
    const AnswerFixture* known = fixtureFor(answer.path);
    ASSERT_NE(known, nullptr) << answer.path << " has no fixture row";
    seen.insert(known->pathStart);
    const fixture::Loaded loaded = fixture::load(known->file);
    ASSERT_TRUE(loaded.value) << loaded.error;
    boost::json::error_code ec;
    const boost::json::value body = boost::json::parse(answer.body, ec);
    ASSERT_FALSE(ec) << withoutQuery(answer.path) << " answered no JSON";
    const auto differences = fixture::shapeDifferences(*loaded.value, body);
    EXPECT_TRUE(differences.empty())
        << withoutQuery(answer.path) << " against " << known->file << fixture::lines(differences);
  }
  // The journey reached every endpoint but social sign-in and the question
  // of the day's answer (they need a social account and today's question).
  for (const auto& known : kAnswerFixtures) {
    const std::string start = known.pathStart;
    if (start == "/user/?ud=" || start == "/Game/SQOTD/") continue;
    EXPECT_EQ(seen.count(start), 1u) << start << " was not reached";
  }
}

// Request bodies written exactly as the fixtures: the server reads every
// field it is given. A key renamed in the shared records leaves the fixture's
// key unread, and the server answers another account or a refusal.
TEST(WireFixtures, TheServerReadsARegistrationWrittenAsTheFixture) {
  TestServer s;
  const fixture::Loaded loaded = fixture::load("RegistrationRequest.json");
  ASSERT_TRUE(loaded.value) << loaded.error;
  boost::json::object request = loaded.value->as_object();
  // A new social account; the fixture's conversion flag would ask to change
  // an existing one.
  request["UpdateSocailAccountPrifileInfo"] = false;
  // The social network vouches for the fixture's identity.
  const auto socialType = static_cast<std::int32_t>(request.at("SocialType").as_int64());
  const std::string socialUserId(request.at("SocialUserId").as_string());
  // ... and for its e-mail.
  s.proveNext(s.proofFor(socialType, socialUserId, std::string(request.at("Email").as_string())));
  auto registered =
      s.postAs<wire::RegistrationResponse>("/user/RS/{RR}", boost::json::serialize(request));
  ASSERT_EQ(registered.Reason, 2);
  EXPECT_FALSE(registered.PasswordToUseForSocialLogin.empty());

  // Signed in by the fixture's social identity, the account is the fixture's.
  const std::string query =
      R"( { "SocialUserId": ")" + std::string(request.at("SocialUserId").as_string()) +
      R"(","SocialType":)" + std::to_string(request.at("SocialType").as_int64()) + " } ";
  s.proveNext(s.proofFor(socialType, socialUserId));
  auto signedIn = s.getAs<wire::AuthenticationResponse>("/user/?ud=" + TestServer::encode(query));
  ASSERT_EQ(signedIn.Reason, 2);
  ASSERT_TRUE(signedIn.UserLoginInfo && signedIn.UserProfile);
  EXPECT_EQ(signedIn.UserLoginInfo->Email, request.at("Email").as_string());
  EXPECT_EQ(signedIn.UserLoginInfo->FullName, request.at("FullName").as_string());
  EXPECT_TRUE(signedIn.UserLoginInfo->IsVerified);  // IsVerify was read
  EXPECT_EQ(signedIn.UserLoginInfo->AuthenticationType,
            request.at("AuthenticationType").as_int64());
  EXPECT_EQ(signedIn.UserLoginInfo->UserProfileId, registered.UserProfileId);

  const fixture::Loaded answerFixture = fixture::load("AuthenticationResponse.json");
  ASSERT_TRUE(answerFixture.value) << answerFixture.error;
  const auto differences =
      fixture::shapeDifferences(*answerFixture.value, boost::json::parse(s.answers().back().body));
  EXPECT_TRUE(differences.empty()) << fixture::lines(differences);
}

// The request texts the client builds by hand (HandBuiltTexts.tsv), read as
// the server's routes read them (numbers in quotes accepted): every value
// arrives. A key renamed in the client's text and in the server's reader
// alike no longer matches the fixture.
struct HandBuiltRead {
  const char* name;
  std::function<std::vector<std::string>(const std::string& text)> check;
};

template <typename T>
std::optional<T> readLeniently(const std::string& text) {
  return wire::fromJson<T>(text, wire::ReadOptions{true});
}

// Differences between a read value and the one expected, by field name.
template <typename V>
void expectField(std::vector<std::string>& out, const char* field, const V& got,
                 const V& expected) {
  if (!(got == expected)) out.push_back(std::string(field) + " read wrongly");
}

std::vector<std::string> attemptScope(const std::string& text, std::int64_t course) {
  std::vector<std::string> out;
  auto b = readLeniently<AttemptScopeBody>(text);
  if (!b) return {"not readable"};
  expectField(out, "ExamAttemptId", b->ExamAttemptId, std::int64_t{5501});
  expectField(out, "CatExamModuleId", b->CatExamModuleId, std::int64_t{2});
  expectField(out, "ExamScopeCourseId", b->ExamScopeCourseId, course);
  return out;
}

std::vector<std::string> stage(const std::string& text, std::int64_t level) {
  std::vector<std::string> out;
  auto b = readLeniently<wire::UnLockLevelRequest>(text);
  if (!b) return {"not readable"};
  expectField(out, "UserProfileId", b->UserProfileId, std::int64_t{4417});
  expectField(out, "RelationGameLevelandStageId", b->RelationGameLevelandStageId, level);
  expectField(out, "CatExamModuleId", b->CatExamModuleId, std::int64_t{2});
  return out;
}

const HandBuiltRead kHandBuiltReads[] = {
    {"SyncQuery",
     [](const std::string& text) {
       std::vector<std::string> out;
       auto q = readLeniently<SyncQuery>(text);
       if (!q) return std::vector<std::string>{"not readable"};
       expectField(out, "UserProfileId", q->UserProfileId, std::int64_t{4417});
       expectField(out, "DeviceId", q->DeviceId, std::string("a1b2-c3d4"));
       return out;
     }},
    {"SocialQuery",
     [](const std::string& text) {
       std::vector<std::string> out;
       auto q = readLeniently<SocialQuery>(text);
       if (!q) return std::vector<std::string>{"not readable"};
       expectField(out, "SocialUserId", q->SocialUserId, std::string("1098765432"));
       expectField(out, "SocialType", q->SocialType, std::int32_t{1});
       return out;
     }},
    {"StartStageBody", [](const std::string& text) { return stage(text, 1); }},
    {"EndStageBody", [](const std::string& text) { return stage(text, 902); }},
    {"ResultBody", [](const std::string& text) { return attemptScope(text, 0); }},
    {"SummaryBody", [](const std::string& text) { return attemptScope(text, 66); }},
    {"RecommendationBody", [](const std::string& text) { return attemptScope(text, 66); }},
    {"QuestionDetailBody",
     [](const std::string& text) {
       std::vector<std::string> out;
       auto b = readLeniently<QuestionDetailBody>(text);
       if (!b) return std::vector<std::string>{"not readable"};
       expectField(out, "ExamAttemptId", b->ExamAttemptId, std::int64_t{5501});
       expectField(out, "nAssessmentItemId", b->nAssessmentItemId, std::int64_t{88012});
       expectField(out, "CatExamModuleId", b->CatExamModuleId, std::int64_t{2});
       return out;
     }},
    {"AttemptsBody",
     [](const std::string& text) {
       std::vector<std::string> out;
       auto b = readLeniently<AttemptsBody>(text);
       if (!b) return std::vector<std::string>{"not readable"};
       expectField(out, "RelationGameLevelandStageId", b->RelationGameLevelandStageId,
                   std::int64_t{131});
       expectField(out, "CatExamModuleId", b->CatExamModuleId, std::int64_t{2});
       expectField(out, "UserProfileId", b->UserProfileId, std::int64_t{4417});
       return out;
     }},
};

TEST(WireFixtures, TheServerReadsEveryHandBuiltTextOfTheFixtures) {
  const fixture::TextTable table = fixture::loadTextTable("HandBuiltTexts.tsv");
  ASSERT_EQ(table.errors, std::vector<std::string>{});
  ASSERT_FALSE(table.rows.empty());
  for (const auto& [name, text] : table.rows) {
    const HandBuiltRead* read = nullptr;
    for (const auto& candidate : kHandBuiltReads)
      if (name == candidate.name) read = &candidate;
    if (read == nullptr) {
      ADD_FAILURE() << name << " has no row in kHandBuiltReads";
      continue;
    }
    EXPECT_EQ(read->check(text), std::vector<std::string>{}) << name << ": " << text;
  }
}

}  // namespace
}  // namespace zaviro::devserver::test
