#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Controller.h"

namespace zaviro::recommendations {

// "RecommendationDetail": one recommended objective with a button for each
// question of the attempt that belongs to it, and its two lesson videos.
class Recomendation_Detail_Controller final : public core::Controller {
 public:
  static constexpr std::int32_t OBJECTIVEVIDEO = 1;
  static constexpr std::int32_t WHOLELESSONVIDEO = 12;

  explicit Recomendation_Detail_Controller(core::Context& ctx);
  // Its items end with the screen, in every pool.
  ~Recomendation_Detail_Controller() override;

  void opened() override;
  void backPressed() override { BackToExamRecommendations(); }

  void DisplayObjectiveDetail();
  void DisplayQueastionDetail(std::int64_t AssessmentItemId);
  void DisplayObjectiveVideo() { displayFirstVideo(OBJECTIVEVIDEO); }
  void DisplayWholeLessonVideo() { displayFirstVideo(WHOLELESSONVIDEO); }
  void DisplayVideo(const std::string& ContentPath);
  void MoveUp();
  void MoveDown();
  void BackToExamRecommendations();

  const std::vector<platform::Element*>& buttons() const { return buttons_; }

 private:
  void displayFirstVideo(std::int32_t kind);

  std::vector<platform::Element*> buttons_;
};

}  // namespace zaviro::recommendations
