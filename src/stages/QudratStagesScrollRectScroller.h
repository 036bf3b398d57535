#pragma once

#include "core/Controller.h"

namespace zaviro::stages {

// The map's arrow buttons: move the map sideways and animate the left arrow
// while there is more map to see.
class QudratStagesScrollRectScroller final : public core::Controller {
 public:
  explicit QudratStagesScrollRectScroller(core::Context& ctx);
  void opened() override;

  void MoveContentLeft(double value);
  void MoveContentRight(double value);

 private:
  int counter_ = 1;
};

}  // namespace zaviro::stages
