#include "accounts/User_Controller.h"

#include <algorithm>
#include <cctype>

#include "core/CommonFunctions.h"
#include "core/DisplayUserMessage_Controller.h"
#include "core/ScreenNames.h"
#include "database/DatabaseManager.h"
#include "server/Endpoints.h"
#include "server/SyncDataVerification.h"

namespace zaviro::accounts {

namespace Enumerations = wire::Enumerations;
namespace Reason = Enumerations::WebRequestReasonList;
using core::GlobalData;
namespace screens = core::screens;

User_Controller::User_Controller(core::Context& context) : Controller(context) {
  bind("AuthenticateUser", [this] { AuthenticateUser(); });
  bind("FillLoginCheckBoxChange", [this] { FillLoginCheckBoxChange(); });
  bind("NavigateToLogin", [this] { NavigateToLogin(); });
  bind("NavigateToLoginPage", [this] { NavigateToLogin(); });
  bind("NavigateToZaviroLoginOptionPage", [this] { NavigateToZaviroLoginOptionPage(); });
  bind("NavigateToZaviroExam", [this] { NavigateToZaviroExam(); });
  bind("NavigateToForgotPassword", [this] { NavigateToForgotPassword(); });
  bind("NavigateToRegisterUser", [this] { NavigateToRegisterUser(); });
  bind("NavigateToRegisterPage",
       [this](const Args& a) { NavigateToRegisterPage(core::argAsString(a, 0)); });
}

std::string User_Controller::screenNameLower() const {
  std::string name = ctx.platform.screens.currentScreen();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

void User_Controller::opened() {
  ctx.platform.screens.setLandscapeLeft();
  for (const char* hidden :
       {"ConfirmationMessageDialoge", "FacebookUserDetail", "MessageDialoge",
        "VerifyUserErrorMessage", "AsyncLoader", "NewPasswordErrorMessage",
        "FPConfirmPasswordErrorMessage", "VerifyForgotPasswordAccessCodeErrorMessage"}) {
    platform::setVisible(find(hidden), false);
  }
  if (auto* title = find("VerificationTitle")) {
    title->setText(shape(GlobalData::AlmostDoneMessage));
    title->setVisible(true);
  }
  if (auto* detail = find("VerificationTitleDetail")) {
    detail->setText(shape(GlobalData::AlmostDoneMessageDetail));
    detail->setVisible(true);
  }
  platform::setText(find("VerificationSuccessfullMessage"),
                    shape(GlobalData::VerificationSuccessfulDetail));

  const std::string screen = screenNameLower();
  if (screen == "zavirologin") {
    db::DatabaseManager dm(ctx.platform, global());
    auto fill = dm.getUserPreference(Enumerations::CatUserPreference::FILLLOGIN);
    if (fill && fill->Value == "1") {
      if (auto last = dm.getLastUserLoginInfo()) {
        // "UserName" and "txtUserName" both stand for the one e-mail field.
        auto* userName = find("UserName");
        platform::setText(userName != nullptr ? userName : find("txtUserName"), last->Email);
        platform::setText(find("Password"), last->Password);
        if (auto* box = find("chkFillLoginCheckBox")) box->setImage(OnSprite_CheckBox);
      }
    }
  }
  if (screen == "zavirologin" || screen == "zavirologinoptions") prepareSocialSignIn();
}

void User_Controller::backPressed() {
  if (screenNameLower() == "zavirologin") NavigateToZaviroLoginOptionPage();
}

// The social part of the opening: the Facebook service is initialised (or
// told the app is active), and any Google user is signed out, so that every
// Google sign-in asks the service afresh.
void User_Controller::prepareSocialSignIn() {
  auto& facebook = ctx.platform.facebook;
  if (facebook.isInitialized()) {
    facebook.activateApp();
  } else {
    facebook.init(whileAlive([this] {
                    if (!ctx.platform.facebook.isInitialized()) {
                      DisplayMessage(shape(GlobalData::FailedtoInitializetheFacebookSDK),
                                     shape(GlobalData::Alert_Dialog_Heading), false);
                    } else if (ctx.platform.facebook.isLoggedIn()) {
                      ctx.platform.facebook.api(
                          "me?fields=email,name",
                          whileAlive([this](const platform::FacebookSdk::GraphResult& r) {
                            global().fbResult = r;
                          }));
                    }
                  }),
                  [](bool) {});
  }
  GlobalData& g = global();
  if (!g.googlesignInconfiguration) {
    g.googlesigninuser.reset();
    platform::GoogleSignIn::Configuration configuration;
    configuration.WebClientId = g.webClientId;
    configuration.RequestEmail = true;
    configuration.RequestIdToken = true;
    configuration.RequestProfile = true;
    g.googlesignInconfiguration = configuration;
  }
  if (ctx.platform.google.hasDefaultInstance()) ctx.platform.google.signOut();
}

server::WebRequests::Screen User_Controller::requestScreen() {
  server::WebRequests::Screen screen;
  screen.AsyncLoader = find("AsyncLoader");
  screen.SceneLoadingBar = find("SceneLoadingBar");
  if (find("MessageDialoge") != nullptr) {
    screen.showMessage = [this](const std::string& heading, const std::string& text) {
      DisplayMessage(text, heading, false);
    };
  }
  return screen;
}

void User_Controller::DisplayMessage(const std::string& MessageDetail,
                                     const std::string& MessageHeading, bool SuccessMessage) {
  core::DisplayUserMessage_Controller::show(ctx, MessageDetail, MessageHeading, SuccessMessage);
}

void User_Controller::showAlert(const std::string& text) {
  DisplayMessage(shape(text), shape(GlobalData::Alert_Dialog_Heading), false);
}

bool User_Controller::InternetAvailable() {
  return server::WebRequests(ctx).InternetAvailable(requestScreen());
}

bool User_Controller::fillLoginChecked() {
  auto* box = find("chkFillLoginCheckBox");
  return box != nullptr && box->image() == OnSprite_CheckBox;
}

void User_Controller::FillLoginCheckBoxChange() {
  if (auto* box = find("chkFillLoginCheckBox")) {
    box->setImage(fillLoginChecked() ? OffSprite_CheckBox : OnSprite_CheckBox);
  }
}

void User_Controller::AuthenticateUser() {
  try {
    GlobalData& g = global();
    g.CurrentLoginAuthenticationType = Enumerations::UserAuthenticationType::InApp;
    auto* userName = find("txtUserName");
    auto* passwordInput = find("Password");
    const std::string email = core::trim(userName != nullptr ? userName->text() : std::string());
    const std::string password = passwordInput != nullptr ? passwordInput->text() : std::string();
    if (email.empty() || password.empty()) {
      showAlert(GlobalData::Provide_Email_Password);
      return;
    }
    if (!core::CommonFunctions::EmailIsValid(email)) {
      showAlert(GlobalData::Invalid_Email_Address);
      return;
    }

    db::DatabaseManager dm(ctx.platform, g);
    const std::int64_t localId = dm.LocalAuthentication(email, password);
    if (localId != 0) {
      wire::AuthenticationResponse user;
      user.UserLoginInfo = dm.getUserLoginInfo(localId);
      if (user.UserLoginInfo)
        user.UserProfile = dm.getUserProfile(user.UserLoginInfo->UserProfileId);
      if (!user.UserLoginInfo) throw std::runtime_error("the matched account could not be read");
      const bool verified = user.UserLoginInfo->IsVerified;
      const std::int64_t profileId = user.UserLoginInfo->UserProfileId;
      g.LoggedInUserDetail = std::move(user);
      if (verified) {
        dm.UpdateRememberMe(true);
        dm.UpdateFillLogin(fillLoginChecked());
        if (InternetAvailable()) ProcessSyncDataVerification(profileId);
      } else {
        core::CommonFunctions::openScreen(ctx, screens::VerifyUser);
      }
      return;
    }
    if (InternetAvailable()) {
      spawn(ProcessLoginRequest(server::Endpoints(g).signIn(email, password), "",
                                Enumerations::WebAPIRequestTypes::GET));
    }
  } catch (const std::exception& e) {
    log().line(std::string("AuthenticateUser: ") + e.what());
    DisplayMessage(shape(e.what()), shape(GlobalData::Alert_Dialog_Heading), false);
  }
}

core::Task<> User_Controller::ProcessLoginRequest(std::string ServerURLToProcess,
                                                  std::string JsonToProcess,
                                                  std::int32_t RequestType) {
  server::WebRequests web(ctx);
  auto answer = co_await web.form<wire::AuthenticationResponse>(
      std::move(ServerURLToProcess), std::move(JsonToProcess), RequestType, requestScreen());
  if (!answer) co_return;  // the request failed or was unreadable: already told

  GlobalData& g = global();
  switch (answer->Reason) {
    case Reason::Success: {
      if (!answer->UserLoginInfo) {
        // A success without the account is a broken answer.
        showAlert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
        co_return;
      }
      if (!answer->UserLoginInfo->IsVerified) {
        core::CommonFunctions::openScreen(ctx, screens::VerifyUser);
        co_return;
      }
      const std::int64_t profileId = answer->UserLoginInfo->UserProfileId;
      g.LoggedInUserDetail = *answer;
      db::DatabaseManager dm(ctx.platform, g);
      dm.UpdateRememberMe(true);
      dm.UpdateFillLogin(fillLoginChecked());
      dm.insertUserLoginInfo(*answer->UserLoginInfo);
      if (answer->UserProfile) dm.insertUserProfile(*answer->UserProfile);
      if (InternetAvailable()) ProcessSyncDataVerification(profileId);
      break;
    }
    case Reason::InvalidEmailAddress:
    case Reason::Error:
      showAlert(GlobalData::Invalid_Email_Address);
      break;
    case Reason::SQLException:
      showAlert(GlobalData::SQLExceptionMessage);
      break;
    default:
      break;  // nothing further: the user stays on the screen
  }
}

void User_Controller::ProcessSyncDataVerification(std::int64_t userProfileId) {
  server::SyncDataVerification::start(ctx, userProfileId,
                                      server::SyncDataVerification::Variant::SignIn,
                                      [this] { DecideNavigationBasedOnModuleSelection(); });
}

void User_Controller::DecideNavigationBasedOnModuleSelection() {
  const auto* login = global().signedInLogin();
  if (login == nullptr) return;
  switch (login->CatExamModuleId) {
    case Enumerations::CatModules::NONE:
      ctx.platform.screens.open(screens::ZaviroExams);
      break;
    case Enumerations::CatModules::TAHSILI:
      ctx.platform.screens.open(screens::TehsiliStages);
      break;
    case Enumerations::CatModules::QUDRAT:
      ctx.platform.screens.open(screens::QudratStages);
      break;
    default:
      break;
  }
}

void User_Controller::NavigateToLogin() {
  core::CommonFunctions::openScreen(ctx, screens::zaviroLogin);
}

void User_Controller::NavigateToZaviroLoginOptionPage() {
  core::CommonFunctions::openScreen(ctx, screens::ZaviroLoginOptions);
}

void User_Controller::NavigateToZaviroExam() {
  core::CommonFunctions::openScreen(ctx, screens::ZaviroExams);
}

void User_Controller::NavigateToRegisterUser() {
  if (InternetAvailable()) core::CommonFunctions::openScreen(ctx, screens::RegisterUser);
}

void User_Controller::NavigateToRegisterPage(const std::string& RegisterSceneReferralScene) {
  global().RegisterSceneReferralScene = RegisterSceneReferralScene;
  core::CommonFunctions::openScreen(ctx, screens::RegisterUser);
}

void User_Controller::NavigateToForgotPassword() {
  if (InternetAvailable()) core::CommonFunctions::openScreen(ctx, screens::ForgotPassword);
}

}  // namespace zaviro::accounts
