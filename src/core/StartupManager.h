#pragma once

#include "core/Controller.h"

namespace zaviro::core {

// The start-up component of the first screen: fixes the orientation.
class StartupManager final : public Controller {
 public:
  explicit StartupManager(Context& ctx) : Controller(ctx) {}
  void opened() override { ctx.platform.screens.setLandscapeLeft(); }
};

}  // namespace zaviro::core
