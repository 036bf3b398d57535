#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Element.h"

namespace zaviro::testsupport {

// An element that keeps what is set on it: the current value of each
// property and, per property, every value in the order it was set.
class RecordingElement final : public platform::Element {
 public:
  explicit RecordingElement(std::string name) : name_(std::move(name)) {}

  const std::string& name() const override { return name_; }
  void set(std::string_view property, const platform::PropertyValue& value) override {
    values_[std::string(property)] = value;
    history_[std::string(property)].push_back(value);
  }
  platform::PropertyValue get(std::string_view property) const override {
    auto it = values_.find(std::string(property));
    return it == values_.end() ? platform::PropertyValue{} : it->second;
  }
  void setTapHandler(std::function<void()> handler) override { tap_ = std::move(handler); }

  const std::vector<platform::PropertyValue>& history(std::string_view property) const {
    static const std::vector<platform::PropertyValue> none;
    auto it = history_.find(std::string(property));
    return it == history_.end() ? none : it->second;
  }
  bool wasSet(std::string_view property) const { return !history(property).empty(); }
  void tap() {
    if (tap_) tap_();
  }

 private:
  std::string name_;
  std::map<std::string, platform::PropertyValue> values_;
  std::map<std::string, std::vector<platform::PropertyValue>> history_;
  std::function<void()> tap_;
};

}  // namespace zaviro::testsupport
