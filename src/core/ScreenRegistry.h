#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Controller.h"

namespace zaviro::core {

// Which controller serves which screen, and the components every screen
// carries (message and confirmation dialogs, top bar, help).
class ScreenRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Controller>(Context&)>;

  // The first controller added for a screen is its own; later ones are extra
  // components of that screen only.
  void addScreen(const std::string& screen, Factory factory) {
    screens_[screen].push_back(std::move(factory));
  }
  void addScreens(const std::vector<std::string>& screens, const Factory& factory) {
    for (const auto& s : screens) screens_[s].push_back(factory);
  }
  // Components are named, so a layout can address one of them directly
  // ("ConfirmationUserMessage_Controller.CloseUserMessage").
  void addComponent(const std::string& name, Factory factory) {
    components_.emplace_back(name, std::move(factory));
  }

  const std::vector<Factory>* screen(const std::string& name) const {
    auto it = screens_.find(name);
    return it == screens_.end() ? nullptr : &it->second;
  }
  const std::vector<std::pair<std::string, Factory>>& components() const { return components_; }

 private:
  std::map<std::string, std::vector<Factory>> screens_;
  std::vector<std::pair<std::string, Factory>> components_;
};

}  // namespace zaviro::core
