#pragma once

#include <functional>
#include <string>

#include "core/Controller.h"

namespace zaviro::core {

// The confirmation dialog every screen carries; the only question it asks is
// whether to sign out.
class ConfirmationUserMessage_Controller final : public Controller {
 public:
  static constexpr const char* Name = "ConfirmationUserMessage_Controller";

  explicit ConfirmationUserMessage_Controller(Context& ctx);
  void opened() override;

  // The heading and the success flag are not used by this dialog.
  void DisplayConfirmationUserMessage(const std::string& Message, const std::string& AlertHeading,
                                      bool SuccessMessage);
  void CloseUserMessage();
  void ConfirmYesClickedMessage();
  // This dialog's form of sign-out (the confirmed sign-out of the top bar).
  void LogoutUser();
};

}  // namespace zaviro::core
