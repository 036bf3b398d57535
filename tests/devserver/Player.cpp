/*
 * Plays one user against the test server, turning method calls into the requests of the wire and
 * reading the answers back as records. State carries over between calls: signing in stores the
 * profile and login ids, choosing a module stores the module, and later requests are filled from
 * these. An exam runs from opening to start to fetching to finish, where opening yields the scope
 * id that start takes and start yields the attempt id used afterwards.
 */
#include "Player.h"

#include <gtest/gtest.h>

namespace zaviro::devserver::test {

namespace {
std::string n(std::int64_t v) {
  return std::to_string(v);
}
}  // namespace

// The steps depend on each other: the code exists after registering, and choosing a module needs
// the login id from signing in. They use EXPECT because gtest's ASSERT macros work only in
// functions returning void, so a failed step is recorded and the rest still runs.
Player Player::ready(TestServer& server, const std::string& email, const std::string& password) {
  Player p(server);
  EXPECT_EQ(p.registerEmail(email, password, "طالب تجريبي").Reason, 2);
  EXPECT_EQ(p.verify(server.lastCode(email, "verify-email")).Reason, 2);
  auto signedIn = p.signIn(email, password);
  EXPECT_EQ(signedIn.Reason, 2);
  EXPECT_EQ(p.chooseModule(2).Reason, 2);
  return p;
}

wire::RegistrationResponse Player::registerEmail(const std::string& email,
                                                 const std::string& password,
                                                 const std::string& fullName) {
  wire::RegistrationRequest r;
  r.Email = email;
  r.Password = password;
  r.FullName = fullName;
  r.Gender = -1;
  r.AuthenticationType = 1;
  return postAs<wire::RegistrationResponse>("/user/RS/{RR}", wire::toJson(r));
}

wire::VerificationResponse Player::verify(const std::string& code) {
  return getAs<wire::VerificationResponse>("/user/UV/" + TestServer::encode(code));
}

wire::AuthenticationResponse Player::signIn(const std::string& email, const std::string& password) {
  auto answer = getAs<wire::AuthenticationResponse>("/user/?u=" + TestServer::encode(email) +
                                                    "&p=" + TestServer::encode(password));
  // An answer without login info leaves the earlier ids in place, which are 0 before the first
  // sign-in.
  if (answer.UserLoginInfo) setIds(answer.UserLoginInfo->UserProfileId, answer.UserLoginInfo->Id);
  return answer;
}

wire::UpdateModuleResponse Player::chooseModule(std::int32_t chosen) {
  // Stored before the answer is known, so later requests name this module even if the server
  // refuses it.
  module = chosen;
  return postAs<wire::UpdateModuleResponse>(
      "/user/UEP/{UEPR}", wire::toJson(wire::UpdateModuleRequest{loginId_, chosen}));
}

wire::SyncDataResponse Player::sync(const std::string& deviceId) {
  // The device id goes in as it stands, so it must not contain quotes or backslashes; the finished
  // JSON is then encoded whole as one query value.
  const std::string json =
      "{ \"UserProfileId\": " + n(profileId_) + ",\"DeviceId\":\"" + deviceId + "\" }";
  return getAs<wire::SyncDataResponse>("/user/?sud=" + TestServer::encode(json));
}

wire::UnlockLevelResponse Player::openStage(std::int64_t levelId) {
  // The ids are bare numbers here, while result() and its neighbours send them as quoted strings.
  const std::string body = "{\"UserProfileId\": " + n(profileId_) +
                           ", \"RelationGameLevelandStageId\": " + n(levelId) +
                           ", \"CatExamModuleId\": " + n(module) + " }";
  return postAs<wire::UnlockLevelResponse>("/Game/GCE/{CER}", body);
}

wire::UnlockLevelResponse Player::openLevel(std::int64_t levelId) {
  return postAs<wire::UnlockLevelResponse>(
      "/Game/UL/{ULR}", wire::toJson(wire::UnLockLevelRequest{profileId_, levelId, module}));
}

wire::UnlockLevelResponse Player::start(std::int64_t scopeId, int flag) {
  // Scope 7 with module 2 and flag 1 gives /Game/SE/7/2/1.
  return getAs<wire::UnlockLevelResponse>("/Game/SE/" + n(scopeId) + "/" + n(module) + "/" +
                                          n(flag));
}

wire::ExamAssessmentItemResponse Player::fetch(std::int64_t attemptId, std::int64_t next,
                                               std::int64_t reported, std::int64_t reply,
                                               std::int32_t section, std::int32_t minutes,
                                               std::int32_t seconds) {
  // Filled by position, so the order must match the record's fields; several neighbours are plain
  // integers and a swap would still compile.
  wire::ExamAssessmentItemRequest r{attemptId, next,    reported, reply,
                                    section,   minutes, seconds,  module};
  return postAs<wire::ExamAssessmentItemResponse>("/Game/GEAI/{EAIR}", wire::toJson(r));
}

wire::ServerResponse Player::finish(std::int64_t attemptId) {
  return postAs<wire::ServerResponse>(
      "/Game/FE/{FER}", wire::toJson(wire::FinishExamRequest{attemptId, module, profileId_}));
}

wire::ExamResultResponse Player::result(std::int64_t attemptId) {
  // Attempt 5 in module 2 becomes { "ExamAttemptId": "5","CatExamModuleId":"2" }.
  const std::string body =
      "{ \"ExamAttemptId\": \"" + n(attemptId) + "\",\"CatExamModuleId\":\"" + n(module) + "\" }";
  return postAs<wire::ExamResultResponse>("/Game/GER/{ERR}", body);
}

wire::ExamResultResponse Player::summary(std::int64_t attemptId, std::int64_t courseScopeId) {
  const std::string body = "{ \"ExamAttemptId\": \"" + n(attemptId) + "\",\"CatExamModuleId\":\"" +
                           n(module) + "\",\"ExamScopeCourseId\":\"" + n(courseScopeId) + "\" }";
  return postAs<wire::ExamResultResponse>("/Game/GQS/{QSR}", body);
}

wire::ExamAssessmentItemResponse Player::detail(std::int64_t attemptId, std::int64_t itemId) {
  const std::string body = "{ \"ExamAttemptId\": \"" + n(attemptId) +
                           "\",\"nAssessmentItemId\": \"" + n(itemId) +
                           "\", \"CatExamModuleId\":\"" + n(module) + "\" }";
  return postAs<wire::ExamAssessmentItemResponse>("/Game/GQSD/{QSDR}", body);
}

wire::AllExamAttemptsResponse Player::attempts(std::int64_t levelId) {
  // Asks by level and user rather than by attempt, with bare numbers.
  const std::string body = "{ \"RelationGameLevelandStageId\": " + n(levelId) +
                           " ,\"CatExamModuleId\":" + n(module) +
                           ",\"UserProfileId\":" + n(profileId_) + " }";
  return postAs<wire::AllExamAttemptsResponse>("/Game/GAA/{GAAR}", body);
}

wire::RecommendationResponse Player::recommendations(std::int64_t attemptId,
                                                     std::int64_t courseScopeId) {
  const std::string body = "{ \"ExamAttemptId\": \"" + n(attemptId) + "\",\"CatExamModuleId\":\"" +
                           n(module) + "\",\"ExamScopeCourseId\":\"" + n(courseScopeId) + "\"  }";
  return postAs<wire::RecommendationResponse>("/Game/GRS/{RR}", body);
}

// The argument must be a successful start, since its question list is read without a check. The
// exam is left unfinished; the caller passes the returned id to finish().
std::int64_t Player::answerAll(const wire::UnlockLevelResponse& started, const Chooser& choose) {
  const auto& questions = *started.ExamQuestions;
  const std::int64_t attempt = started.ExamAttemptId;
  // Zeros in the first fetch mean there is no previous answer to report.
  std::int64_t reported = 0, reply = 0;
  for (std::size_t i = 0; i < questions.size(); ++i) {
    // Answers travel one request behind. For questions A, B and C the requests are A with nothing,
    // B with A's answer, C with B's, then -100 with C's. The time sent grows with the index:
    // question 9 sends 9 / 4 = 2 minutes and 30 seconds.
    auto item = fetch(attempt, questions[i].nAssessmentItemId, reported, reply,
                      questions[i].CourseExpertyId, static_cast<std::int32_t>(i / 4), 30);
    EXPECT_EQ(item.Reason, 2) << "question " << i;
    EXPECT_EQ(item.nAssessmentItemId, questions[i].nAssessmentItemId);
    reported = questions[i].nAssessmentItemId;
    // Chosen after the fetch, so the chooser can decide from the question's content.
    reply = choose(i, item);
  }
  // The last answer goes with the finish, without asking for anything.
  EXPECT_EQ(fetch(attempt, -100, reported, reply).Reason, 2);
  return attempt;
}

}  // namespace zaviro::devserver::test
