#pragma once

#include <cstdint>
#include <optional>

#include "core/Task.h"
#include "results/ResultScreen.h"

namespace zaviro::results {

// The result of one attempt, on "ExamResult", "ExamResultLevel" and
// "ExamResultWithOutDetailButton": the whole attempt from the server (server
// mode) or one subject of the result already held (course-wise mode).
class ExamResult_Controller final : public ResultScreen {
 public:
  // Ring images of the layout: one half or more, below one half.
  static constexpr const char* GreenCircleSprite = "GreenCircleSprite";
  static constexpr const char* RedSCircleprite = "RedSCircleprite";
  static constexpr const char* CurrentResultHeading = "نتيجة الامتحان الحالية";

  explicit ExamResult_Controller(core::Context& context);
  void opened() override;
  void backPressed() override;

  void NavigateToExamSubjectDetail();
  void NavigateToExamAnswerPage();
  void NavigateToRecomendationPage();
  void NavigateToAllAttempts();
  void NavigateToExamResult();
  void NavigateToQudratStages();
  // The level after the one shown, in the same subject (a level result only).
  void NavigateToNextLevel();

  // In server mode 0..100; in course-wise mode the fraction 0..1.
  double ExamPercentage = 0;
  float currentAmount = 0;
  float speed = 30;
  bool ExamDataReceived = false;

 private:
  void CourseWiseDisplay();
  wire::RelationGameLevelandStage findNextLevel();
  wire::RelationGameLevelandStage nextLevel_;
  core::Task<> ProcessExamResultRequest();
  core::Task<> AnimateRing();
  // Beyond the figures shown: the attempt before this one at the same level,
  // for the subject breakdown's change column. Quiet: no loader, no message.
  core::Task<> FetchPreviousAttempt(std::int64_t attemptId, std::int64_t levelId);
  void writeScores(const wire::ExamResultResponse& response);

  platform::Element* detailsButton_ = nullptr;
  platform::Element* ring_ = nullptr;
};

}  // namespace zaviro::results
