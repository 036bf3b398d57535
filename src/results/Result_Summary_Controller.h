#pragma once

#include <cstdint>
#include <vector>

#include "core/Task.h"
#include "results/ResultScreen.h"

namespace zaviro::results {

// "ExamResultAnswers": one numbered button per question of the attempt (or of
// the subject shown), coloured by its outcome, and the three counts.
class Result_Summary_Controller final : public ResultScreen {
 public:
  static constexpr const char* PoolName = "SummaryButton_PreFeb_Controller";
  static constexpr const char* ContentPanel = "ButtonsContentPanel";
  // Buttons placed at most; the counts cover every question.
  static constexpr int MaxButtons = 500;
  static constexpr platform::Color CorrectColor{91, 184, 93, 255};
  static constexpr platform::Color WrongColor{239, 79, 69, 255};
  static constexpr platform::Color SkippedColor{243, 156, 18, 255};

  explicit Result_Summary_Controller(core::Context& context);
  ~Result_Summary_Controller() override;
  void opened() override;
  void backPressed() override { BackToExamResultPage(); }

  void DisplayQueastionDetail(std::int64_t AssessmentItemId);
  void BackToExamResultPage();

  std::int32_t TotalCorrect = 0;
  std::int32_t TotalWrong = 0;
  std::int32_t TotalSkipped = 0;

 private:
  core::Task<> GetAttemptedQueastions();
  void releaseButtons();

  std::vector<platform::Element*> buttons_;
};

}  // namespace zaviro::results
