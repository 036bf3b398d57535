#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <set>
#include <string>

#include "platform/Element.h"
#include "platform/Log.h"

namespace zaviro::platform {

// An element of a QML screen: the item whose objectName is the element's name.
// The element properties are the item's QML properties of the same names; a
// colour travels as "#RRGGBBAA" on this side and as a QML color on the other.
class QtElement final : public Element {
 public:
  QtElement(QObject* object, std::string name, Log& log);

  const std::string& name() const override { return name_; }
  void set(std::string_view property, const PropertyValue& value) override;
  PropertyValue get(std::string_view property) const override;
  void setTapHandler(std::function<void()> handler) override { tapHandler_ = std::move(handler); }
  void clear() override;

  QObject* object() const { return object_.data(); }
  const std::function<void()>& tapHandler() const { return tapHandler_; }

 private:
  QPointer<QObject> object_;
  std::string name_;
  Log& log_;
  std::function<void()> tapHandler_;
  mutable std::set<std::string, std::less<>> reportedMissing_;
};

}  // namespace zaviro::platform
