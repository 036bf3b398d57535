#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Context.h"

namespace zaviro::core {

// The logic behind one screen (or one component every screen carries): runs
// when the screen opens, answers the actions its layout binds by name, and
// ends with the screen.
class Controller {
 public:
  using Args = std::vector<std::string>;

  explicit Controller(Context& context) : ctx(context) {}
  virtual ~Controller() = default;
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // When the screen opens, after every controller of the screen exists.
  virtual void opened() {}
  // The device back key.
  virtual void backPressed() {}

  // Runs the bound action; false when this controller has no such action.
  bool invoke(const std::string& action, const Args& args);
  bool hasAction(const std::string& action) const { return actions_.count(action) > 0; }

 protected:
  void bind(const std::string& action, std::function<void(const Args&)> handler) {
    actions_[action] = std::move(handler);
  }
  void bind(const std::string& action, std::function<void()> handler) {
    actions_[action] = [h = std::move(handler)](const Args&) { h(); };
  }

  platform::Element* find(std::string_view name) { return ctx.platform.screens.find(name); }
  GlobalData& global() { return ctx.global; }
  platform::Log& log() { return ctx.platform.log; }
  std::string shape(std::string_view text) const { return ctx.platform.shaper.display(text); }
  template <typename T>
  void spawn(Task<T> task) {
    ctx.scope.spawn(std::move(task));
  }

  // Wraps a callback of an outside service (sign-in SDKs, players) so that it
  // does nothing once this controller has ended with its screen.
  template <typename F>
  auto whileAlive(F f) {
    return [alive = std::weak_ptr<int>(alive_), f = std::move(f)](auto&&... args) {
      if (alive.lock()) f(std::forward<decltype(args)>(args)...);
    };
  }

  Context& ctx;

 private:
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::map<std::string, std::function<void(const Args&)>> actions_;
};

// Reads an action argument as an integer; `fallback` when absent or not one.
long long argAsInteger(const Controller::Args& args, std::size_t index, long long fallback = 0);
std::string argAsString(const Controller::Args& args, std::size_t index);

}  // namespace zaviro::core
