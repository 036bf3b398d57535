#include "platform/headless/HeadlessListItemPool.h"

#include <algorithm>

namespace zaviro::platform {

Element* HeadlessListItemPool::take(const std::string& poolName, const std::string& parentName) {
  const int n = ++counters_[poolName];
  auto element = std::make_unique<HeadlessElement>(poolName + "#" + std::to_string(n), "",
                                                   std::vector<std::string>{});
  element->set(prop::visible, true);
  Element* raw = element.get();
  items_.push_back(Item{parentName, std::move(element)});
  return raw;
}

void HeadlessListItemPool::giveBack(Element* item) {
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [item](const Item& i) { return i.element.get() == item; }),
               items_.end());
}

std::vector<HeadlessElement*> HeadlessListItemPool::itemsUnder(
    const std::string& parentName) const {
  std::vector<HeadlessElement*> found;
  for (const auto& i : items_) {
    if (i.parent == parentName) found.push_back(i.element.get());
  }
  return found;
}

}  // namespace zaviro::platform
