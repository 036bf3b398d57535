#pragma once

#include <memory>
#include <variant>

#include "AccountService.h"
#include "ExamStore.h"
#include "HandBuiltBodies.h"
#include "wire/GameRecords.h"

namespace zaviro::devserver {

// What a finished attempt shows: its result with one row per course, the
// answered-question summary and detail, the attempt history of a level, and
// the recommendations (the objectives of the questions not answered right,
// with their lesson videos).
class ResultService {
 public:
  ResultService(Database& db, ExamStore& store, AccountService& accounts)
      : db_(db), store_(store), accounts_(accounts) {}

  wire::ExamResultResponse result(const AttemptScopeBody& body);                    // "GER/{ERR}"
  wire::ExamResultResponse summary(const AttemptScopeBody& body);                   // "GQS/{QSR}"
  wire::ExamAssessmentItemResponse questionDetail(const QuestionDetailBody& body);  // "GQSD/{QSDR}"
  wire::AllExamAttemptsResponse attempts(const AttemptsBody& body);                 // "GAA/{GAAR}"
  wire::RecommendationResponse recommendations(const AttemptScopeBody& body);       // "GRS/{RR}"

  // Content paths of lesson videos: "/ContentAuthorization/UpLoadFile/" + file.
  static constexpr std::string_view kContentPath = "/ContentAuthorization/UpLoadFile/";

 private:
  // A finished attempt with its exam plan, read in `tx`.
  struct Finished {
    ExamStore::Attempt attempt;
    std::shared_ptr<const ExamPlan> plan;
  };
  // The finished attempt `examAttemptId`, or the reason code to answer with:
  // Error for an unknown attempt (or a course scope its exam does not have),
  // ExamAttemptInProgress before the finish, SQLException when the store fails.
  std::variant<std::int32_t, Finished> finishedAttempt(Transaction& tx, std::int64_t examAttemptId,
                                                       std::int64_t examScopeCourseId = 0);

  Database& db_;
  ExamStore& store_;
  AccountService& accounts_;
};

}  // namespace zaviro::devserver
