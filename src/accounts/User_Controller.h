#pragma once

#include <optional>
#include <string>

#include "core/Controller.h"
#include "core/requests/WebRequests.h"
#include "wire/AccountRecords.h"

namespace zaviro::accounts {

// The controller of every account screen: the sign-in options, sign-in,
// registration and verification, and the forgotten-password screens. Each
// screen has its own instance; elements a screen lacks are simply absent.
class User_Controller final : public core::Controller {
 public:
  static constexpr const char* OnSprite_CheckBox = "OnSprite_CheckBox";
  static constexpr const char* OffSprite_CheckBox = "OffSprite_CheckBox";
  static constexpr const char* OnSprite_Radio_Button = "OnSprite_Radio_Button";
  static constexpr const char* OffSprite_Radio_Button = "OffSprite_Radio_Button";

  explicit User_Controller(core::Context& ctx);
  void opened() override;
  // The back key leaves an account screen as its back button does; a
  // request still waited for ends with the screen.
  void backPressed() override;

  void AuthenticateUser();
  void FillLoginCheckBoxChange();
  bool InternetAvailable();
  void DisplayMessage(const std::string& MessageDetail, const std::string& MessageHeading,
                      bool SuccessMessage);
  core::Task<> ProcessLoginRequest(platform::HttpRequestSpec RequestToProcess);
  void ProcessSyncDataVerification(std::int64_t userProfileId);
  void DecideNavigationBasedOnModuleSelection();

  void NavigateToLogin();
  void NavigateToZaviroLoginOptionPage();
  void NavigateToZaviroExam();
  void NavigateToForgotPassword();
  void NavigateToRegisterUser();
  void NavigateToRegisterPage(const std::string& RegisterSceneReferralScene);

  // --- Registration, verification and the e-mail change ----------------------
  void NavigateToExamResult();
  void NavigateBackToRegisterPageReferral();
  void SelectMale();
  void SelectFemale();
  void SubmitUserDetail();
  core::Task<> ProcessUserSubmitRequest(platform::HttpRequestSpec RequestToProcess);
  void ConfirmSocialAccountUpdate(std::int32_t SocialMediaType);
  void registrationRefused(const wire::RegistrationResponse& answer, const std::string& email);
  void UpdatesocialAccountInformation();
  void VerifyUser();
  core::Task<> ProcessVerification(std::string ServerURLToProcess);
  void UpdateStudentEmail();
  core::Task<> ProcessValidEmailVerificationRequest(platform::HttpRequestSpec RequestToProcess);

  // Registration form values, kept between submitting and confirming.
  std::string UserName;
  std::string Password;
  std::string ConfirmPassword;
  std::string FullName;

  // --- Forgotten password ------------------------------------------------------
  void RecoverForgotPassword();
  core::Task<> ProcessForgotPasswordRequest(std::string ServerURLToProcess);
  void HaveAccessCode();
  void ForgtPasswordAccessCode();
  core::Task<> ProcessForgtPasswordAccessCode(std::string ServerURLToProcess);
  // The new-password form with inline error labels.
  void FPChangePassword();
  core::Task<> ProcessFPChangePassword(std::string ServerURLToProcess, std::string NewPassword);

  // --- Sign-out ------------------------------------------------------------------
  void LogoutUser();
  void DeleteUserDatainCaseofLogin();

  // --- Social sign-in -------------------------------------------------------
  void BtnFacebook_Login_Click();
  void BtnGoogle_SignIn_Click();
  void InitCallbackAtPageLaod();
  void APICallBackAtPageLoad(const platform::FacebookSdk::GraphResult& result);
  void APICallBack(const platform::FacebookSdk::GraphResult& result);
  void OnFacebookAuthenticationFinished();
  void ContinueToFaceBookAuthentication();
  void GoogleLoginHandler(const platform::GoogleSignIn::Outcome& task);
  void ProcessSocialUser(std::int32_t SocialType);
  core::Task<> ProcessSocialLoginAuthenticationRequest(std::string ServerURLToProcess);
  core::Task<> ProcessLiveSocialLoginAuthenticationAfterREgistration(
      std::string ServerURLToProcess);

 private:
  // Binds the registration, verification, forgotten-password and sign-out
  // operations.
  void bindAccountOperations();
  void sendRegistration(const wire::RegistrationRequest& request);
  void clearCurrentSocialSignIn();
  // The wait for a social network's sign-in: the loader with its cancel
  // button, and the address to open by hand when the browser cannot be opened.
  void beginSocialWait();
  void showAddressToOpenByHand(const std::string& address);
  void endSocialWait();
  void CancelSocialSignIn();
  void takeOverSocialLoginPassword(const std::string& PasswordToUseForSocialLogin);
  void showWithHeading(const std::string& text, const std::string& heading);
  void showShapedWithHeading(const std::string& shapedText, const std::string& heading);
  std::string inputText(const char* name);
  // The registration last sent, for its answer.
  std::optional<wire::RegistrationRequest> sentRegistration_;

  core::WebRequests::Screen requestScreen();
  bool fillLoginChecked();
  void prepareSocialSignIn();
  void showAlert(const std::string& text);
  std::string screenNameLower() const;

  // Social sign-in helpers.
  // The social network's proof of the current identity, shown to the server
  // with the social requests.
  std::string socialProof() const;
  platform::HttpRequestSpec socialRequest(std::string url, std::string json = {}) const;
  // The registration of a new social account and what follows its answer.
  core::Task<> registerSocialAccount(wire::RegistrationRequest request);
  // A signed-in social account: kept locally and remembered.
  void acceptSocialAccount(const wire::AuthenticationResponse& answer, const std::string& password);
  static std::string composeGoogleFault(const platform::GoogleSignIn::Outcome& task);
};

}  // namespace zaviro::accounts
