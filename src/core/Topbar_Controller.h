#pragma once

#include <string>

#include "core/Controller.h"

namespace zaviro::core {

// The top bar of the main screens: question of the day, profile, sign-out and
// a back button that knows where a result screen returns to. The calling
// layout passes its own screen name.
class Topbar_Controller final : public Controller {
 public:
  static constexpr const char* Name = "Topbar_Controller";

  explicit Topbar_Controller(Context& ctx);

  void QueastionOfTheDay(const std::string& QueastionOfTheDayPreviousScene);
  void DisplayUserProfile(const std::string& PreviousSceneName);
  void NavigateToBackScene(const std::string& PreviousSceneName);
  void confirmLogout();
  // The top bar's form of sign-out.
  void LogoutUser();

 private:
  void guarded(const char* operation, const std::function<void()>& body);
  void showMessage(const std::string& text, const std::string* heading);
};

}  // namespace zaviro::core
