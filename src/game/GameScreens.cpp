#include "game/GameScreens.h"

#include "accounts/User_Controller.h"
#include "core/ConfirmationUserMessage_Controller.h"
#include "core/DisplayUserMessage_Controller.h"
#include "core/HelpAudioController.h"
#include "core/HelpTextController.h"
#include "core/ScreenNames.h"
#include "core/StartupManager.h"
#include "core/Topbar_Controller.h"
#include "core/loading_Controller.h"
#include "exam/ExamConduction.h"

namespace zaviro::game {

namespace {

template <typename T>
core::ScreenRegistry::Factory make() {
  return [](core::Context& c) { return std::make_unique<T>(c); };
}

}  // namespace

void registerGameScreens(core::ScreenRegistry& registry) {
  using namespace core;
  registry.addComponent(DisplayUserMessage_Controller::Name, make<DisplayUserMessage_Controller>());
  registry.addComponent(ConfirmationUserMessage_Controller::Name,
                        make<ConfirmationUserMessage_Controller>());
  registry.addComponent(Topbar_Controller::Name, make<Topbar_Controller>());
  registry.addComponent(HelpTextController::Name, make<HelpTextController>());
  registry.addComponent(HelpAudioController::Name, make<HelpAudioController>());

  registry.addScreen(screens::Loading, make<loading_Controller>());
  registry.addScreen(screens::Loading, make<StartupManager>());

  registry.addScreens(
      {screens::ZaviroLoginOptions, screens::zaviroLogin, screens::RegisterUserOptions,
       screens::RegisterUser, screens::VerifyUser, screens::VerifyUserSuccessful,
       screens::ForgotPassword, screens::ForgotPasswordVerifyCode},
      make<accounts::User_Controller>());

  // The exam, in its page.
  registry.addScreen(exam::ExamConduction::Name, make<exam::ExamConduction>());
}

}  // namespace zaviro::game
