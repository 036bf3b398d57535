#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Element.h"

namespace zaviro::platform {

// The lines of a list as data: each row's values of the line template's
// properties named in `roles`, in that order.
struct ListRows {
  std::vector<std::string> roles;
  std::vector<std::vector<std::string>> values;
};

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

  // Shows `rows` under the element `parentName`, each line made from the
  // template `poolName` with the row's values as its properties; a tap on a
  // line calls `tapped` with its row. Replaces what an earlier call showed
  // there; no rows clears it. Returns the items it took, for giveBack: a view
  // that makes lines only for the rows in sight and reuses them as it
  // scrolls returns none. Here: one item per row.
  virtual std::vector<Element*> showRows(const std::string& poolName, const std::string& parentName,
                                         ListRows rows, std::function<void(std::size_t)> tapped) {
    std::vector<Element*> taken;
    taken.reserve(rows.values.size());
    for (std::size_t row = 0; row < rows.values.size(); ++row) {
      Element* line = take(poolName, parentName);
      if (line == nullptr) break;
      taken.push_back(line);
      const auto& values = rows.values[row];
      for (std::size_t r = 0; r < rows.roles.size() && r < values.size(); ++r)
        line->set(rows.roles[r], values[r]);
      if (tapped) line->setTapHandler([tapped, row] { tapped(row); });
    }
    return taken;
  }
};

}  // namespace zaviro::platform
