#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Task.h"
#include "results/ResultScreen.h"

namespace zaviro::results {

// "Attempted_Queastion_Detail": one answered question on the review page,
// stepping through the summary's list or a recommendation's questions.
class Attempted_Queastion_Detail_Controller final : public ResultScreen {
 public:
  static constexpr const char* PagePath = "/Conduction/AttemptedQuestionDetail.html";

  explicit Attempted_Queastion_Detail_Controller(core::Context& context);
  ~Attempted_Queastion_Detail_Controller() override;
  void opened() override;
  void backPressed() override { OnMessageFromJS("back"); }

  void DisplayQueastion();
  void setNextPreviousStatus();
  void OnMessageFromJS(const std::string& jsMessage);

  bool EnableFirstButton = true;
  bool EnableLastButton = true;
  std::int32_t QueastionNo = 0;

 private:
  core::Task<> GetAttemptedQueastionDetail();
  // The ids of the list being stepped through.
  std::vector<std::int64_t> list();
  void step(bool forward);
};

}  // namespace zaviro::results
