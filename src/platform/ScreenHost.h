#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Element.h"

namespace zaviro::platform {

// A screen being prepared in the background. Progress runs from 0 to 0.9 while
// it loads and stays at exactly 0.9 while activation is held back; once
// activation is allowed the screen replaces the current one (between frames)
// and the load is done.
class ScreenLoad {
 public:
  virtual ~ScreenLoad() = default;
  virtual double progress() const = 0;
  virtual bool isDone() const = 0;
  virtual void allowActivation() = 0;
};

// What the application hears from the screen host.
class ScreenListener {
 public:
  virtual ~ScreenListener() = default;
  // The current screen is about to be replaced: end everything it owns.
  virtual void screenClosing(const std::string& name) = 0;
  // `name` is now the current screen and its elements can be found.
  virtual void screenOpened(const std::string& name) = 0;
  // A layout control was used whose action is bound in the layout.
  virtual void layoutAction(const std::string& action, const std::vector<std::string>& args) = 0;
  // The device back key (Escape on a desktop).
  virtual void backPressed() = 0;
};

// Named screens replaced one by another; finds the current screen's elements.
class ScreenHost {
 public:
  virtual ~ScreenHost() = default;

  virtual void setListener(ScreenListener* listener) = 0;
  virtual std::string currentScreen() const = 0;
  virtual bool hasScreen(std::string_view name) const = 0;
  // Replaces the current screen; the change happens between frames.
  virtual void open(const std::string& name) = 0;
  virtual std::shared_ptr<ScreenLoad> loadInBackground(const std::string& name) = 0;
  // An element of the current screen, or nullptr when the screen has none.
  virtual Element* find(std::string_view name) = 0;
  virtual void setLandscapeLeft() = 0;
  // Localised labels of a screen (elements with a label key) get their text
  // from here when the screen opens.
  virtual void setLabelProvider(std::function<std::string(const std::string& key)> provider) = 0;
  // Between frames: advances background loads and applies a pending change.
  virtual void update() = 0;
};

}  // namespace zaviro::platform
