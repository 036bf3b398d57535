#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Element.h"

namespace zaviro::platform {

// An element of the headless screen host: a property map that tests and the
// headless driver read back.
class HeadlessElement final : public Element {
 public:
  HeadlessElement(std::string name, std::string action, std::vector<std::string> args)
      : name_(std::move(name)), action_(std::move(action)), args_(std::move(args)) {}

  const std::string& name() const override { return name_; }
  // Pooled list items take a new name each time they are handed out.
  void rename(std::string name) { name_ = std::move(name); }
  void set(std::string_view property, const PropertyValue& value) override;
  PropertyValue get(std::string_view property) const override;
  void setTapHandler(std::function<void()> handler) override { tapHandler_ = std::move(handler); }
  void clear() override { set("cleared", true); }

  const std::string& action() const { return action_; }
  const std::vector<std::string>& args() const { return args_; }
  const std::function<void()>& tapHandler() const { return tapHandler_; }
  const std::map<std::string, PropertyValue, std::less<>>& properties() const { return props_; }
  // An input that shows dots instead of its text: whatever reports the
  // element's properties hides its text too.
  bool hidesText() const { return hidesText_; }
  void setHidesText(bool hides) { hidesText_ = hides; }

 private:
  std::string name_;
  std::string action_;
  std::vector<std::string> args_;
  std::function<void()> tapHandler_;
  std::map<std::string, PropertyValue, std::less<>> props_;
  bool hidesText_ = false;
};

}  // namespace zaviro::platform
