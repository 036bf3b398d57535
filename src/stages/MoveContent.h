#pragma once

#include "core/Controller.h"

namespace zaviro::stages {

// Moves a screen's "ScrollingContent" sideways under its two arrow buttons
// and greys the arrow of the end reached.
class MoveContent final : public core::Controller {
 public:
  explicit MoveContent(core::Context& ctx);
  void MoveContentPane(double value);
};

// Moves a screen's "ScrollingContent" up or down.
class MoveVerticalContent final : public core::Controller {
 public:
  explicit MoveVerticalContent(core::Context& ctx);
  void MoveContentPane(double value);
};

}  // namespace zaviro::stages
