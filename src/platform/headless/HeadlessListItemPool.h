#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ListItemPool.h"
#include "platform/headless/HeadlessElement.h"

namespace zaviro::platform {

class QmlScreenCatalog;

// List items without a display. An unnamed item is an element named
// "<pool>#<n>"; a named item carries the named parts of its template
// (ui/components/<pool>.qml) as elements of their own. Items are kept when
// given back or when their screen ends, and handed out again.
class HeadlessListItemPool final : public ListItemPool {
 public:
  // Where the templates' parts are read from; without it items have no parts.
  void setCatalog(const QmlScreenCatalog* catalog) { catalog_ = catalog; }

  Element* take(const std::string& poolName, const std::string& parentName) override;
  Element* takeNamed(const std::string& poolName, const std::string& parentName,
                     const std::string& itemName) override;
  void giveBack(Element* item) override;

  // The screen ended: every item in use goes back to the pool.
  void screenEnded();
  void clear() { items_.clear(); }
  // An item or a part of an item in use, by name.
  HeadlessElement* find(std::string_view name);
  std::vector<HeadlessElement*> itemsUnder(const std::string& parentName) const;
  // Every element of the items in use (items and their parts).
  std::vector<HeadlessElement*> elementsInUse() const;
  // How many item objects were ever made (reuse keeps this still).
  std::size_t created() const { return created_; }

 private:
  struct Part {
    std::string suffix;
    std::unique_ptr<HeadlessElement> element;
  };
  struct Item {
    std::string pool;
    std::string parent;
    bool inUse = false;
    std::unique_ptr<HeadlessElement> element;
    std::vector<Part> parts;
  };
  Item& obtain(const std::string& poolName);

  const QmlScreenCatalog* catalog_ = nullptr;
  std::vector<std::unique_ptr<Item>> items_;
  std::map<std::string, int> counters_;
  std::size_t created_ = 0;
};

}  // namespace zaviro::platform
