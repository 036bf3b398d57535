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
  // The same, the item named `itemName` and each named part of the template
  // named `itemName` followed by the part's own name ("Level7" with its part
  // "Lock" gives "Level7Lock"), so that the screen finds them by those names
  // until they are given back. An item given back, or left when its screen
  // ends, is kept and handed out again by a later take.
  virtual Element* takeNamed(const std::string& poolName, const std::string& parentName,
                             const std::string& itemName) = 0;
  virtual void giveBack(Element* item) = 0;
};

}  // namespace zaviro::platform
