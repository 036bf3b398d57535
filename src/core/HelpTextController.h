#pragma once

#include <string>

#include "core/Controller.h"

namespace zaviro::core {

// Shows a packaged text resource (default "help") in the screen's element
// "HelpText", when the screen has one.
class HelpTextController final : public Controller {
 public:
  static constexpr const char* Name = "HelpTextController";
  explicit HelpTextController(Context& ctx) : Controller(ctx) {}
  void opened() override;

  std::string txtFile = "help";
  std::string txtContent;
};

}  // namespace zaviro::core
