#include "platform/qt/QtListItemPool.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

#include "platform/qt/QtElement.h"
#include "platform/qt/QtScreenHost.h"

namespace zaviro::platform {

namespace {

// The part names of an item's template, kept on each part when it is made.
constexpr const char* kPartName = "zaviroPartName";

void nameParts(QQuickItem* item, const QString& itemName) {
  item->setObjectName(itemName);
  const auto parts = item->findChildren<QObject*>();
  for (QObject* part : parts) {
    const QVariant suffix = part->property(kPartName);
    if (suffix.isValid()) part->setObjectName(itemName + suffix.toString());
  }
}

}  // namespace

QtListItemPool::QtListItemPool(QQmlEngine& engine, QtScreenHost& screens,
                               std::filesystem::path componentsFolder, Log& log)
    : engine_(engine), screens_(screens), folder_(std::move(componentsFolder)), log_(log) {
  screens_.addChangeObserver([this](const std::string&) { screenChanging(); });
}

QtListItemPool::~QtListItemPool() {
  for (auto& item : items_) {
    if (item->item) delete item->item.data();
  }
}

QQmlComponent* QtListItemPool::component(const std::string& poolName) {
  auto& slot = components_[poolName];
  if (!slot) {
    const QString file = QString::fromStdString((folder_ / (poolName + ".qml")).string());
    slot = std::make_unique<QQmlComponent>(&engine_, QUrl::fromLocalFile(file),
                                           QQmlComponent::PreferSynchronous);
    if (slot->isError()) {
      for (const auto& e : slot->errors()) log_.warning(e.toString().toStdString());
    }
  }
  return slot->isReady() ? slot.get() : nullptr;
}

QtListItemPool::Item* QtListItemPool::obtain(const std::string& poolName, QQuickItem* parent) {
  for (auto& item : items_) {
    if (!item->inUse && item->pool == poolName && item->item) {
      item->inUse = true;
      return item.get();
    }
  }
  QQmlComponent* made = component(poolName);
  if (made == nullptr) return nullptr;
  QQmlContext* context = qmlContext(parent);
  QObject* object = made->beginCreate(context != nullptr ? context : engine_.rootContext());
  auto* quick = qobject_cast<QQuickItem*>(object);
  if (quick == nullptr) {
    delete object;
    log_.warning("The list item " + poolName + " is not a visual item");
    return nullptr;
  }
  QQmlEngine::setObjectOwnership(quick, QQmlEngine::CppOwnership);
  quick->setParentItem(parent);
  made->completeCreate();
  const auto parts = quick->findChildren<QObject*>();
  for (QObject* part : parts) {
    if (!part->objectName().isEmpty()) part->setProperty(kPartName, part->objectName());
  }
  ++created_;
  auto item = std::make_unique<Item>();
  item->pool = poolName;
  item->item = quick;
  item->inUse = true;
  items_.push_back(std::move(item));
  return items_.back().get();
}

Element* QtListItemPool::take(const std::string& poolName, const std::string& parentName) {
  return takeNamed(poolName, parentName, poolName + "#" + std::to_string(++counters_[poolName]));
}

Element* QtListItemPool::takeNamed(const std::string& poolName, const std::string& parentName,
                                   const std::string& itemName) {
  auto* parentElement = static_cast<QtElement*>(screens_.find(parentName));
  auto* parent =
      parentElement != nullptr ? qobject_cast<QQuickItem*>(parentElement->object()) : nullptr;
  if (parent == nullptr) return nullptr;
  Item* item = obtain(poolName, parent);
  if (item == nullptr) return nullptr;
  QQuickItem* quick = item->item;
  // The QObject parent makes the item and its parts findable by name on the
  // screen; the visual parent puts it in the list (at its end).
  quick->setParent(parent);
  quick->setParentItem(parent);
  nameParts(quick, QString::fromStdString(itemName));
  quick->setVisible(true);
  return screens_.find(itemName);
}

void QtListItemPool::release(Item& item) {
  item.inUse = false;
  if (!item.item) return;
  item.item->setVisible(false);
  item.item->setParentItem(nullptr);
  item.item->setParent(nullptr);
  nameParts(item.item, QString());
}

void QtListItemPool::giveBack(Element* element) {
  auto* qt = static_cast<QtElement*>(element);
  if (qt == nullptr) return;
  for (auto& item : items_) {
    if (item->inUse && item->item && item->item.data() == qt->object()) release(*item);
  }
}

void QtListItemPool::screenChanging() {
  // Before the screen goes: its items are kept for the next list.
  for (auto& item : items_) {
    if (item->inUse) release(*item);
  }
}

std::size_t QtListItemPool::inUse() const {
  std::size_t n = 0;
  for (const auto& item : items_) n += item->inUse ? 1 : 0;
  return n;
}

}  // namespace zaviro::platform
