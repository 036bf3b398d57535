#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ListItemPool.h"
#include "platform/headless/HeadlessElement.h"

namespace zaviro::platform {

// List items without a display: each item is an element named
// "<pool>#<n>" that remembers its parent.
class HeadlessListItemPool final : public ListItemPool {
 public:
  Element* take(const std::string& poolName, const std::string& parentName) override;
  void giveBack(Element* item) override;
  void clear() { items_.clear(); }
  std::vector<HeadlessElement*> itemsUnder(const std::string& parentName) const;

 private:
  struct Item {
    std::string parent;
    std::unique_ptr<HeadlessElement> element;
  };
  std::vector<Item> items_;
  std::map<std::string, int> counters_;
};

}  // namespace zaviro::platform
