/*
 * Hands out list items by pool name and takes them back for reuse, making a new one only when no
 * free item of that pool exists. Each take renames the item and its parts, puts it under a parent
 * and drops old tap handlers. Items returned, or freed when the screen ends, stay allocated, and
 * lookups pass over them until they are taken again.
 */
#include "platform/headless/HeadlessListItemPool.h"

#include "platform/headless/QmlScreenCatalog.h"

namespace zaviro::platform {

HeadlessListItemPool::Item& HeadlessListItemPool::obtain(const std::string& poolName) {
  for (auto& item : items_) {
    if (!item->inUse && item->pool == poolName) {
      item->inUse = true;
      return *item;
    }
  }
  auto item = std::make_unique<Item>();
  item->pool = poolName;
  item->inUse = true;
  item->element = std::make_unique<HeadlessElement>("", "", std::vector<std::string>{});
  if (const ScreenSpec* spec = catalog_ != nullptr ? catalog_->component(poolName) : nullptr) {
    for (const auto& es : spec->elements) {
      // Nameless elements and those whose name starts with "label:" get no part, so find() cannot
      // reach them.
      if (es.name.empty() || es.name.rfind("label:", 0) == 0) continue;
      item->parts.push_back(
          Part{es.name, std::make_unique<HeadlessElement>("", es.action, es.args)});
    }
  }
  ++created_;
  items_.push_back(std::move(item));
  return *items_.back();
}

Element* HeadlessListItemPool::take(const std::string& poolName, const std::string& parentName) {
  // The count runs per pool and is not lowered by reuse: an item taken as "Row#1" and given back
  // may return as "Row#2".
  return takeNamed(poolName, parentName, poolName + "#" + std::to_string(++counters_[poolName]));
}

Element* HeadlessListItemPool::takeNamed(const std::string& poolName, const std::string& parentName,
                                         const std::string& itemName) {
  Item& item = obtain(poolName);
  item.parent = parentName;
  // A reused item looks as a new one would.
  item.element->rename(itemName);
  item.element->set(prop::visible, true);
  item.element->setTapHandler(nullptr);
  const ScreenSpec* spec = catalog_ != nullptr ? catalog_->component(poolName) : nullptr;
  for (auto& part : item.parts) {
    part.element->rename(itemName + part.suffix);
    // Parts start from the catalogue's values; where it gives none, a part is visible with empty
    // text and image.
    const ElementSpec* es = spec != nullptr ? spec->find(part.suffix) : nullptr;
    part.element->set(prop::visible, es != nullptr ? es->visible.value_or(true) : true);
    part.element->set(prop::text, es != nullptr ? es->text.value_or("") : "");
    part.element->set(prop::image, es != nullptr ? es->image.value_or("") : "");
    part.element->setTapHandler(nullptr);
  }
  return item.element.get();
}

void HeadlessListItemPool::giveBack(Element* element) {
  // An element that is not a pool item, such as a part, matches nothing and is ignored. The
  // pointer stays valid, but the next take may hand the same element to another caller.
  for (auto& item : items_) {
    if (item->element.get() == element) item->inUse = false;
  }
}

void HeadlessListItemPool::screenEnded() {
  for (auto& item : items_) item->inUse = false;
}

HeadlessElement* HeadlessListItemPool::find(std::string_view name) {
  for (auto& item : items_) {
    if (!item->inUse) continue;
    if (item->element->name() == name) return item->element.get();
    for (auto& part : item->parts) {
      if (part.element->name() == name) return part.element.get();
    }
  }
  return nullptr;
}

std::vector<HeadlessElement*> HeadlessListItemPool::itemsUnder(
    const std::string& parentName) const {
  std::vector<HeadlessElement*> found;
  // The order is that in which items were created, which after reuse can differ from the order of
  // taking.
  for (const auto& item : items_) {
    if (item->inUse && item->parent == parentName) found.push_back(item->element.get());
  }
  return found;
}

std::vector<HeadlessElement*> HeadlessListItemPool::elementsInUse() const {
  std::vector<HeadlessElement*> found;
  for (const auto& item : items_) {
    if (!item->inUse) continue;
    found.push_back(item->element.get());
    for (const auto& part : item->parts) found.push_back(part.element.get());
  }
  return found;
}

}  // namespace zaviro::platform
