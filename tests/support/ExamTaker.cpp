/*
 * Plays a student against the server over HTTP, from sign-in to the result of an attempt. signIn
 * comes first, because the profile id, login id and session token it obtains go into later
 * requests. takeLevel then opens a level, starts it, answers its questions and finishes the
 * attempt. Answers that are parsed go through read, which records a test failure and goes on with
 * a default record, so a bad answer does not end the calling test at once.
 */
#include "support/ExamTaker.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "api/Endpoints.h"
#include "wire/JsonMapper.h"

namespace zaviro::testsupport {

namespace {

template <typename T>
T read(const std::string& body, const std::string& what) {
  auto record = wire::fromJson<T>(body);
  EXPECT_TRUE(record.has_value()) << what << ": " << body.substr(0, 200);
  return record.value_or(T{});
}

std::string n(std::int64_t v) {
  return std::to_string(v);
}

}  // namespace

// Every request carries the student's session, as the app's do.
httplib::Headers ExamTaker::signature() const {
  // Empty until an answer has brought a session, so the first sign-in goes out without the header.
  if (token_.empty()) return {};
  return {{"Authorization", "Bearer " + token_}};
}

std::string ExamTaker::post(const std::string& path, const std::string& body) {
  httplib::Client client(base_);
  // Braces in paths such as {CER} are part of the path passed in. The check fails only when no
  // HTTP answer arrives; an error status passes and its body goes to the caller.
  auto answer = client.Post(path, signature(), body, "application/json");
  EXPECT_TRUE(answer) << path;
  return answer ? answer->body : std::string();
}

std::string ExamTaker::get(const std::string& path) {
  httplib::Client client(base_);
  auto answer = client.Get(path, signature());
  EXPECT_TRUE(answer) << path;
  // Sign-in is a GET, so the session is picked up here and not in post. An answer without the
  // header keeps the old one.
  if (answer && answer->has_header("X-Session-Token"))
    token_ = answer->get_header_value("X-Session-Token");
  return answer ? answer->body : std::string();
}

wire::AuthenticationResponse ExamTaker::signIn(const std::string& email,
                                               const std::string& password) {
  auto user =
      read<wire::AuthenticationResponse>(get("/user/?u=" + api::Endpoints::encodeComponent(email) +
                                             "&p=" + api::Endpoints::encodeComponent(password)),
                                         "sign-in");
  EXPECT_EQ(user.Reason, 2);
  if (!user.UserLoginInfo) return user;
  profileId_ = user.UserLoginInfo->UserProfileId;
  loginId_ = user.UserLoginInfo->Id;
  auto chosen = read<wire::UpdateModuleResponse>(
      post("/user/UEP/{UEPR}", wire::toJson(wire::UpdateModuleRequest{loginId_, module})),
      "module");
  EXPECT_EQ(chosen.Reason, 2);
  // The record was read before the module was chosen, so the choice is written into it here.
  user.UserLoginInfo->CatExamModuleId = module;
  return user;
}

wire::UnlockLevelResponse ExamTaker::takeLevel(std::int64_t levelId, const Chooser& choose) {
  // Opening happens once per level; a retake starts again from the remembered scope.
  if (!scopes_.count(levelId)) {
    wire::UnlockLevelResponse opened;
    if (levelId == 1 || levelId == 902) {
      opened = read<wire::UnlockLevelResponse>(
          post("/Game/GCE/{CER}", api::Endpoints::startEndStageJson(profileId_, levelId, module)),
          "stage");
    } else {
      opened = read<wire::UnlockLevelResponse>(
          post("/Game/UL/{ULR}",
               wire::toJson(wire::UnLockLevelRequest{profileId_, levelId, module})),
          "level");
    }
    EXPECT_EQ(opened.Reason, 2) << "opening level " << levelId;
    scopes_[levelId] = opened.ExamScopeMainId;
  }
  // The final 1 tells the server that no items are stored on this side.
  auto started = read<wire::UnlockLevelResponse>(
      get("/Game/SE/" + n(scopes_[levelId]) + "/" + n(module) + "/1"), "start");
  EXPECT_EQ(started.Reason, 2);
  if (!started.ExamQuestions) return started;
  const auto& questions = *started.ExamQuestions;
  // Each request asks for one question and reports the answer to the one before. For items 30 and
  // 31 with answers a and b, the requests carry 30 with 0 and 0, then 31 with 30 and a, then -100
  // with 31 and b.
  std::int64_t reported = 0, reply = 0;
  for (std::size_t i = 0; i < questions.size(); ++i) {
    wire::ExamAssessmentItemRequest ask{started.ExamAttemptId,
                                        questions[i].nAssessmentItemId,
                                        reported,
                                        reply,
                                        questions[i].sectionNo,
                                        1,
                                        30,
                                        module};
    auto item = read<wire::ExamAssessmentItemResponse>(post("/Game/GEAI/{EAIR}", wire::toJson(ask)),
                                                       "question");
    EXPECT_EQ(item.Reason, 2) << "question " << i;
    reported = questions[i].nAssessmentItemId;
    reply = choose(i, item);
  }
  // The last answer has no next question to travel with, so -100 takes the item id's place. It
  // goes out before the finish request.
  wire::ExamAssessmentItemRequest last{
      started.ExamAttemptId, -100, reported, reply, 0, 1, 30, module};
  post("/Game/GEAI/{EAIR}", wire::toJson(last));
  auto finished = read<wire::ServerResponse>(
      post("/Game/FE/{FER}",
           wire::toJson(wire::FinishExamRequest{started.ExamAttemptId, module, profileId_})),
      "finish");
  EXPECT_EQ(finished.Reason, 2);
  // Lets callers read the level id even when the start answer brought no level record.
  if (!started.RelationGameLevelandStageData) {
    started.RelationGameLevelandStageData = wire::RelationGameLevelandStage{};
    started.RelationGameLevelandStageData->Id = levelId;
  }
  return started;
}

std::int64_t ExamTaker::firstOption(const wire::ExamAssessmentItemResponse& item) {
  if (!item.nAssessmentItemOption || item.nAssessmentItemOption->empty()) return 0;
  return item.nAssessmentItemOption->front().Id;
}

wire::ExamResultResponse ExamTaker::result(std::int64_t attemptId) {
  return read<wire::ExamResultResponse>(
      post("/Game/GER/{ERR}", api::Endpoints::examResultJson(attemptId, module)), "result");
}

wire::ExamResultResponse ExamTaker::summary(std::int64_t attemptId, std::int64_t courseScopeId) {
  return read<wire::ExamResultResponse>(
      post("/Game/GQS/{QSR}", api::Endpoints::resultSummaryJson(attemptId, module, courseScopeId)),
      "summary");
}

}  // namespace zaviro::testsupport
