#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "TestServer.h"
#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"

namespace zaviro::devserver::test {

// One user of the app, sending exactly what the app sends: the wire records,
// and the hand-built bodies and query texts character for character.
class Player {
 public:
  explicit Player(TestServer& server) : server_(server) {}

  // Registered, verified with the mailed code, signed in, Qudrat chosen.
  static Player ready(TestServer& server, const std::string& email,
                      const std::string& password = "Pa55word!");

  wire::RegistrationResponse registerEmail(const std::string& email, const std::string& password,
                                           const std::string& fullName);
  wire::VerificationResponse verify(const std::string& code);
  wire::AuthenticationResponse signIn(const std::string& email, const std::string& password);
  wire::UpdateModuleResponse chooseModule(std::int32_t module);
  wire::SyncDataResponse sync(const std::string& deviceId);

  wire::UnlockLevelResponse openStage(std::int64_t levelId);  // "GCE/{CER}"
  wire::UnlockLevelResponse openLevel(std::int64_t levelId);  // "UL/{ULR}"
  wire::UnlockLevelResponse start(std::int64_t scopeId, int flag);
  wire::ExamAssessmentItemResponse fetch(std::int64_t attemptId, std::int64_t next,
                                         std::int64_t reported = 0, std::int64_t reply = 0,
                                         std::int32_t section = 0, std::int32_t minutes = 0,
                                         std::int32_t seconds = 0);
  wire::ServerResponse finish(std::int64_t attemptId);
  wire::ExamResultResponse result(std::int64_t attemptId);
  wire::ExamResultResponse summary(std::int64_t attemptId, std::int64_t courseScopeId);
  wire::ExamAssessmentItemResponse detail(std::int64_t attemptId, std::int64_t itemId);
  wire::AllExamAttemptsResponse attempts(std::int64_t levelId);
  wire::RecommendationResponse recommendations(std::int64_t attemptId, std::int64_t courseScopeId);

  // Walks an exam as the exam screen does: fetches each question while
  // reporting the answer to the previous one (`choose` gives the option, 0 to
  // skip), then reports the last one. Returns the attempt id.
  using Chooser =
      std::function<std::int64_t(std::size_t index, const wire::ExamAssessmentItemResponse&)>;
  std::int64_t answerAll(const wire::UnlockLevelResponse& started, const Chooser& choose);

  std::int64_t profileId() const { return profileId_; }
  std::int64_t loginId() const { return loginId_; }
  void setIds(std::int64_t profile, std::int64_t login) {
    profileId_ = profile;
    loginId_ = login;
  }
  std::int32_t module = 2;
  // The session token the player's own sign-ins handed out.
  std::string token;

 private:
  template <typename T>
  T getAs(const std::string& path) {
    T answer = server_.getAs<T>(path, token);
    keepToken();
    return answer;
  }
  template <typename T>
  T postAs(const std::string& path, const std::string& body) {
    T answer = server_.postAs<T>(path, body, token);
    keepToken();
    return answer;
  }
  void keepToken() {
    if (!server_.lastIssuedToken().empty()) token = server_.lastIssuedToken();
  }

  TestServer& server_;
  std::int64_t profileId_ = 0;
  std::int64_t loginId_ = 0;
};

}  // namespace zaviro::devserver::test
