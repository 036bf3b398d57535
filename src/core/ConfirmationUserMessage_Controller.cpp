/*
 * Drives a yes/no dialog through named elements of the current screen.
 * DisplayConfirmationUserMessage sets the question and shows the dialog, and either button action
 * hides it again. The dialog does not store what it asks: the yes action reads
 * CurrentConfirmationTypes from the session state, so that member must be set before the click.
 */
#include "core/ConfirmationUserMessage_Controller.h"

#include "core/SignOut.h"

namespace zaviro::core {

ConfirmationUserMessage_Controller::ConfirmationUserMessage_Controller(Context& context)
    : Controller(context) {
  bind("CloseUserMessage", [this] { CloseUserMessage(); });
  bind("ConfirmYesClickedMessage", [this] { ConfirmYesClickedMessage(); });
}

void ConfirmationUserMessage_Controller::opened() {
  platform::setVisible(find("ConfirmationMessageDialoge"), false);
}

void ConfirmationUserMessage_Controller::DisplayConfirmationUserMessage(
    const std::string& Message, const std::string& /*AlertHeading*/, bool /*SuccessMessage*/) {
  platform::setText(find("ConfirmationUserMessage"), Message);
  platform::setVisible(find("ConfirmationMessageDialoge"), true);
}

void ConfirmationUserMessage_Controller::CloseUserMessage() {
  platform::setVisible(find("ConfirmationMessageDialoge"), false);
}

void ConfirmationUserMessage_Controller::ConfirmYesClickedMessage() {
  // The kind is read at the click, not when the question was shown; with a value other than
  // LOGOUT, yes only closes the dialog.
  if (global().CurrentConfirmationTypes == Enumerations::ConfirmationTypes::LOGOUT) LogoutUser();
  platform::setVisible(find("ConfirmationMessageDialoge"), false);
}

void ConfirmationUserMessage_Controller::LogoutUser() {
  SignOut::run(ctx, SignOut::Form{.resetResultDisplay = true,
                                  .googleSignOut = false,
                                  .facebookLogOut = false,
                                  .open = SignOut::Open::LoaderWhenPresent});
}

}  // namespace zaviro::core
