#pragma once

// The one place that builds server addresses and hand-built request texts.
// A URL is the web API address + controller path + endpoint path; endpoint paths
// with braces ("UL/{ULR}") are sent as written. Values placed in a path
// segment or a query value are percent-encoded as a URL component, so an
// e-mail or password with "&", "#", "+", "/", "?" or spaces, or Arabic text,
// reaches the server unchanged. Hand-built JSON texts are built character for
// character; the text values put into them are JSON-escaped, so a quote in a
// value cannot end its string early.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "api/ServerAddress.h"

namespace zaviro::api {

class Endpoints {
 public:
  explicit Endpoints(ServerAddress address) : address_(std::move(address)) {}

  // Percent-encodes every byte but the unreserved characters A-Z a-z 0-9 - . _ ~
  // (a space becomes %20, "+" becomes %2B).
  static std::string encodeComponent(std::string_view value);

  // --- Account controller ---------------------------------------------------
  // GET, polled: the synchronisation check.
  std::string syncDataVerification(std::int64_t userProfileId, std::string_view deviceId) const;
  static std::string syncDataJson(std::int64_t userProfileId, std::string_view deviceId);
  // GET, polled: social sign-in.
  std::string socialSignIn(std::string_view socialUserId, std::int32_t socialType) const;
  static std::string socialSignInJson(std::string_view socialUserId, std::int32_t socialType);
  // GET, form: sign-in with e-mail and password.
  std::string signIn(std::string_view email, std::string_view password) const;
  // POST, form: registration (RegistrationRequest).
  std::string registration() const;
  // POST, form: the user supplies an e-mail address (RegistrationRequest).
  std::string updateEmail() const;
  // GET, polled: e-mail verification code.
  std::string verifyEmail(std::string_view code) const;
  // GET, polled: ask for a forgotten-password code.
  std::string forgotPassword(std::string_view email) const;
  // GET, polled: check a forgotten-password code.
  std::string verifyAccessCode(std::string_view code) const;
  // POST, polled: ChangePasswordRequest.
  std::string changePassword() const;
  // POST, polled: UpdateModuleRequest.
  std::string updateExamModule() const;

  // --- Game controller ------------------------------------------------------
  // POST, polled: UnLockLevelRequest.
  std::string unlockLevel() const;
  // POST, polled: start or end stage level.
  std::string startEndStage() const;
  static std::string startEndStageJson(std::int64_t userProfileId,
                                       std::int64_t relationGameLevelandStageId,
                                       std::int64_t catExamModuleId);
  // GET, polled: start the exam; `noLocalQuestions` sends 1 as the last segment.
  std::string startExam(std::int64_t examScopeMainId, std::int64_t catExamModuleId,
                        bool noLocalQuestions) const;
  // POST, awaited: ExamAssessmentItemRequest.
  std::string examAssessmentItem() const;
  // POST, awaited: ExamAssessmentItemRequest with the time fields.
  std::string updateExamAttemptTime() const;
  // POST, awaited: FinishExamRequest.
  std::string finishExam() const;
  // POST, polled: the result of an attempt.
  std::string examResult() const;
  static std::string examResultJson(std::int64_t examAttemptId, std::int64_t catExamModuleId);
  // POST, polled: the answered-question summary.
  std::string resultSummary() const;
  static std::string resultSummaryJson(std::int64_t examAttemptId, std::int64_t catExamModuleId,
                                       std::int64_t examScopeCourseId);
  // POST, awaited: one answered question.
  std::string questionDetail() const;
  static std::string questionDetailJson(std::int64_t examAttemptId, std::int64_t nAssessmentItemId,
                                        std::int64_t catExamModuleId);
  // POST, polled: the attempt history of a level.
  std::string allAttempts() const;
  static std::string allAttemptsJson(std::int64_t relationGameLevelandStageId,
                                     std::int64_t catExamModuleId, std::int64_t userProfileId);
  // POST, polled: recommendations.
  std::string recommendations() const;
  static std::string recommendationJson(std::int64_t examAttemptId, std::int64_t catExamModuleId,
                                        std::int64_t examScopeCourseId);
  // GET, awaited: today's question.
  std::string questionOfTheDay(std::int64_t userProfileId) const;
  // POST, awaited: QuestionOfTheDayAttemptRequest.
  std::string saveQuestionOfTheDay() const;

  // --- Content server -------------------------------------------------------
  // A lesson video: VideoServerPath + the encoded file name of `contentPath`
  // + "?accesscode=" + ContentAccessCode.
  std::string lessonVideo(std::string_view contentPath) const;

 private:
  std::string account(std::string_view path) const;
  std::string game(std::string_view path) const;

  ServerAddress address_;
};

}  // namespace zaviro::api
