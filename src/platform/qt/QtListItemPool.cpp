#include "platform/qt/QtListItemPool.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include "platform/qt/QtElement.h"
#include "platform/qt/QtScreenHost.h"

namespace zaviro::platform {

Element* QtListItemPool::take(const std::string& poolName, const std::string& parentName) {
  auto* holder = dynamic_cast<QtElement*>(screens_.find(poolName));
  auto* parent = dynamic_cast<QtElement*>(screens_.find(parentName));
  if (holder == nullptr || parent == nullptr || holder->object() == nullptr) return nullptr;
  auto* parentItem = qobject_cast<QQuickItem*>(parent->object());
  auto* component = qvariant_cast<QQmlComponent*>(holder->object()->property("delegate"));
  if (parentItem == nullptr || component == nullptr) {
    log_.warning("List template " + poolName + " has no item component");
    return nullptr;
  }
  QQmlContext* context = qmlContext(holder->object());
  QObject* made = component->beginCreate(context);
  auto* item = qobject_cast<QQuickItem*>(made);
  if (item == nullptr) {
    delete made;
    log_.warning("List template " + poolName +
                 " made no item: " + component->errorString().toStdString());
    return nullptr;
  }
  const std::string name = poolName + "#" + std::to_string(++counters_[poolName]);
  item->setObjectName(QString::fromStdString(name));
  item->setParent(parentItem);
  item->setParentItem(parentItem);
  component->completeCreate();
  return screens_.adopt(item);
}

void QtListItemPool::giveBack(Element* item) {
  auto* element = dynamic_cast<QtElement*>(item);
  if (element == nullptr || element->object() == nullptr) return;  // gone with its screen
  QObject* object = element->object();
  object->setObjectName(QString());
  object->deleteLater();
}

}  // namespace zaviro::platform
