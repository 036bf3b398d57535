/*
 * Handles the two password forms and what follows a change. Each form handler reads its fields,
 * stops at the first check that fails, and otherwise starts the shared request
 * ProcessFPChangePassword with a flag that says whether the old password counts. A successful
 * answer first updates the local database and then shows a dialog or, on a screen without one,
 * signs the user out. The two navigation methods decide where the user goes from the dialog or
 * from the profile form.
 */
#include "accounts/PasswordChangeController.h"

#include "api/Endpoints.h"
#include "core/CommonFunctions.h"
#include "core/DisplayUserMessage_Controller.h"
#include "core/ScreenNames.h"
#include "core/SignOut.h"
#include "core/requests/ReasonCodes.h"
#include "database/DatabaseManager.h"
#include "wire/AccountRecords.h"
#include "wire/JsonMapper.h"

namespace zaviro::accounts {

namespace Enumerations = wire::Enumerations;
namespace Reason = Enumerations::WebRequestReasonList;
using core::GlobalData;
namespace screens = core::screens;

PasswordChangeController::PasswordChangeController(core::Context& context) : Controller(context) {
  bind("CreateNewPasswordAfterForgotPassword", [this] { CreateNewPasswordAfterForgotPassword(); });
  bind("ChangePassword", [this] { ChangePassword(); });
  bind("NavigateToMainExamePage", [this] { NavigateToMainExamePage(); });
  bind("NavigateBackFromProfile", [this] { NavigateBackFromProfile(); });
}

// Defined here and not in the header, because the header only declares DatabaseManager and
// unique_ptr needs the complete type to delete it.
PasswordChangeController::~PasswordChangeController() = default;

// Puts away the dialogs and loading signs, so the form starts uncovered.
void PasswordChangeController::opened() {
  for (const char* hidden : {"MessageDialoge", "AsyncLoader", "SceneLoadingBar",
                             "ConfirmationMessageDialoge", "PasswordChangeMessageDialoge"}) {
    platform::setVisible(find(hidden), false);
  }
}

// The profile form returns to the screen noted before it; from the other form the key leads to
// sign-in.
void PasswordChangeController::backPressed() {
  if (ctx.platform.screens.currentScreen() == screens::ChangeProfilePassword) {
    NavigateBackFromProfile();
  } else {
    core::CommonFunctions::openScreen(ctx, screens::zaviroLogin);
  }
}

// Opens the database on first use and keeps it in dm_ until the password request resets it.
db::DatabaseManager& PasswordChangeController::database() {
  if (!dm_) dm_ = std::make_unique<db::DatabaseManager>(ctx.platform, global());
  return *dm_;
}

core::WebRequests::Screen PasswordChangeController::requestScreen() {
  return core::WebRequests::screenOf(ctx);
}

void PasswordChangeController::DisplayMessage(const std::string& MessageDetail,
                                              const std::string& MessageHeading,
                                              bool SuccessMessage) {
  core::DisplayUserMessage_Controller::show(ctx, MessageDetail, MessageHeading, SuccessMessage);
}

// Shapes both the text and the heading. DisplayMessage passes its arguments on as they are, so
// text given to it directly must be shaped already.
void PasswordChangeController::showAlert(const std::string& text) {
  DisplayMessage(shape(text), shape(GlobalData::Alert_Dialog_Heading), false);
}

// A missing field reads as empty, so the form check reports it as not filled in.
std::string PasswordChangeController::inputText(const char* name) {
  auto* input = find(name);
  return input != nullptr ? input->text() : std::string();
}

// The empty checks come before the comparison, so the user hears about the missing field and not
// about a mismatch. The passwords are compared and sent untrimmed, because a space may belong to
// one.
void PasswordChangeController::CreateNewPasswordAfterForgotPassword() {
  try {
    const std::string newPassword = inputText("NewPassword");
    const std::string confirmation = inputText("ConfirmPassword");
    if (newPassword.empty()) return showAlert(GlobalData::EnterNewPassword);
    if (confirmation.empty()) return showAlert(GlobalData::ReEnterNewPassword);
    if (confirmation != newPassword) return showAlert(GlobalData::PasswordMisMatch);
    // No old password is known in this flow, so an empty one goes out with the flag that turns its
    // check off.
    spawn(ProcessFPChangePassword(api::Endpoints(global().serverAddress()).changePassword(), "",
                                  newPassword, false));
  } catch (const std::exception& e) {
    log().line(std::string("CreateNewPasswordAfterForgotPassword: ") + e.what());
  }
}

void PasswordChangeController::ChangePassword() {
  try {
    const std::string oldPassword = inputText("OldPassword");
    const std::string newPassword = inputText("NewPassword");
    const std::string confirmation = inputText("ConfirmPassword");
    if (oldPassword.empty()) return showAlert(GlobalData::EnterCurrentPassword);
    if (newPassword.empty()) return showAlert(GlobalData::EnterNewPassword);
    if (confirmation.empty()) return showAlert(GlobalData::ReEnterNewPassword);
    if (confirmation != newPassword) return showAlert(GlobalData::PasswordMisMatch);
    // Reached only when the confirmation matches, so a typing slip is reported before a reused
    // password.
    if (newPassword == oldPassword) return showAlert(GlobalData::NewOldPasswordShouldDiff);
    spawn(ProcessFPChangePassword(api::Endpoints(global().serverAddress()).changePassword(),
                                  oldPassword, newPassword, true));
  } catch (const std::exception& e) {
    log().line(std::string("ChangePassword: ") + e.what());
  }
}

// The strings are taken by value because the coroutine runs on after the handler and its local
// variables are gone.
core::Task<> PasswordChangeController::ProcessFPChangePassword(std::string ServerURLToProcess,
                                                               std::string OldPassword,
                                                               std::string NewPassword,
                                                               bool CheckOldPassword) {
  // This pointer is used only before the wait. The signed-in account is looked up again
  // afterwards, since it may have changed meanwhile. Without one, the request carries the id 0.
  const auto* login = global().signedInLogin();
  wire::ChangePasswordRequest request;
  request.UserLoginInfoId = login != nullptr ? login->Id : 0;
  request.CheckOldPassword = CheckOldPassword;
  request.NewPassword = NewPassword;
  request.OldPassword = OldPassword;
  core::WebRequests web(ctx);
  auto answer = co_await web.polled<wire::ForgotPasswordResponse>(
      core::WebRequests::post(std::move(ServerURLToProcess), wire::toJson(request)),
      requestScreen());
  if (!answer) co_return;
  switch (answer->Reason) {
    case Reason::Success: {
      db::DatabaseManager& dm = database();
      // The local copy of the password follows the server's, since sign-in on the login screen
      // tries the local database first.
      dm.UpdateUserPassword(NewPassword);
      dm.UpdateRememberMe(true);
      if (const auto* signedIn = global().signedInLogin())
        dm.SetLAstLoginFlagByUserLoginInfoId(signedIn->Id);
      // The manager is released once the writes are done; database() opens a new one if it is
      // needed again.
      dm_.reset();
      auto* dialog = find("PasswordChangeMessageDialoge");
      if (dialog == nullptr) {
        // The top bar's sign-out, which opens the sign-in screen.
        core::SignOut::run(ctx, core::SignOut::Form{.resetResultDisplay = true,
                                                    .googleSignOut = true,
                                                    .facebookLogOut = true,
                                                    .open = core::SignOut::Open::Directly});
        co_return;
      }
      platform::setText(find("PasswordChangeMessage"),
                        shape(GlobalData::Password_Changed_Successfully));
      platform::setText(find("txtPasswordChangeHeading"), shape(GlobalData::Alert_Dialog_Heading));
      // The user stays on the form until the dialog is answered; NavigateToMainExamePage hides the
      // dialog and moves on.
      dialog->setVisible(true);
      break;
    }
    default:
      // A null result means that there is no text for this reason, and nothing is shown.
      if (const std::string* message =
              core::ReasonCodes::messageFor(answer->Reason, {Reason::InvalidOldPassword},
                                            {{Reason::Error, &GlobalData::PasswordNotChanged}}))
        showAlert(*message);
      break;
  }
}

// Picks the start screen from the account's exam module; -1 stands for the module when nobody is
// signed in. Whatever is neither NONE nor TAHSILI ends at QudratStages.
void PasswordChangeController::NavigateToMainExamePage() {
  platform::setVisible(find("PasswordChangeMessageDialoge"), false);
  const auto* login = global().signedInLogin();
  const std::int32_t module = login != nullptr ? login->CatExamModuleId : -1;
  const char* target = module == Enumerations::CatModules::NONE      ? screens::ZaviroExams
                       : module == Enumerations::CatModules::TAHSILI ? screens::TehsiliStages
                                                                     : screens::QudratStages;
  core::CommonFunctions::openScreen(ctx, target);
}

void PasswordChangeController::NavigateBackFromProfile() {
  // An unset or blank note counts as none, and ZaviroExams opens instead.
  const std::string previous = core::trim(global().ProfilePreviousScene.value_or(""));
  core::CommonFunctions::openScreen(ctx, previous.empty() ? screens::ZaviroExams : previous);
}

}  // namespace zaviro::accounts
