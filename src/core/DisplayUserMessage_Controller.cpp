/*
 * Fills and shows the message dialog through named elements of the current screen. The member call
 * and the static show share one path, and show needs only a Context, so a caller does not have to
 * hold this controller. The dialog stays visible until the CloseUserMessage action hides it.
 */
#include "core/DisplayUserMessage_Controller.h"

namespace zaviro::core {

DisplayUserMessage_Controller::DisplayUserMessage_Controller(Context& context)
    : Controller(context) {
  bind("CloseUserMessage", [this] { CloseUserMessage(); });
}

void DisplayUserMessage_Controller::opened() {
  platform::setVisible(find("MessageDialoge"), false);
}

void DisplayUserMessage_Controller::DisplayUserMessage(const std::string& Message,
                                                       const std::string& AlertHeading,
                                                       bool SuccessMessage) {
  show(ctx, Message, AlertHeading, SuccessMessage);
}

void DisplayUserMessage_Controller::show(Context& ctx, const std::string& Message,
                                         const std::string& AlertHeading, bool SuccessMessage) {
  auto& screens = ctx.platform.screens;
  platform::setText(screens.find("txtUserMessage"), Message);
  platform::setText(screens.find("txtAlertHeading"), AlertHeading);
  // A screen without this element skips the image but still gets its dialog shown.
  if (auto* button = screens.find("btnAlert")) {
    button->setImage(SuccessMessage ? SuccessMessageSprite : ErrorMessageSprite);
  }
  // Shown last, once the new texts and image have been set.
  platform::setVisible(screens.find("MessageDialoge"), true);
}

void DisplayUserMessage_Controller::CloseUserMessage() {
  platform::setVisible(find("MessageDialoge"), false);
}

}  // namespace zaviro::core
