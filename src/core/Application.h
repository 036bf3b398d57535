#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Context.h"
#include "core/Controller.h"
#include "core/GlobalData.h"
#include "core/Scheduler.h"
#include "core/ScreenRegistry.h"
#include "platform/Platform.h"

namespace zaviro::core {

// One running instance of the game: owns the current screen's controllers and
// the scope of their tasks, creates them when a screen opens and ends them
// when it closes. The frame loop polls I/O at the start of a frame and lets
// the screen host change screens at its end.
class Application final : public platform::ScreenListener {
 public:
  Application(platform::Platform& platform, Scheduler& scheduler, GlobalData& global);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  ScreenRegistry& registry() { return registry_; }

  void start(const std::string& firstScreen);
  void frame() { scheduler_.runFrame(); }

  GlobalData& global() { return global_; }
  Scheduler& scheduler() { return scheduler_; }
  platform::Platform& platform() { return platform_; }
  // The controller of the current screen (null when it has none).
  Controller* controller() const { return current_ ? current_->main.get() : nullptr; }
  Controller* component(const std::string& name) const;
  // The current screen's context (null before the first screen opens).
  Context* context() const { return current_ ? current_->context.get() : nullptr; }

  // Runs an action as if the layout had bound it: the screen's controller
  // first, then the components; "Component.Action" addresses one component.
  bool invoke(const std::string& action, const Controller::Args& args = {});

  void screenClosing(const std::string& name) override;
  void screenOpened(const std::string& name) override;
  void layoutAction(const std::string& action, const std::vector<std::string>& args) override;
  void backPressed() override;

 private:
  struct Screen {
    std::unique_ptr<TaskScope> scope;
    std::unique_ptr<Context> context;
    std::unique_ptr<Controller> main;
    std::vector<std::pair<std::string, std::unique_ptr<Controller>>> components;
  };

  void logTaskError(std::exception_ptr error);

  platform::Platform& platform_;
  Scheduler& scheduler_;
  GlobalData& global_;
  ScreenRegistry registry_;
  std::unique_ptr<Screen> current_;
};

}  // namespace zaviro::core
