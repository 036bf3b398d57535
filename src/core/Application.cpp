/*
 * Builds the controllers of a screen when the screen host reports it open, passes actions to them
 * and tears them down when it closes. The host calls in through the listener methods, while two
 * scheduler hooks drive HTTP polling and screen changes around each frame. All of it works on
 * current_, which is null between screens. Exceptions from controllers are logged here, so that
 * one failing controller does not stop the application.
 */
#include "core/Application.h"

#include "core/LocalizedText.h"

namespace zaviro::core {

Application::Application(platform::Platform& platform, Scheduler& scheduler, GlobalData& global)
    : platform_(platform), scheduler_(scheduler), global_(global) {
  platform_.screens.setListener(this);
  // Both hooks capture this, so no frame may run once this object is gone.
  scheduler_.addFrameStartHook([this] { platform_.http.poll(); });
  scheduler_.addFrameEndHook([this] { platform_.screens.update(); });
}

Application::~Application() {
  // The listener goes first, so the host cannot call into an object that is being destroyed.
  platform_.screens.setListener(nullptr);
  current_.reset();
}

void Application::start(const std::string& firstScreen) {
  // Set before the first screen opens, so that its labels can already be looked up.
  platform_.screens.setLabelProvider([this](const std::string& key) {
    return LocalizedText::textFor(global_, platform_.shaper, key);
  });
  platform_.screens.open(firstScreen);
}

void Application::logTaskError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    platform_.log.line(e.what());
  } catch (...) {
    platform_.log.line("unknown error in a screen task");
  }
}

void Application::screenClosing(const std::string& /*name*/) {
  // Tasks end first (where they stand), then the controllers they used.
  if (current_) current_->scope->cancelAll();
  // Members are destroyed in reverse order of declaration: components, main, context, then the
  // scope. A controller's destructor can therefore still use its context.
  current_.reset();
}

void Application::screenOpened(const std::string& name) {
  auto screen = std::make_unique<Screen>();
  screen->scope =
      std::make_unique<TaskScope>(scheduler_, [this](std::exception_ptr e) { logTaskError(e); });
  screen->context =
      std::make_unique<Context>(Context{global_, platform_, scheduler_, *screen->scope});
  try {
    for (const auto& [componentName, factory] : registry_.components()) {
      screen->components.emplace_back(componentName, factory(*screen->context));
    }
    // Null when nothing is registered for this screen; it then opens with the shared components
    // alone. The first factory makes the main controller, the others join the components under an
    // empty name.
    if (const auto* factories = registry_.screen(name)) {
      for (std::size_t i = 0; i < factories->size(); ++i) {
        auto controller = (*factories)[i](*screen->context);
        if (i == 0) {
          screen->main = std::move(controller);
        } else {
          screen->components.emplace_back(std::string(), std::move(controller));
        }
      }
    }
  } catch (const std::exception& e) {
    platform_.log.line(e.what());
  }
  // Set before any opened() runs, so that controller(), component() and context() already answer
  // for the new screen.
  current_ = std::move(screen);
  // Components first: the screen's own opening may show a dialog they hid.
  for (auto& [componentName, component] : current_->components) {
    try {
      component->opened();
    } catch (const std::exception& e) {
      platform_.log.line(e.what());
    }
  }
  if (current_->main) {
    try {
      current_->main->opened();
    } catch (const std::exception& e) {
      platform_.log.line(e.what());
    }
  }
}

Controller* Application::component(const std::string& name) const {
  if (!current_) return nullptr;
  for (const auto& [componentName, component] : current_->components) {
    if (componentName == name) return component.get();
  }
  return nullptr;
}

bool Application::invoke(const std::string& action, const Controller::Args& args) {
  if (!current_) return false;
  try {
    // "Dialog.Close" sends "Close" to the component "Dialog" alone. Only the first dot splits, and
    // an unknown component gives false without a warning.
    if (auto dot = action.find('.'); dot != std::string::npos) {
      Controller* target = component(action.substr(0, dot));
      return target != nullptr && target->invoke(action.substr(dot + 1), args);
    }
    if (current_->main && current_->main->invoke(action, args)) return true;
    for (auto& [componentName, component] : current_->components) {
      if (component->invoke(action, args)) return true;
    }
  } catch (const std::exception& e) {
    platform_.log.line(e.what());
    // An action that threw was found, so it counts as answered: no other controller is tried and
    // no warning follows.
    return true;
  }
  platform_.log.warning("No controller of \"" + platform_.screens.currentScreen() +
                        "\" answers the action \"" + action + "\"");
  return false;
}

void Application::layoutAction(const std::string& action, const std::vector<std::string>& args) {
  invoke(action, args);
}

void Application::backPressed() {
  if (current_ && current_->main) {
    try {
      current_->main->backPressed();
    } catch (const std::exception& e) {
      platform_.log.line(e.what());
    }
  }
}

}  // namespace zaviro::core
