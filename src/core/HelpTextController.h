#pragma once

#include <string>

#include "core/Controller.h"

namespace zaviro::core {

// Shows a packaged text resource (default "help") in the screen's element
// "HelpText", when the screen has one.
class HelpTextController : public Controller {
 public:
  static constexpr const char* Name = "HelpTextController";
  explicit HelpTextController(Context& ctx) : HelpTextController(ctx, "HelpText") {}
  void opened() override;

  std::string txtFile = "help";
  std::string txtContent;

 protected:
  HelpTextController(Context& ctx, std::string element)
      : Controller(ctx), element_(std::move(element)) {}

 private:
  std::string element_;  // the text element `val`
};

// The second help text component: the same behaviour, on the element "test".
class test final : public HelpTextController {
 public:
  static constexpr const char* Name = "test";
  explicit test(Context& ctx) : HelpTextController(ctx, "test") {}
};

}  // namespace zaviro::core
