#pragma once

#include <string>

#include "core/Controller.h"

namespace zaviro::core {

// The first screen: while its bar fills it prepares the database, restores the
// last signed-in user when automatic sign-in is on, decides the next screen,
// starts the synchronisation check and loads the resource file.
class loading_Controller final : public Controller {
 public:
  explicit loading_Controller(Context& ctx);
  void opened() override;

  float currentAmount = 0;
  float speed = 30;
  bool NextSceneNavigationDecided = false;
  std::string NextScene = "ZaviroLoginOptions";
  bool beingHandled = false;
  // Extra seconds the loading screen stays so that a notice can be read.
  double noticeSeconds = 0;
  static constexpr double DamagedDatabaseNoticeSeconds = 6;

 private:
  void startUpSequence();
  Task<> barLoop();
  void showError(const std::string& text);
};

}  // namespace zaviro::core
