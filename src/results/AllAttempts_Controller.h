#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Task.h"
#include "results/ResultScreen.h"

namespace zaviro::results {

// "AllAttempts": every attempt of the signed-in user at the level shown, one
// line each (number, date, percentage), and a small line chart of the
// percentages. A tap on a line opens that attempt's result.
class AllAttempts_Controller final : public ResultScreen {
 public:
  static constexpr const char* PoolName = "AllAttempts_PreFeb_Controller";
  static constexpr const char* ContentPanel = "AllAttemptContentPanel";
  // A longer history shows its latest attempts, with a note saying so; the
  // chart shows the latest ChartPoints.
  static constexpr std::size_t MaxLines = 10000;
  static constexpr std::size_t ChartPoints = 30;
  // A longer answer is parsed this many bytes a frame (a few milliseconds'
  // work each).
  static constexpr std::size_t ParseSlice = 2 * 1024 * 1024;

  explicit AllAttempts_Controller(core::Context& context);
  ~AllAttempts_Controller() override;
  void opened() override;
  void backPressed() override { BackToExamResultPage(); }

  void DisplayExamResult(std::int64_t vExamAtteptid);
  void MoveUp();
  void MoveDown();
  void BackToExamResultPage();

  float ScrollbarValueIncDecFactor = 0.4f;

 private:
  core::Task<> GetAllAttempts();
  core::Task<> CheckScrollButtons();
  core::Task<> ScrollTo(double position);
  void releaseLines();

  std::vector<platform::Element*> lines_;
};

}  // namespace zaviro::results
