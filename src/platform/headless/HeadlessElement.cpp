/*
 * Keeps an element's properties by name: setting one again replaces its value, and reading one
 * never set gives a default PropertyValue, not an error.
 */
#include "platform/headless/HeadlessElement.h"

namespace zaviro::platform {

void HeadlessElement::set(std::string_view property, const PropertyValue& value) {
  auto it = props_.find(property);
  if (it == props_.end()) {
    props_.emplace(std::string(property), value);
  } else {
    it->second = value;
  }
}

PropertyValue HeadlessElement::get(std::string_view property) const {
  auto it = props_.find(property);
  return it == props_.end() ? PropertyValue{} : it->second;
}

}  // namespace zaviro::platform
