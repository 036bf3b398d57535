#include "core/loading_Controller.h"

#include <algorithm>
#include <cmath>

#include "core/ResourceFile.h"
#include "core/ScreenNames.h"
#include "core/requests/SyncDataVerification.h"
#include "database/DatabaseManager.h"
#include "platform/TextShaper.h"

namespace zaviro::core {

loading_Controller::loading_Controller(Context& context) : Controller(context) {}

void loading_Controller::opened() {
  platform::setVisible(find("txtError"), false);
  ctx.platform.screens.setLandscapeLeft();
  try {
    startUpSequence();
    // The last step: an error before it stops the sequence here, and the
    // resource file is not loaded.
    spawn(ResourceFile::LoadApplicationData(ctx));
  } catch (const std::exception& e) {
    showError(e.what());
  }
  spawn(barLoop());
}

void loading_Controller::showError(const std::string& text) {
  log().line(text);
  if (auto* txtError = find("txtError")) {
    txtError->setText(text);
    txtError->setVisible(true);
  }
}

void loading_Controller::startUpSequence() {
  GlobalData& g = global();
  db::DatabaseManager dm(ctx.platform, g);
  if (!dm.verifyWorkingCopy()) {
    // Said once, plainly: what was on this device could not be used as it was.
    showError(shape(GlobalData::DamagedDatabaseReplacedMessage));
    noticeSeconds = DamagedDatabaseNoticeSeconds;
  }
  auto autoLogin = dm.getUserPreference(Enumerations::CatUserPreference::AUTOLOGIN);
  // Without a readable row nothing is restored, and the login options open.
  NextSceneNavigationDecided = true;
  if (!autoLogin || autoLogin->Value != "1") return;

  auto login = dm.getLastUserLoginInfo();
  if (!login) return;
  auto profile = dm.getUserProfile(login->UserProfileId);
  wire::AuthenticationResponse user;
  user.UserLoginInfo = *login;
  user.UserProfile = profile;
  g.LoggedInUserDetail = std::move(user);
  switch (login->CatExamModuleId) {
    case Enumerations::CatModules::NONE:
      NextScene = screens::ZaviroExams;
      break;
    case Enumerations::CatModules::TAHSILI:
      NextScene = screens::TehsiliStages;
      break;
    case Enumerations::CatModules::QUDRAT:
      NextScene = screens::QudratStages;
      break;
    default:
      break;
  }
  g.CurrentLoginAuthenticationType = login->AuthenticationType;
  SyncDataVerification::start(ctx, login->UserProfileId, SyncDataVerification::Variant::Loading);
}

Task<> loading_Controller::barLoop() {
  auto* fillBar = find("FillBar");
  auto* percentage = find("Percentage");
  platform::Micros lastStep = ctx.scheduler.now();
  while (true) {
    co_await nextFrame();
    beingHandled = true;
    const platform::Micros now = ctx.scheduler.now();
    if (currentAmount < 100) {
      // The bar moves by the time since its last step, so it fills in
      // 100 / speed seconds whatever the frame rate; like a game engine, a
      // stalled frame does not jump it.
      const double delta = std::min(platform::microsToSeconds(now - lastStep), 1.0 / 3.0);
      currentAmount += static_cast<float>(speed * delta);
    } else if (NextSceneNavigationDecided) {
      co_await waitSeconds(1.0 + noticeSeconds);
      ctx.platform.screens.open(NextScene);
    }
    if (fillBar != nullptr) fillBar->setFillAmount(currentAmount / 100.0);
    if (percentage != nullptr) {
      percentage->setText(platform::indicDigits(
          std::to_string(static_cast<long long>(std::trunc(currentAmount))) + "%"));
    }
    lastStep = now;
    co_await waitSeconds(0.005);
    beingHandled = false;
  }
}

}  // namespace zaviro::core
