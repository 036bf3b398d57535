#pragma once

#include <memory>
#include <string>

#include "core/Controller.h"
#include "core/requests/WebRequests.h"

namespace zaviro::db {
class DatabaseManager;
}

namespace zaviro::accounts {

// The password screens: a new password after a mailed access code
// ("CreateNewPassword") and the profile's change with the current password
// ("ChangeProfilePassword"). Both send the one password-change request.
class PasswordChangeController final : public core::Controller {
 public:
  explicit PasswordChangeController(core::Context& ctx);
  ~PasswordChangeController() override;
  void opened() override;
  void backPressed() override;

  void DisplayMessage(const std::string& MessageDetail, const std::string& MessageHeading,
                      bool SuccessMessage);
  void CreateNewPasswordAfterForgotPassword();
  void ChangePassword();
  core::Task<> ProcessFPChangePassword(std::string ServerURLToProcess, std::string OldPassword,
                                       std::string NewPassword, bool CheckOldPassword);
  void NavigateToMainExamePage();
  void NavigateBackFromProfile();

 private:
  core::WebRequests::Screen requestScreen();
  void showAlert(const std::string& text);
  std::string inputText(const char* name);
  db::DatabaseManager& database();

  std::unique_ptr<db::DatabaseManager> dm_;
};

}  // namespace zaviro::accounts
