#pragma once

#include <cstdint>
#include <vector>

#include "core/Controller.h"
#include "wire/GameRecords.h"

namespace zaviro::recommendations {

// "ExamRecommendations": the objectives the server recommends for the
// attempt on the result screen, one line each.
class Recomendation_Controller final : public core::Controller {
 public:
  explicit Recomendation_Controller(core::Context& ctx);
  // Its items end with the screen, in every pool.
  ~Recomendation_Controller() override;

  void opened() override;
  void backPressed() override { BackToExamResultPage(); }

  void GetRecomendations();
  void DisplayRecomendations(const wire::RecommendationResponse& oRecommendationResponse);
  void DisplayObjectiveDetail(std::int64_t ObjectiveId);
  void MoveUp();
  void MoveDown();
  void BackToExamResultPage();

  const std::vector<platform::Element*>& items() const { return items_; }

 private:
  core::Task<> requestRecommendations();
  void clearItems();

  std::vector<platform::Element*> items_;
};

}  // namespace zaviro::recommendations
