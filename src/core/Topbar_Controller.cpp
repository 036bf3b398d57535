/*
 * Connects the top bar's named actions to methods that open a screen or a dialog. Three of the
 * actions take the caller's screen name as text; the question and profile handlers store it in the
 * shared global data before they open their screen, while the back handler uses it as a default
 * destination. Every handler except LogoutUser does its work inside guarded. Logging out takes two
 * separate calls: confirmLogout shows the dialog and records what is being confirmed, and
 * LogoutUser does the sign-out.
 */
#include "core/Topbar_Controller.h"

#include "core/CommonFunctions.h"
#include "core/ConfirmationUserMessage_Controller.h"
#include "core/DisplayUserMessage_Controller.h"
#include "core/ScreenNames.h"
#include "core/SignOut.h"

namespace zaviro::core {

Topbar_Controller::Topbar_Controller(Context& context) : Controller(context) {
  bind("QueastionOfTheDay", [this](const Args& a) { QueastionOfTheDay(argAsString(a, 0)); });
  bind("DisplayUserProfile", [this](const Args& a) { DisplayUserProfile(argAsString(a, 0)); });
  bind("NavigateToBackScene", [this](const Args& a) { NavigateToBackScene(argAsString(a, 0)); });
  bind("confirmLogout", [this] { confirmLogout(); });
  bind("LogoutUser", [this] { LogoutUser(); });
}

// Runs body before returning, so the handlers' lambdas may capture locals by reference. A standard
// exception ends the action with a log line; other exception types pass through.
void Topbar_Controller::guarded(const char* operation, const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    log().line(std::string(operation) + ": " + e.what());
  }
}

void Topbar_Controller::showMessage(const std::string& text, const std::string* heading) {
  if (heading != nullptr) {
    DisplayUserMessage_Controller::show(ctx, shape(text), shape(*heading), false);
    return;
  }
  // The login notice keeps whatever heading the dialog had.
  platform::setText(find("txtUserMessage"), shape(text));
  platform::setVisible(find("MessageDialoge"), true);
}

void Topbar_Controller::QueastionOfTheDay(const std::string& previous) {
  guarded("QueastionOfTheDay", [&] {
    const auto* login = global().signedInLogin();
    if (login == nullptr) {
      showMessage(GlobalData::InvalidLoginMessage, nullptr);  // heading left as it is
      return;
    }
    // A login with module 0 is held back only on ZaviroExams: module 0 from another screen opens
    // the question, and so does a non-zero module from ZaviroExams.
    if (login->CatExamModuleId != 0 || previous != screens::ZaviroExams) {
      global().QueastionOfTheDayPreviousScene = previous;
      ctx.platform.screens.open(screens::QuestionOfTheDay);
      return;
    }
    showMessage(GlobalData::ExamModuleChooseMessage, &GlobalData::Alert_Dialog_Heading);
  });
}

void Topbar_Controller::DisplayUserProfile(const std::string& previous) {
  guarded("DisplayUserProfile", [&] {
    const auto* login = global().signedInLogin();
    if (login == nullptr) return;
    if (login->AuthenticationType != Enumerations::UserAuthenticationType::Scoial) {
      global().ProfilePreviousScene = previous;
      ctx.platform.screens.open(screens::ChangeProfilePassword);
      log().line("DisplayUserProfile");
      return;
    }
    showMessage(GlobalData::SocialUsersNotAllowedToChangeProfilePasswordMessage,
                &GlobalData::Alert_Dialog_Heading);
  });
}

void Topbar_Controller::NavigateToBackScene(const std::string& previous) {
  guarded("NavigateToBackScene", [&] {
    std::string target = previous;
    // Only false for CoursetWiseResultDisplay together with true for LevelResultToDisplay selects
    // the stored result screen; the other three combinations go to the caller's own name.
    if (!global().CoursetWiseResultDisplay && global().LevelResultToDisplay) {
      target = global().ExamResultBackScene;
    }
    CommonFunctions::openScreen(ctx, target);
  });
}

void Topbar_Controller::confirmLogout() {
  guarded("confirmLogout", [&] {
    // Leaving here keeps CurrentConfirmationTypes unchanged, so LOGOUT is not left pending without
    // a dialog to answer.
    if (find("ConfirmationMessageDialoge") == nullptr) return;
    platform::setText(find("ConfirmationUserMessage"), shape(GlobalData::ApplicationLogOutMessage));
    platform::setVisible(find("ConfirmationMessageDialoge"), true);
    global().CurrentConfirmationTypes = Enumerations::ConfirmationTypes::LOGOUT;
  });
}

void Topbar_Controller::LogoutUser() {
  SignOut::run(ctx, SignOut::Form{.resetResultDisplay = true,
                                  .googleSignOut = true,
                                  .facebookLogOut = true,
                                  .open = SignOut::Open::Directly});
}

}  // namespace zaviro::core
