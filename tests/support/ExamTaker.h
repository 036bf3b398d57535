#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <httplib.h>

#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"

namespace zaviro::testsupport {

// A student taking exams on the reference server over HTTP, with exactly the
// requests and hand-built bodies the app sends: what the exam screens do
// before the result opens.
class ExamTaker {
 public:
  // `baseUrl` as the client has it, "http://127.0.0.1:PORT/".
  explicit ExamTaker(std::string baseUrl) : base_(std::move(baseUrl)) {
    if (!base_.empty() && base_.back() == '/') base_.pop_back();
  }

  // Signs the account in and chooses the Qudrat module.
  wire::AuthenticationResponse signIn(const std::string& email, const std::string& password);

  // Opens a level (the start and end stages through their own request),
  // starts it (again, for a finished one) and answers every question:
  // `choose` gives the option for the question at `index`, 0 to skip. Then
  // finishes the attempt. Returns the exam as started (its attempt id, its
  // level record).
  using Chooser =
      std::function<std::int64_t(std::size_t index, const wire::ExamAssessmentItemResponse&)>;
  wire::UnlockLevelResponse takeLevel(std::int64_t levelId, const Chooser& choose);

  // The first option of the question (the right answer is not shown while
  // an attempt runs).
  static std::int64_t firstOption(const wire::ExamAssessmentItemResponse& item);

  // What the server itself says of a finished attempt.
  wire::ExamResultResponse result(std::int64_t attemptId);
  wire::ExamResultResponse summary(std::int64_t attemptId, std::int64_t courseScopeId);

  std::int64_t profileId() const { return profileId_; }
  // The session of the last sign-in, for a client that goes on with it.
  const std::string& token() const { return token_; }
  static constexpr std::int32_t module = 2;

 private:
  std::string post(const std::string& path, const std::string& body);
  std::string get(const std::string& path);
  httplib::Headers signature() const;

  std::string base_;
  std::int64_t profileId_ = 0;
  std::int64_t loginId_ = 0;
  std::string token_;                            // the session of the last sign-in
  std::map<std::int64_t, std::int64_t> scopes_;  // level → generated exam
};

}  // namespace zaviro::testsupport
