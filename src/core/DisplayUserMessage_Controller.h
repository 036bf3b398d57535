#pragma once

#include <string>

#include "core/Controller.h"

namespace zaviro::core {

// The message dialog every screen carries: one text under a heading, with an
// error or a success look.
class DisplayUserMessage_Controller final : public Controller {
 public:
  static constexpr const char* Name = "DisplayUserMessage_Controller";
  // Images of the dialog's button (sprite names of the layout).
  static constexpr const char* ErrorMessageSprite = "ErrorMessageSprite";
  static constexpr const char* SuccessMessageSprite = "SuccessMessageSprite";

  explicit DisplayUserMessage_Controller(Context& ctx);
  void opened() override;

  // Texts arrive already shaped for display.
  void DisplayUserMessage(const std::string& Message, const std::string& AlertHeading,
                          bool SuccessMessage);
  void CloseUserMessage();

  // Shows the current screen's message dialog from any controller of it.
  static void show(Context& ctx, const std::string& Message, const std::string& AlertHeading,
                   bool SuccessMessage);
};

}  // namespace zaviro::core
