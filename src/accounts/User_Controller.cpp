/*
 * Runs the account screens: sign-in by e-mail, Facebook or Google, registration, verification,
 * e-mail change, forgotten password and sign-out. A handler checks its form and the connection,
 * then starts a coroutine that sends the request and branches on the answer's Reason. Sign-in
 * tries the local database first and asks the server only when no account matches there.
 * GlobalData carries the signed-in account and the current social type, id, e-mail and password
 * between steps. Those social values must be set before a social request and cleared before an
 * e-mail registration, because the answer handlers branch on them.
 */
#include "accounts/User_Controller.h"

#include <algorithm>
#include <cctype>

#include "api/Endpoints.h"
#include "core/CommonFunctions.h"
#include "core/DisplayUserMessage_Controller.h"
#include "core/ScreenNames.h"
#include "core/SignOut.h"
#include "core/requests/FormRequest.h"
#include "core/requests/SyncDataVerification.h"
#include "database/DatabaseManager.h"
#include "wire/JsonMapper.h"

namespace zaviro::accounts {

namespace Enumerations = wire::Enumerations;
namespace Reason = Enumerations::WebRequestReasonList;
using core::GlobalData;
namespace screens = core::screens;

User_Controller::User_Controller(core::Context& context) : Controller(context) {
  bind("AuthenticateUser", [this] { AuthenticateUser(); });
  bind("FillLoginCheckBoxChange", [this] { FillLoginCheckBoxChange(); });
  bind("NavigateToLogin", [this] { NavigateToLogin(); });
  // A second name for the same action as the line above.
  bind("NavigateToLoginPage", [this] { NavigateToLogin(); });
  bind("NavigateToZaviroLoginOptionPage", [this] { NavigateToZaviroLoginOptionPage(); });
  bind("NavigateToZaviroExam", [this] { NavigateToZaviroExam(); });
  bind("NavigateToForgotPassword", [this] { NavigateToForgotPassword(); });
  bind("NavigateToRegisterUser", [this] { NavigateToRegisterUser(); });
  // The one operation here with an argument: the screen to return to when registration is left.
  bind("NavigateToRegisterPage",
       [this](const Args& a) { NavigateToRegisterPage(core::argAsString(a, 0)); });
  bindAccountOperations();
  // Social sign-in.
  bind("BtnFacebook_Login_Click", [this] { BtnFacebook_Login_Click(); });
  bind("BtnGoogle_SignIn_Click", [this] { BtnGoogle_SignIn_Click(); });
  bind("CancelSocialSignIn", [this] { CancelSocialSignIn(); });
}

// Lower case lets opened() compare screen names without regard to their spelling in capitals. The
// unsigned char parameter matters, because tolower is undefined for negative values.
std::string User_Controller::screenNameLower() const {
  std::string name = ctx.platform.screens.currentScreen();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

// One controller serves several screens, so each element is looked up by name and may be absent.
// First the messages are put away and the verification texts set, then the sign-in form is filled,
// and last the social services are made ready.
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
  // This case comes before the ordinary prefill and replaces it, so a stored password is not
  // filled in after a session has ended.
  if (screen == "zavirologin" && !global().sessionEndedEmail.empty()) {
    // Signed out because the session ended: the e-mail is there, the
    // password is asked for, and the sentence says why.
    auto* userName = find("UserName");
    platform::setText(userName != nullptr ? userName : find("txtUserName"),
                      global().sessionEndedEmail);
    // Cleared once it has been used, so the next opening of the screen takes the ordinary path and
    // does not repeat the message.
    global().sessionEndedEmail.clear();
    showAlert(GlobalData::SessionEndedMessage);
  } else if (screen == "zavirologin") {
    // The prefill needs both the stored preference "1" and a last account; without either the form
    // stays as it is.
    db::DatabaseManager dm(ctx.platform, global());
    auto fill = dm.getUserPreference(Enumerations::CatUserPreference::FILLLOGIN);
    if (fill && fill->Value == "1") {
      if (auto last = dm.getLastUserLoginInfo()) {
        // "UserName" and "txtUserName" both stand for the one e-mail field.
        auto* userName = find("UserName");
        platform::setText(userName != nullptr ? userName : find("txtUserName"), last->Email);
        platform::setText(find("Password"), last->Password);
        // The box must show its ticked image here, because the image is what fillLoginChecked
        // reads when the user signs in.
        if (auto* box = find("chkFillLoginCheckBox")) box->setImage(OnSprite_CheckBox);
      }
    }
  }
  // The sign-in form and the options screen are the two that prepare the social services.
  if (screen == "zavirologin" || screen == "zavirologinoptions") prepareSocialSignIn();
}

// The social part of the opening: the Facebook service is initialised (or
// told the app is active), and any Google user is signed out, so that every
// Google sign-in asks the service afresh.
void User_Controller::prepareSocialSignIn() {
  auto& facebook = ctx.platform.facebook;
  if (facebook.isInitialized()) {
    facebook.activateApp();
  } else {
    // While the service's own pages cover the program, game time stands still.
    core::Scheduler& scheduler = ctx.scheduler;
    // The first callback uses this controller and is wrapped in whileAlive, since the service may
    // answer after the screen is gone. The second captures only the scheduler, so it can still
    // release game time then.
    facebook.init(whileAlive([this] { InitCallbackAtPageLaod(); }),
                  [&scheduler](bool shown) { scheduler.holdTime(!shown); });
  }
  GlobalData& g = global();
  // The configuration is built when none is kept and then stays in GlobalData across screens. It
  // is only stored here; BtnGoogle_SignIn_Click hands it to the service.
  if (!g.googlesignInconfiguration) {
    g.googlesigninuser.reset();
    platform::GoogleSignIn::Configuration configuration;
    configuration.WebClientId = g.webClientId;
    configuration.RequestEmail = true;
    configuration.RequestIdToken = true;
    configuration.RequestProfile = true;
    g.googlesignInconfiguration = configuration;
  }
  // Asked first, so that no sign-out is sent to a service that has no instance yet.
  if (ctx.platform.google.hasDefaultInstance()) ctx.platform.google.signOut();
}

core::WebRequests::Screen User_Controller::requestScreen() {
  return core::WebRequests::screenOf(ctx);
}

void User_Controller::DisplayMessage(const std::string& MessageDetail,
                                     const std::string& MessageHeading, bool SuccessMessage) {
  core::DisplayUserMessage_Controller::show(ctx, MessageDetail, MessageHeading, SuccessMessage);
}

// For unshaped text; shapes both the message and its heading before they go to DisplayMessage.
void User_Controller::showAlert(const std::string& text) {
  DisplayMessage(shape(text), shape(GlobalData::Alert_Dialog_Heading), false);
}

bool User_Controller::InternetAvailable() {
  return core::WebRequests(ctx).InternetAvailable(requestScreen());
}

// The box has no state besides its image, so the ticked image means yes. A screen without the box
// counts as unticked.
bool User_Controller::fillLoginChecked() {
  auto* box = find("chkFillLoginCheckBox");
  return box != nullptr && box->image() == OnSprite_CheckBox;
}

// Only the image changes here; the preference is written to the database when a sign-in succeeds.
void User_Controller::FillLoginCheckBoxChange() {
  if (auto* box = find("chkFillLoginCheckBox")) {
    box->setImage(fillLoginChecked() ? OffSprite_CheckBox : OnSprite_CheckBox);
  }
}

// Checks the form, then looks for the account on the device, and asks the server only if there is
// no match. An exception on the way is logged and shown to the user.
void User_Controller::AuthenticateUser() {
  try {
    GlobalData& g = global();
    g.CurrentLoginAuthenticationType = Enumerations::UserAuthenticationType::InApp;
    auto* userName = find("txtUserName");
    auto* passwordInput = find("Password");
    // The e-mail is trimmed, since a stray space is never part of it. The password is taken as
    // typed, because a space in it counts.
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
    // Zero means that no local account matches. With any other id this branch handles the sign-in
    // completely and returns, so the server's sign-in is not asked as well.
    if (localId != 0) {
      wire::AuthenticationResponse user;
      user.UserLoginInfo = dm.getUserLoginInfo(localId);
      if (user.UserLoginInfo)
        user.UserProfile = dm.getUserProfile(user.UserLoginInfo->UserProfileId);
      // Thrown into the catch below, which logs and shows it; LoggedInUserDetail has not been
      // touched at this point.
      if (!user.UserLoginInfo) throw std::runtime_error("the matched account could not be read");
      // Both values are copied out first, because user is moved into the global state next and
      // must not be read after that.
      const bool verified = user.UserLoginInfo->IsVerified;
      const std::int64_t profileId = user.UserLoginInfo->UserProfileId;
      g.LoggedInUserDetail = std::move(user);
      // An unverified account is already in LoggedInUserDetail here, but it goes to the
      // verification screen, and neither stored preference is changed.
      if (verified) {
        dm.UpdateRememberMe(true);
        dm.UpdateFillLogin(fillLoginChecked());
        // Navigation to the start screen is reached through the synchronisation, so without a
        // connection the user stays on this screen.
        if (InternetAvailable()) ProcessSyncDataVerification(profileId);
      } else {
        core::CommonFunctions::openScreen(ctx, screens::VerifyUser);
      }
      return;
    }
    if (InternetAvailable()) {
      spawn(ProcessLoginRequest(
          core::WebRequests::get(api::Endpoints(g.serverAddress()).signIn(email, password))));
    }
  } catch (const std::exception& e) {
    log().line(std::string("AuthenticateUser: ") + e.what());
    DisplayMessage(shape(e.what()), shape(GlobalData::Alert_Dialog_Heading), false);
  }
}

// Takes the request by value, since the handler that built it has returned by the time the answer
// comes.
core::Task<> User_Controller::ProcessLoginRequest(platform::HttpRequestSpec RequestToProcess) {
  core::WebRequests web(ctx);
  auto answer =
      co_await web.form<wire::AuthenticationResponse>(std::move(RequestToProcess), requestScreen());
  if (!answer) co_return;  // the request failed or was unreadable: already told

  GlobalData& g = global();
  switch (answer->Reason) {
    case Reason::Success: {
      if (!answer->UserLoginInfo) {
        // A success without the account is a broken answer.
        showAlert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
        co_return;
      }
      // Unlike the local path, an unverified account from the server is kept neither in the global
      // state nor in the database.
      if (!answer->UserLoginInfo->IsVerified) {
        core::CommonFunctions::openScreen(ctx, screens::VerifyUser);
        co_return;
      }
      const std::int64_t profileId = answer->UserLoginInfo->UserProfileId;
      g.LoggedInUserDetail = *answer;
      db::DatabaseManager dm(ctx.platform, g);
      dm.UpdateRememberMe(true);
      dm.UpdateFillLogin(fillLoginChecked());
      // Stored on the device so that the next sign-in with this e-mail and password can be matched
      // locally by AuthenticateUser.
      dm.insertUserLoginInfo(*answer->UserLoginInfo);
      // The profile is optional in the answer; the account is kept without it.
      if (answer->UserProfile) dm.insertUserProfile(*answer->UserProfile);
      if (InternetAvailable()) ProcessSyncDataVerification(profileId);
      break;
    }
    // Both reasons show the same message.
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

// Hands the module choice over as a callback, so the start screen opens from the synchronisation
// and not from the sign-in method itself.
void User_Controller::ProcessSyncDataVerification(std::int64_t userProfileId) {
  core::SyncDataVerification::start(ctx, userProfileId, core::SyncDataVerification::Variant::SignIn,
                                    [this] { DecideNavigationBasedOnModuleSelection(); });
}

// Opens the start screen that belongs to the account's exam module. Without a signed-in account,
// or with a module not listed, the current screen stays.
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
  if (!InternetAvailable()) return;
  // Leaving registration returns here, not to a screen an earlier visit noted.
  global().RegisterSceneReferralScene = ctx.platform.screens.currentScreen();
  core::CommonFunctions::openScreen(ctx, screens::RegisterUser);
}

// The caller names the screen to return to. Unlike NavigateToRegisterUser, this does not test the
// connection first.
void User_Controller::NavigateToRegisterPage(const std::string& RegisterSceneReferralScene) {
  global().RegisterSceneReferralScene = RegisterSceneReferralScene;
  core::CommonFunctions::openScreen(ctx, screens::RegisterUser);
}

void User_Controller::NavigateToForgotPassword() {
  if (InternetAvailable()) core::CommonFunctions::openScreen(ctx, screens::ForgotPassword);
}

// --- Social sign-in ---------------------------------------------------------

void User_Controller::InitCallbackAtPageLaod() {
  // Three outcomes: a failed start is reported, an existing log-in has its profile fetched ahead
  // of time, and without a log-in nothing happens until the button is pressed.
  auto& facebook = ctx.platform.facebook;
  if (!facebook.isInitialized()) {
    DisplayMessage(shape(GlobalData::FailedtoInitializetheFacebookSDK),
                   shape(GlobalData::Alert_Dialog_Heading), false);
  } else if (facebook.isLoggedIn()) {
    facebook.api("me?fields=email,name",
                 whileAlive([this](const platform::FacebookSdk::GraphResult& r) {
                   APICallBackAtPageLoad(r);
                 }));
  }
}

void User_Controller::APICallBackAtPageLoad(const platform::FacebookSdk::GraphResult& result) {
  // Kept even if the query failed; BtnFacebook_Login_Click looks at the error before it uses the
  // result.
  global().fbResult = result;
}

// Takes a short cut when Facebook is logged in and a profile without an error is at hand;
// otherwise it starts the log-in, whose callback fetches the profile.
void User_Controller::BtnFacebook_Login_Click() {
  try {
    if (!InternetAvailable()) return;
    GlobalData& g = global();
    // Set before either path, so the short cut and the full log-in both count as social.
    g.CurrentLoginAuthenticationType = Enumerations::UserAuthenticationType::Scoial;
    if (ctx.platform.facebook.isLoggedIn() && g.fbResult && g.fbResult->error.empty()) {
      ContinueToFaceBookAuthentication();
      return;
    }
    // Sign-in asks for the profile and the e-mail address only (the service
    // asks for nothing more, whatever is named here). The loader shows while
    // the service's own pages are up.
    beginSocialWait();
    ctx.platform.facebook.logInWithPublishPermissions(
        {"public_profile", "email"}, whileAlive([this] { OnFacebookAuthenticationFinished(); }));
  } catch (const std::exception& e) {
    log().line(std::string("BtnFacebook_Login_Click: ") + e.what());
    DisplayMessage(shape(e.what()), shape(GlobalData::Alert_Dialog_Heading), false);
  }
}

void User_Controller::OnFacebookAuthenticationFinished() {
  // A cancelled log-in ends here without a message; a refused one says why.
  endSocialWait();
  // Whether the log-in worked is asked of the service, as the callback brings no result. An empty
  // refusal means that the user cancelled.
  if (!ctx.platform.facebook.isLoggedIn()) {
    platform::setVisible(find("AsyncLoader"), false);
    // The sentence and the reason are joined and then shaped as one text, so the result goes to
    // the method that does not shape it again.
    if (const std::string reason = ctx.platform.facebook.logInRefusal(); !reason.empty())
      showShapedWithHeading(shape(GlobalData::SocialSignInRefusedMessage + reason),
                            GlobalData::Error_Dialog_Heading);
    return;
  }
  ctx.platform.facebook.api(
      "me?fields=email,name",
      whileAlive([this](const platform::FacebookSdk::GraphResult& r) { APICallBack(r); }));
}

void User_Controller::APICallBack(const platform::FacebookSdk::GraphResult& result) {
  platform::setVisible(find("AsyncLoader"), false);
  try {
    // Stored before the error check on purpose: a failed result replaces an older good one, so the
    // next click goes through the log-in again and does not take the short cut.
    global().fbResult = result;
    // A profile query that failed leaves nothing to sign in with.
    if (!result.error.empty()) {
      log().warning("The Facebook profile query failed: " + result.error);
      showWithHeading(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE,
                      GlobalData::Error_Dialog_Heading);
      return;
    }
    ContinueToFaceBookAuthentication();
  } catch (const std::exception& e) {
    log().line(std::string("APICallBack: ") + e.what());
    DisplayMessage(shape(e.what()), shape(GlobalData::Alert_Dialog_Heading), false);
  }
}

void User_Controller::ContinueToFaceBookAuthentication() {
  ProcessSocialUser(Enumerations::SocialType::Facebook);
}

// Drops what an earlier sign-in left, makes sure the service has a configuration, shows the wait
// and starts the sign-in. GoogleLoginHandler receives every outcome the service reports.
void User_Controller::BtnGoogle_SignIn_Click() {
  try {
    if (!InternetAvailable()) return;
    GlobalData& g = global();
    g.CurrentLoginAuthenticationType = Enumerations::UserAuthenticationType::Scoial;
    auto& google = ctx.platform.google;
    // A user from an earlier sign-in is signed out first. The configuration is dropped as well,
    // which forces the block below to build a new one and hand it over.
    if (g.googlesigninuser) {
      try {
        google.signOut();
      } catch (const std::exception&) {
        // a failed sign-out is no reason not to sign in
      }
      g.googlesigninuser.reset();
      g.googlesignInconfiguration.reset();
    }
    auto finished = whileAlive(
        [this](const platform::GoogleSignIn::Outcome& task) { GoogleLoginHandler(task); });
    // Needed when the service has no instance or the configuration was just dropped. If one is
    // still kept, it is the starting point, so fields not named here, such as RequestProfile, keep
    // their values.
    if (!google.hasDefaultInstance() || !g.googlesignInconfiguration) {
      platform::GoogleSignIn::Configuration configuration;
      if (g.googlesignInconfiguration) configuration = *g.googlesignInconfiguration;
      configuration.WebClientId = g.webClientId;
      configuration.UseGameSignIn = false;
      configuration.RequestIdToken = true;
      configuration.RequestAuthCode = true;
      configuration.RequestEmail = true;
      g.googlesignInconfiguration = configuration;
      google.setConfiguration(configuration);
    }
    // Must come before signIn, because the outcome handler ends the wait; started later, the wait
    // could outlast its own end.
    beginSocialWait();  // while the service's pages are up
    google.signIn(std::move(finished));
  } catch (const std::exception& e) {
    log().line(std::string("BtnGoogle_SignIn_Click: ") + e.what());
    DisplayMessage(shape(e.what()), shape(GlobalData::Alert_Dialog_Heading), false);
  }
}

// Builds the text for a failed sign-in from the first failure alone. Status 7 with the message "x"
// gives "Login is faulted." and, on the next line, "Got Error: 7 x"; an inner description adds a
// third line.
std::string User_Controller::composeGoogleFault(const platform::GoogleSignIn::Outcome& task) {
  std::string text = "Login is faulted.";
  // Without a listed failure the general description of the outcome is all there is to show.
  if (task.failures.empty()) {
    text += "\nGot Unexpected Exception?!?" + task.description;
    return text;
  }
  const auto& first = task.failures.front();
  text += "\nGot Error: ";
  if (first.statusCode) text += std::to_string(*first.statusCode) + " ";
  text += first.message;
  if (!first.innerDescription.empty()) text += "\nGot Error: " + first.innerDescription;
  return text;
}

void User_Controller::GoogleLoginHandler(const platform::GoogleSignIn::Outcome& task) {
  using Kind = platform::GoogleSignIn::Outcome::Kind;
  // Done before the outcome is examined, so that no branch can leave the loader and the cancel
  // button on the screen.
  endSocialWait();
  switch (task.kind) {
    case Kind::Faulted:
      DisplayMessage(shape(composeGoogleFault(task)), shape(GlobalData::Alert_Dialog_Heading),
                     false);
      break;
    // The user ended it, so there is nothing to report.
    case Kind::Cancelled:
      break;
    case Kind::Succeeded:
      // Must be stored before the next call, which reads the e-mail and the id from this global
      // user.
      global().googlesigninuser = task.user;
      ProcessSocialUser(Enumerations::SocialType::Google);
      break;
  }
}

// Returns the provider's token for the current social type: the id token for Google, the access
// token for Facebook. It is empty for another type or when no Google user is kept.
std::string User_Controller::socialProof() const {
  const GlobalData& g = ctx.global;
  if (g.CurrentSocialType == Enumerations::SocialType::Google)
    return g.googlesigninuser ? g.googlesigninuser->IdToken : std::string();
  if (g.CurrentSocialType == Enumerations::SocialType::Facebook)
    return ctx.platform.facebook.currentAccessToken();
  return {};
}

// An empty body makes a GET and a non-empty one a POST. The provider's token goes along as a
// header, so CurrentSocialType must already be set when this is called.
platform::HttpRequestSpec User_Controller::socialRequest(std::string url, std::string json) const {
  platform::HttpRequestSpec spec = json.empty()
                                       ? core::WebRequests::get(std::move(url))
                                       : core::WebRequests::post(std::move(url), std::move(json));
  if (const std::string proof = socialProof(); !proof.empty())
    spec.headers.emplace_back("X-Provider-Token", proof);
  return spec;
}

// Common path after Google or Facebook has confirmed the user. It gathers id and e-mail into
// GlobalData, then signs in from the local database or, failing that, asks the server. The later
// social requests read these globals again, so they must stay unchanged until the chain ends.
void User_Controller::ProcessSocialUser(std::int32_t SocialType) {
  GlobalData& g = global();
  g.CurrentSocialType = SocialType;
  // Cleared first, because the branches below may leave a value unset, and one from an earlier
  // attempt would then be taken for this user's.
  g.CurrentSocialEmail.clear();
  g.CurrentSocialUserId.clear();
  if (SocialType == Enumerations::SocialType::Google && g.googlesigninuser) {
    g.CurrentSocialEmail = g.googlesigninuser->Email;
    g.CurrentSocialUserId = g.googlesigninuser->UserId;
  } else if (SocialType == Enumerations::SocialType::Facebook) {
    g.CurrentSocialUserId = ctx.platform.facebook.currentAccessTokenUserId();
    // The id comes from the access token, but the e-mail only from the profile query, which may be
    // missing or may not include one.
    if (g.fbResult) {
      auto email = g.fbResult->values.find("email");
      if (email != g.fbResult->values.end()) g.CurrentSocialEmail = email->second;
    }
    // A Facebook user without a usable e-mail gets one made from the id: 123 becomes "f_123@"
    // followed by the configured domain. After this step the Facebook e-mail is never empty.
    if (g.CurrentSocialEmail.empty() || !core::CommonFunctions::EmailIsValid(g.CurrentSocialEmail))
      g.CurrentSocialEmail = "f_" + g.CurrentSocialUserId + "@" + g.FacebookPlaceholderEmailDomain;
  }
  // Stops a Google user whose e-mail is empty; a Facebook user always has at least the placeholder
  // by now.
  if (g.CurrentSocialEmail.empty()) {
    showAlert(GlobalData::EmailIsEmptyMessage);
    return;
  }
  // Starts again from the configured value. The password of a local account replaces it below, and
  // one assigned by the server at registration replaces it later.
  g.DefaultSocialLoginPassword = g.ConfiguredSocialLoginPassword;

  db::DatabaseManager dm(ctx.platform, g);
  // Matches by social id and type, not by e-mail, so a changed address at the provider still finds
  // the account.
  auto local = dm.LocalSocialUserIdAuthentication(g.CurrentSocialUserId, g.CurrentSocialType);
  if (local && local->Id != 0) {
    g.DefaultSocialLoginPassword = local->Password;
    wire::AuthenticationResponse user;
    user.UserLoginInfo = dm.getUserLoginInfo(local->Id);
    // If the second read by id finds nothing, the record from the match itself is used, so
    // UserLoginInfo is set from here on.
    if (!user.UserLoginInfo) user.UserLoginInfo = *local;
    user.UserProfile = dm.getUserProfile(user.UserLoginInfo->UserProfileId);
    // Copied before user is moved into the global state below.
    const bool verified = user.UserLoginInfo->IsVerified;
    const std::int64_t profileId = user.UserLoginInfo->UserProfileId;
    const std::int64_t loginId = user.UserLoginInfo->Id;
    g.LoggedInUserDetail = std::move(user);
    if (!verified) {
      ctx.platform.screens.open(screens::VerifyUser);
      return;
    }
    dm.UpdateRememberMe(true);
    // Turns the prefill off, so the next opening of the sign-in form does not fill in this
    // account's stored password.
    dm.UpdateFillLogin(false);
    dm.SetLAstLoginFlagByUserLoginInfoId(loginId);
    if (InternetAvailable()) ProcessSyncDataVerification(profileId);
    return;
  }
  // No local account matches this social user, so the server is asked; its answer may lead on to a
  // registration.
  if (InternetAvailable()) {
    spawn(ProcessSocialLoginAuthenticationRequest(
        api::Endpoints(g.serverAddress())
            .socialSignIn(g.CurrentSocialUserId, g.CurrentSocialType)));
  }
}

// Makes the account of a social sign-in the current one and stores it on the device. The answer
// must contain UserLoginInfo, which both callers check beforehand. An empty password argument
// leaves the account's password as it came.
void User_Controller::acceptSocialAccount(const wire::AuthenticationResponse& answer,
                                          const std::string& password) {
  GlobalData& g = global();
  // The answer is const, so the password is added to this global copy.
  g.LoggedInUserDetail = answer;
  // The answer of a social sign-in carries no password: the one the server
  // just assigned is kept with the account, so that it can sign in again.
  if (!password.empty() && g.LoggedInUserDetail->UserLoginInfo->Password.empty())
    g.LoggedInUserDetail->UserLoginInfo->Password = password;
  db::DatabaseManager dm(ctx.platform, g);
  dm.UpdateRememberMe(true);
  dm.UpdateFillLogin(false);
  // Stores the global copy and not the answer, because only the copy carries the password added
  // above.
  dm.insertUserLoginInfo(*g.LoggedInUserDetail->UserLoginInfo);
  if (answer.UserProfile) dm.insertUserProfile(*answer.UserProfile);
}

// Asks the server for the account of this social user. Success signs in and synchronises; the two
// reasons for an unknown account lead to a registration, and that in turn to a second sign-in
// request.
core::Task<> User_Controller::ProcessSocialLoginAuthenticationRequest(
    std::string ServerURLToProcess) {
  core::WebRequests web(ctx);
  auto screen = requestScreen();
  auto answer = co_await web.polled<wire::AuthenticationResponse>(
      socialRequest(std::move(ServerURLToProcess)), screen);
  // Hidden before the answer is examined, so it is gone on every path below, including the one
  // without an answer.
  platform::setVisible(screen.AsyncLoader, false);
  if (!answer) co_return;  // told already
  GlobalData& g = global();
  switch (answer->Reason) {
    case Reason::Success:
      if (!answer->UserLoginInfo) {
        showAlert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
        co_return;
      }
      if (!answer->UserLoginInfo->IsVerified) {
        core::CommonFunctions::openScreen(ctx, screens::VerifyUser);
        co_return;
      }
      // The account existed before, so there is no newly assigned password to add.
      acceptSocialAccount(*answer, "");
      if (InternetAvailable()) ProcessSyncDataVerification(answer->UserLoginInfo->UserProfileId);
      break;
    case Reason::InvalidEmailAddress:
    case Reason::Error: {
      // No account for this social user yet: one is registered.
      wire::RegistrationRequest request;
      request.Email = g.CurrentSocialEmail;
      request.Password = g.DefaultSocialLoginPassword;
      // Stands for a gender that is not given; the e-mail form sends the same value.
      request.Gender = -1;
      // Sent as verified, whereas SubmitUserDetail sends false and goes through the verification
      // screen.
      request.IsVerify = true;
      request.AuthenticationType = Enumerations::UserAuthenticationType::Scoial;
      request.SocialUserId = g.CurrentSocialUserId;
      request.UpdateSocailAccountPrifileInfo = false;
      if (g.CurrentSocialType == Enumerations::SocialType::Google) {
        request.FullName = g.googlesigninuser ? g.googlesigninuser->DisplayName : std::string();
        request.SocialType = Enumerations::SocialType::Google;
      } else {
        std::string name;
        if (g.fbResult) {
          auto it = g.fbResult->values.find("name");
          if (it != g.fbResult->values.end()) name = core::trim(it->second);
        }
        // Facebook's name may be missing or blank, and the request then carries "N/A". A missing
        // Google user gives an empty name.
        request.FullName = name.empty() ? "N/A" : name;
        request.SocialType = Enumerations::SocialType::Facebook;
      }
      // Awaited and not spawned, so registration and the sign-in after it run as one sequence.
      // Without a connection nothing is registered.
      if (InternetAvailable()) co_await registerSocialAccount(std::move(request));
      break;
    }
    case Reason::SQLException:
      showAlert(GlobalData::SQLExceptionMessage);
      break;
    default:
      break;
  }
}

// The registration request of a new social account (a form request), and the
// social part of what follows its answer.
core::Task<> User_Controller::registerSocialAccount(wire::RegistrationRequest request) {
  GlobalData& g = global();
  core::WebRequests web(ctx);
  auto screen = requestScreen();
  // Shared, because the pointer is passed to WaitForRequest and the same object is read here
  // afterwards for its error and its answer.
  auto data = std::make_shared<core::FormRequest>(
      socialRequest(api::Endpoints(g.serverAddress()).registration(), wire::toJson(request)));
  co_await web.WaitForRequest(data, screen.AsyncLoader, screen.SceneLoadingBar);
  // This request is driven by hand and not through web.form, so a failed transfer has to be
  // reported here.
  if (!data->error().empty()) {
    web.showMessage(screen, GlobalData::Error_Dialog_Heading,
                    GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
    co_return;
  }
  auto answer =
      web.readAnswer<wire::RegistrationResponse>(core::WebRequests::answerOf(*data), screen);
  if (!answer) co_return;
  switch (answer->Reason) {
    case Reason::Success: {
      // A password assigned by the server takes the place of the configured one; both the local
      // update and the account stored afterwards use it.
      if (!answer->PasswordToUseForSocialLogin.empty())
        g.DefaultSocialLoginPassword = answer->PasswordToUseForSocialLogin;
      wire::UserLoginInfo update;
      update.Email = g.CurrentSocialEmail;
      update.Password = g.DefaultSocialLoginPassword;
      update.AuthenticationType = Enumerations::UserAuthenticationType::Scoial;
      update.SocialType = g.CurrentSocialType;
      update.SocialUserId = g.CurrentSocialUserId;
      // Brings a local record with this e-mail up to the new password and social identity. The
      // later match by social id looks for exactly these values.
      db::DatabaseManager(ctx.platform, g).UpdateSocialDataAndPasswordByEmail(update);
      // The registration answer is not used as an account, so a second sign-in request fetches the
      // one just made.
      if (InternetAvailable()) {
        co_await ProcessLiveSocialLoginAuthenticationAfterREgistration(
            api::Endpoints(g.serverAddress())
                .socialSignIn(g.CurrentSocialUserId, g.CurrentSocialType));
      }
      break;
    }
    default:
      // request is this coroutine's own parameter and is therefore still valid after the waits.
      registrationRefused(*answer, request.Email);
      break;
  }
}

// The sign-in that follows directly on a social registration. It differs from the first sign-in
// request in two ways: it keeps the assigned password with the account, and it goes to the start
// screen without synchronising.
core::Task<> User_Controller::ProcessLiveSocialLoginAuthenticationAfterREgistration(
    std::string ServerURLToProcess) {
  core::WebRequests web(ctx);
  auto screen = requestScreen();
  auto answer = co_await web.polled<wire::AuthenticationResponse>(
      socialRequest(std::move(ServerURLToProcess)), screen);
  platform::setVisible(screen.AsyncLoader, false);
  if (!answer) co_return;
  switch (answer->Reason) {
    case Reason::Success:
      if (!answer->UserLoginInfo) {
        showAlert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
        co_return;
      }
      if (!answer->UserLoginInfo->IsVerified) {
        core::CommonFunctions::openScreen(ctx, screens::VerifyUser);
        co_return;
      }
      // The password comes from the global state, where the registration step has just put it.
      acceptSocialAccount(*answer, global().DefaultSocialLoginPassword);
      // The account was just made: no synchronisation, straight on.
      DecideNavigationBasedOnModuleSelection();
      break;
    // An account still unknown at this point is reported and not registered again, so the two
    // steps cannot go round in a circle.
    case Reason::InvalidEmailAddress:
    case Reason::Error:
      showAlert(GlobalData::Invalid_Email_Address);
      break;
    case Reason::SQLException:
      showAlert(GlobalData::SQLExceptionMessage);
      break;
    default:
      break;
  }
}

// ============================================================================
// Registration, verification and the e-mail change
// ============================================================================

void User_Controller::bindAccountOperations() {
  // The account operations behind the remaining buttons; the constructor calls this together with
  // its own bindings.
  bind("NavigateToExamResult", [this] { NavigateToExamResult(); });
  bind("NavigateBackToRegisterPageReferral", [this] { NavigateBackToRegisterPageReferral(); });
  bind("SelectMale", [this] { SelectMale(); });
  bind("SelectFemale", [this] { SelectFemale(); });
  bind("SubmitUserDetail", [this] { SubmitUserDetail(); });
  bind("UpdatesocialAccountInformation", [this] { UpdatesocialAccountInformation(); });
  bind("VerifyUser", [this] { VerifyUser(); });
  bind("UpdateStudentEmail", [this] { UpdateStudentEmail(); });
  bind("RecoverForgotPassword", [this] { RecoverForgotPassword(); });
  bind("HaveAccessCode", [this] { HaveAccessCode(); });
  bind("ForgtPasswordAccessCode", [this] { ForgtPasswordAccessCode(); });
  bind("FPChangePassword", [this] { FPChangePassword(); });
  bind("LogoutUser", [this] { LogoutUser(); });
  bind("DeleteUserDatainCaseofLogin", [this] { DeleteUserDatainCaseofLogin(); });
}

// The device back key (Escape on the desktop) leaves an account screen the
// way its back button does.
void User_Controller::backPressed() {
  // During a social sign-in's wait the key is its cancel button.
  if (auto* cancel = find("btnCancelSignIn"); cancel != nullptr && cancel->visible()) {
    // Both must be visible, the cancel button and the loader, for the key to count as a cancel;
    // otherwise it navigates as usual.
    auto* loader = find("AsyncLoader");
    if (loader != nullptr && loader->visible()) return CancelSocialSignIn();
  }
  // Registration returns to the screen it was opened from, and the code screen goes one step back
  // to the e-mail form. On a screen not listed the key does nothing.
  const std::string screen = ctx.platform.screens.currentScreen();
  if (screen == screens::RegisterUser) {
    NavigateBackToRegisterPageReferral();
  } else if (screen == screens::zaviroLogin || screen == screens::RegisterUserOptions) {
    NavigateToZaviroLoginOptionPage();
  } else if (screen == screens::VerifyUser || screen == screens::VerifyUserSuccessful ||
             screen == screens::ForgotPassword) {
    NavigateToLogin();
  } else if (screen == screens::ForgotPasswordVerifyCode) {
    core::CommonFunctions::openScreen(ctx, screens::ForgotPassword);
  }
}

// A missing field reads as an empty string, so the checks that follow treat it like one left
// blank.
std::string User_Controller::inputText(const char* name) {
  auto* input = find(name);
  return input != nullptr ? input->text() : std::string();
}

// For text that is shaped already or must stay partly unshaped; only the heading is shaped here.
void User_Controller::showShapedWithHeading(const std::string& shapedText,
                                            const std::string& heading) {
  DisplayMessage(shapedText, shape(heading), false);
}

// For plain text: shapes it once and passes it on.
void User_Controller::showWithHeading(const std::string& text, const std::string& heading) {
  showShapedWithHeading(shape(text), heading);
}

// Sets up the screen for the time when the service's own pages are up. Each call must be matched
// by endSocialWait, which both outcome handlers call first.
void User_Controller::beginSocialWait() {
  // Wrapped in whileAlive, because the services keep this observer beyond the life of the screen.
  // Both receive the same one, so it does not matter which sign-in is running.
  auto byHand =
      whileAlive([this](const std::string& address) { showAddressToOpenByHand(address); });
  ctx.platform.google.setOpenByHandObserver(byHand);
  ctx.platform.facebook.setOpenByHandObserver(byHand);
  // Hidden until a service reports an address, which also removes one shown by an earlier attempt.
  platform::setVisible(find("txtOpenByHand"), false);
  platform::setVisible(find("btnCancelSignIn"), true);
  platform::setVisible(find("AsyncLoader"), true);
}

void User_Controller::showAddressToOpenByHand(const std::string& address) {
  if (auto* text = find("txtOpenByHand")) {
    // Only the sentence is shaped; the address is appended unchanged, since the user has to open
    // it exactly as it stands.
    text->setText(shape(GlobalData::BrowserNotOpenedMessage) + "\n" + address);
    text->setVisible(true);
  }
}

// Undoes what beginSocialWait and showAddressToOpenByHand have shown.
void User_Controller::endSocialWait() {
  platform::setVisible(find("txtOpenByHand"), false);
  platform::setVisible(find("btnCancelSignIn"), false);
  platform::setVisible(find("AsyncLoader"), false);
}

// The sign-in's own callback then ends the wait, as for any cancelled one.
void User_Controller::CancelSocialSignIn() {
  // Nothing here records which service is waiting, so both are told to cancel.
  ctx.platform.google.cancelSignIn();
  ctx.platform.facebook.cancelSignIn();
}

// With the type back at None, the answer to the next registration is treated as one from the
// e-mail form. The kept Google user and Facebook profile are not touched.
void User_Controller::clearCurrentSocialSignIn() {
  GlobalData& g = global();
  g.CurrentSocialType = Enumerations::SocialType::None;
  g.CurrentSocialUserId.clear();
  g.CurrentSocialEmail.clear();
}

// An empty value means that the server assigned none, and the present password stays.
void User_Controller::takeOverSocialLoginPassword(const std::string& PasswordToUseForSocialLogin) {
  if (!PasswordToUseForSocialLogin.empty())
    global().DefaultSocialLoginPassword = PasswordToUseForSocialLogin;
}

void User_Controller::NavigateToExamResult() {
  // Goes to the registration options, whatever the method is called.
  ctx.platform.screens.open(screens::RegisterUserOptions);
}

void User_Controller::NavigateBackToRegisterPageReferral() {
  // An unset or blank note counts as none and leads to the sign-in screen.
  const std::string target = core::trim(global().RegisterSceneReferralScene.value_or(""));
  core::CommonFunctions::openScreen(ctx, target.empty() ? screens::zaviroLogin : target);
}

// The two images must change together, since nothing else keeps the options exclusive.
void User_Controller::SelectMale() {
  if (auto* male = find("MaleOption")) male->setImage(OnSprite_Radio_Button);
  if (auto* female = find("FemaleOption")) female->setImage(OffSprite_Radio_Button);
}

void User_Controller::SelectFemale() {
  if (auto* female = find("FemaleOption")) female->setImage(OnSprite_Radio_Button);
  if (auto* male = find("MaleOption")) male->setImage(OffSprite_Radio_Button);
}

// Checks the registration form and sends it. The four values go into members, not locals, because
// UpdatesocialAccountInformation needs them again if the server finds the e-mail on a social
// account.
void User_Controller::SubmitUserDetail() {
  try {
    UserName = core::trim(inputText("txtUserName"));
    FullName = core::trim(inputText("txtFullName"));
    // The passwords are not trimmed, unlike the e-mail and the name.
    Password = inputText("Password");
    ConfirmPassword = inputText("ConfirmPassword");

    // Every check runs; the dialog ends with the last failing one.
    bool failed = false;
    // Records the failure and shows its message without leaving the method, so the checks after it
    // still run.
    auto check = [&](bool fails, const std::string& message) {
      if (!fails) return;
      failed = true;
      showAlert(message);
    };
    check(UserName.empty(), GlobalData::User_Registration_Provide_Email);
    check(!core::CommonFunctions::EmailIsValid(UserName), GlobalData::InvalidEmail);
    check(Password.empty(), GlobalData::User_Registration_Provide_Password);
    check(ConfirmPassword.empty(), GlobalData::User_Registration_Confirm_Password);
    check(ConfirmPassword != Password, GlobalData::PasswordMisMatch);
    check(FullName.empty(), GlobalData::User_Registration_Provide_Fullname);
    // Tested only for a name that is not empty, so a blank one keeps the message of the check
    // above.
    check(!FullName.empty() && core::CommonFunctions::SpecialCharacterEntered(FullName),
          GlobalData::Invalid_User_Registration_Fullname_Entered);
    // The connection is tested only once the form is in order.
    if (failed || !InternetAvailable()) return;

    // Must happen before sending: with a social type left over from an earlier attempt, the answer
    // handler would not open the verification screen.
    clearCurrentSocialSignIn();
    wire::RegistrationRequest request;
    request.Email = UserName;
    request.Password = Password;
    request.FullName = FullName;
    request.Gender = -1;  // the gender choice is not sent
    request.IsVerify = false;
    request.AuthenticationType = Enumerations::UserAuthenticationType::InApp;
    request.SocialType = Enumerations::SocialType::None;
    request.UpdateSocailAccountPrifileInfo = false;
    sendRegistration(request);
  } catch (const std::exception& e) {
    log().line(std::string("SubmitUserDetail: ") + e.what());
    showAlert(e.what());
  }
}

// Keeps a copy of the request, because the answer handler needs its e-mail and its conversion
// flag. Only the latest one is held, so each new registration replaces the one before.
void User_Controller::sendRegistration(const wire::RegistrationRequest& request) {
  sentRegistration_ = request;
  spawn(ProcessUserSubmitRequest(core::WebRequests::post(
      api::Endpoints(global().serverAddress()).registration(), wire::toJson(request))));
}

core::Task<> User_Controller::ProcessUserSubmitRequest(platform::HttpRequestSpec RequestToProcess) {
  core::WebRequests web(ctx);
  auto answer =
      co_await web.form<wire::RegistrationResponse>(std::move(RequestToProcess), requestScreen());
  if (!answer) co_return;  // already told

  // Tells the two uses of this request apart: a new account, or a social account turned into one
  // with a password.
  const bool conversion =
      sentRegistration_.has_value() && sentRegistration_->UpdateSocailAccountPrifileInfo;
  switch (answer->Reason) {
    case Reason::Success:
      takeOverSocialLoginPassword(answer->PasswordToUseForSocialLogin);
      // A new account goes on to verification. A converted one is signed out, so the user signs in
      // again under the new terms.
      if (global().CurrentSocialType == Enumerations::SocialType::None) {
        if (conversion) {
          LogoutUser();
        } else {
          core::CommonFunctions::openScreen(ctx, screens::VerifyUser);
        }
      }
      // A social registration goes on in the social sign-in operations.
      break;
    default:
      // The e-mail comes from the request that was sent, as the form field may have changed since;
      // the member is only a fallback.
      registrationRefused(*answer, sentRegistration_ ? sentRegistration_->Email : UserName);
      break;
  }
}

// What a registration answer other than success shows, for the e-mail form
// and a social registration alike.
void User_Controller::registrationRefused(const wire::RegistrationResponse& answer,
                                          const std::string& email) {
  switch (answer.Reason) {
    case Reason::RecordAlreadyExist:
      // The e-mail belongs to a social account. For Facebook and Google the user is offered the
      // conversion, and for another type only the loader is hidden.
      if (answer.ExistingUserAuthenticationType == Enumerations::UserAuthenticationType::Scoial) {
        if (answer.ExistingUserSocialType == Enumerations::SocialType::Facebook ||
            answer.ExistingUserSocialType == Enumerations::SocialType::Google) {
          ConfirmSocialAccountUpdate(answer.ExistingUserSocialType);
        } else {
          platform::setVisible(find("AsyncLoader"), false);
        }
      } else {
        // The address is placed in front unshaped and only the sentence after it is shaped, so the
        // e-mail stays as typed.
        showShapedWithHeading(" '" + email + "' " + shape(GlobalData::UserEmailExists),
                              GlobalData::Error_Dialog_Heading);
      }
      break;
    case Reason::Error:
      showWithHeading(GlobalData::ErrorOccurMessage, GlobalData::Error_Dialog_Heading);
      break;
    case Reason::SQLException:
      showWithHeading(GlobalData::SQLExceptionMessage, GlobalData::Error_Dialog_Heading);
      break;
    default:
      break;  // a reason this answer does not use: nothing
  }
}

// Asks whether an existing social account should become one with a password. It only shows the
// question; the request goes out from UpdatesocialAccountInformation. A screen without the dialog
// shows nothing.
void User_Controller::ConfirmSocialAccountUpdate(std::int32_t SocialMediaType) {
  auto* dialog = find("ConfirmationMessageDialoge");
  if (dialog == nullptr) return;
  // Whatever is not Google gets the Facebook texts; the caller passes only these two types.
  const bool google = SocialMediaType == Enumerations::SocialType::Google;
  platform::setText(find("UpdateAccountUserMessage1"),
                    shape(google ? GlobalData::UserEmailExistsOnGoogleMessage1
                                 : GlobalData::UserEmailExistsOnFacebookMessage1));
  platform::setText(find("UpdateAccountUserMessage2"),
                    shape(google ? GlobalData::UserEmailExistsOnGoogleMessage2
                                 : GlobalData::UserEmailExistsOnFacebookMessage2));
  dialog->setVisible(true);
}

// Sends the typed registration a second time, now with the flag that converts the existing social
// account.
void User_Controller::UpdatesocialAccountInformation() {
  try {
    platform::setVisible(find("ConfirmationMessageDialoge"), false);
    // After a social sign-in there is no typed form: an account must not be
    // converted with an empty password, so nothing is sent.
    if (UserName.empty() || Password.empty()) {
      NavigateToLogin();
      return;
    }
    wire::RegistrationRequest request;
    request.Email = UserName;
    request.Password = Password;
    request.FullName = FullName;
    request.Gender = 1;
    request.IsVerify = false;
    request.AuthenticationType = Enumerations::UserAuthenticationType::InApp;
    request.SocialType = Enumerations::SocialType::None;
    // The flag that distinguishes this request from an ordinary registration, both for the server
    // and for ProcessUserSubmitRequest, which then signs the user out.
    request.UpdateSocailAccountPrifileInfo = true;
    // The social state is cleared only if the request really goes out; without a connection it
    // stays as it was.
    if (InternetAvailable()) {
      clearCurrentSocialSignIn();
      sendRegistration(request);
    }
  } catch (const std::exception& e) {
    log().line(std::string("UpdatesocialAccountInformation: ") + e.what());
    showAlert(e.what());
  }
}

void User_Controller::VerifyUser() {
  try {
    const std::string code = core::trim(inputText("txtVerifyUser"));
    if (code.empty()) {
      showAlert(GlobalData::Enter_Verification_Code);
      return;
    }
    // Refused here because the code is passed on to build the request's address.
    if (core::CommonFunctions::SpecialCharacterEntered(code)) {
      showAlert(GlobalData::Invalid_Verification_Code);
      return;
    }
    if (InternetAvailable())
      spawn(ProcessVerification(api::Endpoints(global().serverAddress()).verifyEmail(code)));
  } catch (const std::exception& e) {
    platform::setVisible(find("AsyncLoader"), false);
    log().line(std::string("VerifyUser: ") + e.what());
  }
}

core::Task<> User_Controller::ProcessVerification(std::string ServerURLToProcess) {
  core::WebRequests web(ctx);
  auto answer = co_await web.polled<wire::VerificationResponse>(
      core::WebRequests::get(std::move(ServerURLToProcess)), requestScreen());
  if (!answer) co_return;
  switch (answer->Reason) {
    case Reason::Success:
      // The local account is marked as well, since AuthenticateUser decides from it whether to ask
      // for verification again.
      db::DatabaseManager(ctx.platform, global()).UpdateUserVerificationStatus(true);
      core::CommonFunctions::openScreen(ctx, screens::VerifyUserSuccessful);
      break;
    case Reason::Error:
      showAlert(GlobalData::Invalid_Verification_Code);
      break;
    case Reason::SQLException:
      showAlert(GlobalData::SQLExceptionMessage);
      break;
    default:
      break;
  }
}

// Sends a new e-mail address for the signed-in account, whose name goes along with it. Without a
// signed-in account nothing happens.
void User_Controller::UpdateStudentEmail() {
  try {
    const auto* login = global().signedInLogin();
    if (login == nullptr) return;
    const std::string email = core::trim(inputText("txtUserName"));
    bool failed = false;
    if (email.empty()) {
      failed = true;
      showAlert(GlobalData::User_Registration_Provide_Email);
    }
    // Not an else: both checks run before the method leaves, so the message of a failing format
    // check is the last one shown.
    if (!core::CommonFunctions::EmailIsValid(email)) {
      failed = true;
      showAlert(GlobalData::InvalidEmail);
    }
    if (failed) return;
    wire::RegistrationRequest request;
    request.Email = email;
    request.FullName = login->FullName;
    request.IsVerify = false;
    // The type None marks this as neither an e-mail nor a social registration, and no password is
    // set.
    request.AuthenticationType = Enumerations::UserAuthenticationType::None;
    request.SocialType = Enumerations::SocialType::None;
    if (InternetAvailable()) {
      // Needed for the answer handler, which opens the verification screen only while the social
      // type is None.
      clearCurrentSocialSignIn();
      spawn(ProcessValidEmailVerificationRequest(core::WebRequests::post(
          api::Endpoints(global().serverAddress()).updateEmail(), wire::toJson(request))));
    }
  } catch (const std::exception& e) {
    log().line(std::string("UpdateStudentEmail: ") + e.what());
    showAlert(e.what());
  }
}

// A changed address has to be verified like a new one, so success leads to the verification
// screen.
core::Task<> User_Controller::ProcessValidEmailVerificationRequest(
    platform::HttpRequestSpec RequestToProcess) {
  core::WebRequests web(ctx);
  auto answer =
      co_await web.form<wire::RegistrationResponse>(std::move(RequestToProcess), requestScreen());
  if (!answer) co_return;
  switch (answer->Reason) {
    case Reason::Success:
      takeOverSocialLoginPassword(answer->PasswordToUseForSocialLogin);
      if (global().CurrentSocialType == Enumerations::SocialType::None)
        core::CommonFunctions::openScreen(ctx, screens::VerifyUser);
      break;
    case Reason::Error:
      showWithHeading(GlobalData::ErrorOccurMessage, GlobalData::Error_Dialog_Heading);
      break;
    case Reason::SQLException:
      showWithHeading(GlobalData::SQLExceptionMessage, GlobalData::Error_Dialog_Heading);
      break;
    default:
      break;
  }
}

// ============================================================================
// Forgotten password
// ============================================================================

void User_Controller::RecoverForgotPassword() {
  // First step of a forgotten password: asks the server to act on the e-mail. The code is then
  // checked by ForgtPasswordAccessCode, and after that the new password is set.
  try {
    const std::string email = core::trim(inputText("txtUserName"));
    if (email.empty()) {
      showAlert(GlobalData::User_Registration_Provide_Email);
      return;
    }
    if (!core::CommonFunctions::EmailIsValid(email)) {
      showAlert(GlobalData::InvalidEmail);
      return;
    }
    if (InternetAvailable())
      spawn(ProcessForgotPasswordRequest(
          api::Endpoints(global().serverAddress()).forgotPassword(email)));
  } catch (const std::exception& e) {
    log().line(std::string("RecoverForgotPassword: ") + e.what());
  }
}

core::Task<> User_Controller::ProcessForgotPasswordRequest(std::string ServerURLToProcess) {
  core::WebRequests web(ctx);
  auto answer = co_await web.polled<wire::ForgotPasswordResponse>(
      core::WebRequests::get(std::move(ServerURLToProcess)), requestScreen());
  if (!answer) co_return;
  switch (answer->Reason) {
    case Reason::Success:
      // The next step is the code, which the user types on this screen.
      core::CommonFunctions::openScreen(ctx, screens::ForgotPasswordVerifyCode);
      break;
    case Reason::InvalidEmailAddress:
      showAlert(GlobalData::InvalidEmail);
      break;
    // Has a message of its own, because a social account cannot use this path at all.
    case Reason::SocialUserCannotUseForgotPassword:
      showAlert(GlobalData::SocialUserCannotUseForgotPassword);
      break;
    case Reason::Error:
      showAlert(GlobalData::ErrorOccurMessage);
      break;
    case Reason::SQLException:
      showAlert(GlobalData::SQLExceptionMessage);
      break;
    default:
      break;
  }
}

// For a user who has a code already: goes to the code screen without sending a new request.
void User_Controller::HaveAccessCode() {
  if (InternetAvailable())
    core::CommonFunctions::openScreen(ctx, screens::ForgotPasswordVerifyCode);
}

void User_Controller::ForgtPasswordAccessCode() {
  try {
    const std::string code = core::trim(inputText("txtVerifyAccessCode"));
    // A blank code and one with special characters get the same message, and neither is sent.
    if (code.empty() || core::CommonFunctions::SpecialCharacterEntered(code)) {
      showAlert(GlobalData::InvalidCode);
      return;
    }
    if (InternetAvailable())
      spawn(ProcessForgtPasswordAccessCode(
          api::Endpoints(global().serverAddress()).verifyAccessCode(code)));
  } catch (const std::exception& e) {
    log().line(std::string("ForgtPasswordAccessCode: ") + e.what());
    showWithHeading(e.what(), GlobalData::Error_Dialog_Heading);
  }
}

// A correct code signs the user in as far as needed to set a password: the account is stored and
// becomes the current one, from which the password request takes its id.
core::Task<> User_Controller::ProcessForgtPasswordAccessCode(std::string ServerURLToProcess) {
  core::WebRequests web(ctx);
  auto answer = co_await web.polled<wire::AuthenticationResponse>(
      core::WebRequests::get(std::move(ServerURLToProcess)), requestScreen());
  if (!answer) co_return;
  switch (answer->Reason) {
    case Reason::Success: {
      if (!answer->UserLoginInfo) {
        // A success without the account is a broken answer: nothing is kept.
        showAlert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
        co_return;
      }
      GlobalData& g = global();
      db::DatabaseManager dm(ctx.platform, g);
      dm.insertUserLoginInfo(*answer->UserLoginInfo);
      if (answer->UserProfile) dm.insertUserProfile(*answer->UserProfile);
      // Read before the account is used for navigation. An unverified account is stored too, but
      // goes to verification and not to the password form.
      const bool verified = answer->UserLoginInfo->IsVerified;
      g.LoggedInUserDetail = *answer;
      if (verified) {
        // Switched off until a new password exists; PasswordChangeController switches it on again
        // when the change succeeds.
        dm.UpdateRememberMe(false);
        core::CommonFunctions::openScreen(ctx, screens::CreateNewPassword);
      } else {
        core::CommonFunctions::openScreen(ctx, screens::VerifyUser);
      }
      break;
    }
    case Reason::Error:
    case Reason::InvalidAccessCode:
      showAlert(GlobalData::InvalidCode);
      break;
    case Reason::SQLException:
      showAlert(GlobalData::SQLExceptionMessage);
      break;
    default:
      break;
  }
}

// Checks the new password with markers beside the fields and not with a dialog. All checks run, so
// both fields can be marked in one go.
void User_Controller::FPChangePassword() {
  try {
    auto* newInput = find("FPtxtNewPassword");
    auto* confirmInput = find("FPtxtConfirmPassword");
    auto* newError = find("NewPasswordErrorMessage");
    auto* confirmError = find("FPConfirmPasswordErrorMessage");
    // Trimmed here, so spaces at the ends are not part of the password that is sent.
    const std::string newPassword = core::trim(newInput != nullptr ? newInput->text() : "");
    const std::string confirmation =
        core::trim(confirmInput != nullptr ? confirmInput->text() : "");
    // Both markers are hidden first, so one from an earlier attempt does not stay beside a field
    // that is now correct.
    platform::setVisible(newError, false);
    platform::setVisible(confirmError, false);
    bool failed = false;
    if (newPassword.empty()) {
      failed = true;
      platform::setVisible(newError, true);
      platform::setText(newInput, shape(GlobalData::InvalidPassword));
    }
    if (confirmation.empty()) {
      failed = true;
      platform::setVisible(confirmError, true);
      platform::setText(confirmInput, shape(GlobalData::InvalidPassword));
    }
    // Two empty fields are equal and skip this block. If only one is empty, the mismatch text is
    // set as well.
    if (newPassword != confirmation) {
      failed = true;
      platform::setText(newError, shape(GlobalData::PasswordMisMatch));
      platform::setText(confirmError, shape(GlobalData::PasswordMisMatch));
      platform::setVisible(newError, true);
      platform::setVisible(confirmError, true);
    }
    if (failed) return;
    spawn(ProcessFPChangePassword(api::Endpoints(global().serverAddress()).changePassword(),
                                  newPassword));
  } catch (const std::exception& e) {
    log().line(std::string("FPChangePassword: ") + e.what());
  }
}

// Sends the change for the account that the access code made current and reports failures in a
// line on the screen.
core::Task<> User_Controller::ProcessFPChangePassword(std::string ServerURLToProcess,
                                                      std::string NewPassword) {
  const auto* login = global().signedInLogin();
  wire::ChangePasswordRequest request;
  request.UserLoginInfoId = login != nullptr ? login->Id : 0;
  request.CheckOldPassword = false;
  request.NewPassword = NewPassword;
  // The old password is not known in this flow. The new one fills the field, and the flag above
  // turns the check off.
  request.OldPassword = NewPassword;
  core::WebRequests web(ctx);
  auto answer = co_await web.polled<wire::ForgotPasswordResponse>(
      core::WebRequests::post(std::move(ServerURLToProcess), wire::toJson(request)),
      requestScreen());
  if (!answer) co_return;
  // Writes into the message line as it is, without shaping and without the dialog.
  auto showInline = [this](const std::string& text) {
    platform::setText(find("VerifyUserErrorMessage"), text);
    platform::setVisible(find("VerifyUserErrorMessage"), true);
  };
  switch (answer->Reason) {
    case Reason::Success:
      core::CommonFunctions::openScreen(ctx, screens::ZaviroExams);
      break;
    case Reason::Error:
      showInline("Password not changed.");
      break;
    case Reason::SQLException:
      showInline("Reason(5) SQL Exception ");
      break;
    default:
      break;
  }
}

// ============================================================================
// Sign-out
// ============================================================================

void User_Controller::LogoutUser() {
  // A full sign-out that also ends the Google and Facebook sessions, with the result display not
  // reset.
  core::SignOut::run(ctx, core::SignOut::Form{.resetResultDisplay = false,
                                              .googleSignOut = true,
                                              .facebookLogOut = true,
                                              .open = core::SignOut::Open::LoaderWhenPresent});
}

void User_Controller::DeleteUserDatainCaseofLogin() {
  // Clears the account while the provider sessions go on, and opens no screen, so the caller's
  // screen stays.
  core::SignOut::run(ctx, core::SignOut::Form{.resetResultDisplay = true,
                                              .googleSignOut = false,
                                              .facebookLogOut = false,
                                              .open = core::SignOut::Open::None});
}

}  // namespace zaviro::accounts
