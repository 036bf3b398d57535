#pragma once

#include <string>

#include "platform/Element.h"

namespace zaviro::platform {

// Hands out instances of a list-item template of the current screen and takes
// them back. An item is an element (text, colour, tap handler) that lives
// until it is given back or its screen ends.
class ListItemPool {
 public:
  virtual ~ListItemPool() = default;
  // A new item from the template named `poolName`, placed under the element
  // `parentName`; nullptr when the screen has no such template.
  virtual Element* take(const std::string& poolName, const std::string& parentName) = 0;
  virtual void giveBack(Element* item) = 0;
};

}  // namespace zaviro::platform
