/*
 * Fills the lists of screens. take() and takeNamed() use the screen's own template if it has one
 * of the pool's name, and otherwise a pooled item made from a file in the components folder;
 * showRows() gives a view a row model instead. Pooled items pass between lists through obtain()
 * and release(), and prepare() with makeAhead() makes some before a list asks. The screen host
 * must announce a change while the old screen still stands, or its pooled items would be destroyed
 * with it.
 */
#include "platform/qt/QtListItemPool.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

#include "platform/qt/QtElement.h"
#include "platform/qt/QtListRows.h"
#include "platform/qt/QtScreenHost.h"

namespace zaviro::platform {

namespace {

// The part names of an item's template, kept on each part when it is made.
constexpr const char* kPartName = "zaviroPartName";

// For the item "Row#3", a part whose kept name is "Title" becomes "Row#3Title". An empty item name
// clears the names of such parts, so that a free item answers to none. Parts without a kept name
// are left as they are.
void nameParts(QQuickItem* item, const QString& itemName) {
  item->setObjectName(itemName);
  const auto parts = item->findChildren<QObject*>();
  for (QObject* part : parts) {
    const QVariant suffix = part->property(kPartName);
    if (suffix.isValid())
      part->setObjectName(itemName.isEmpty() ? QString() : itemName + suffix.toString());
  }
}

}  // namespace

QtListItemPool::QtListItemPool(QtScreenHost& screens, Log& log,
                               std::filesystem::path componentsFolder)
    : screens_(screens), log_(log), folder_(std::move(componentsFolder)) {
  // The observer holds this pool, so the screen host must not announce a change after the pool is
  // gone.
  screens_.addChangeObserver([this](const std::string&) { screenChanging(); });
}

QtListItemPool::~QtListItemPool() {
  for (auto& item : items_) {
    // Free items have no parent that would delete them. Those already destroyed elsewhere read as
    // null here.
    if (item->item) delete item->item.data();
  }
}

Element* QtListItemPool::take(const std::string& poolName, const std::string& parentName) {
  // The counter runs per pool and does not go back when items return: "Row#1", "Row#2" and so on.
  return takeNamed(poolName, parentName, poolName + "#" + std::to_string(++counters_[poolName]));
}

Element* QtListItemPool::takeNamed(const std::string& poolName, const std::string& parentName,
                                   const std::string& itemName) {
  auto* parentElement = dynamic_cast<QtElement*>(screens_.find(parentName));
  auto* parent =
      parentElement != nullptr ? qobject_cast<QQuickItem*>(parentElement->object()) : nullptr;
  if (parent == nullptr) return nullptr;
  if (screens_.find(poolName) != nullptr) return takeFromScreen(poolName, parent, itemName);

  Item* item = obtain(poolName, parent);
  if (item == nullptr) return nullptr;
  QQuickItem* quick = item->item;
  // The QObject parent makes the item and its parts findable by name on the
  // screen; the visual parent puts it in the list (at its end).
  quick->setParent(parent);
  quick->setParentItem(parent);
  nameParts(quick, QString::fromStdString(itemName));
  // release() hid it when it was last given back.
  quick->setVisible(true);
  return screens_.adopt(quick);
}

// An item from the screen's own template, made in the screen's context.
Element* QtListItemPool::takeFromScreen(const std::string& poolName, QQuickItem* parentItem,
                                        const std::string& itemName) {
  auto* holder = dynamic_cast<QtElement*>(screens_.find(poolName));
  if (holder == nullptr || holder->object() == nullptr) return nullptr;
  auto* template_ = qvariant_cast<QQmlComponent*>(holder->object()->property("delegate"));
  if (template_ == nullptr) {
    log_.warning("List template " + poolName + " has no item component");
    return nullptr;
  }
  // The holder's context lets the template use the ids and properties of its screen.
  QQmlContext* context = qmlContext(holder->object());
  QObject* made = template_->beginCreate(context);
  auto* item = qobject_cast<QQuickItem*>(made);
  if (item == nullptr) {
    delete made;
    log_.warning("List template " + poolName +
                 " made no item: " + template_->errorString().toStdString());
    return nullptr;
  }
  // Name and parents are set between beginCreate() and completeCreate(), so they are in place when
  // the item's completion handlers run.
  item->setObjectName(QString::fromStdString(itemName));
  item->setParent(parentItem);
  item->setParentItem(parentItem);
  template_->completeCreate();
  return screens_.adopt(item);
}

std::vector<Element*> QtListItemPool::showRows(const std::string& poolName,
                                               const std::string& parentName, ListRows rows,
                                               std::function<void(std::size_t)> tapped) {
  auto* viewElement = dynamic_cast<QtElement*>(screens_.find(parentName));
  QObject* view = viewElement != nullptr ? viewElement->object() : nullptr;
  if (view == nullptr) return {};
  // Without both properties it is no model-driven view, and the base class fills it.
  if (view->metaObject()->indexOfProperty("model") < 0 ||
      view->metaObject()->indexOfProperty("delegate") < 0)
    return ListItemPool::showRows(poolName, parentName, std::move(rows), std::move(tapped));
  if (auto* holder = dynamic_cast<QtElement*>(screens_.find(poolName));
      holder != nullptr && holder->object() != nullptr) {
    const QVariant delegate = holder->object()->property("delegate");
    if (delegate.isValid() && view->property("delegate") != delegate)
      view->setProperty("delegate", delegate);
  }
  // Null when the view's model is not one of ours; such a model is replaced but not deleted.
  auto* previous = qobject_cast<QtListRows*>(view->property("model").value<QObject*>());
  QObject* model = nullptr;
  // The view owns the model, which goes with it. Empty rows leave the model null, which empties
  // the list.
  if (!rows.values.empty()) model = new QtListRows(std::move(rows), std::move(tapped), wake_, view);
  view->setProperty("model", QVariant::fromValue(model));
  // A line of the old rows may be calling into them right now.
  if (previous != nullptr) previous->deleteLater();
  // No elements to hand out: the view makes its own lines from the delegate.
  return {};
}

QQmlComponent* QtListItemPool::component(const std::string& poolName, QQmlEngine& engine) {
  // The slot stays filled even when loading fails, so a broken file is read and its errors are
  // logged only once.
  auto& slot = components_[poolName];
  if (!slot) {
    if (folder_.empty()) return nullptr;
    const QString file = QString::fromStdString((folder_ / (poolName + ".qml")).string());
    slot = std::make_unique<QQmlComponent>(&engine, QUrl::fromLocalFile(file),
                                           QQmlComponent::PreferSynchronous);
    if (slot->isError()) {
      for (const auto& e : slot->errors()) log_.warning(e.toString().toStdString());
    }
  }
  return slot->isReady() ? slot.get() : nullptr;
}

QtListItemPool::Item* QtListItemPool::obtain(const std::string& poolName, QQuickItem* parent) {
  for (auto& item : items_) {
    // An entry whose object was destroyed stays in the list but is passed over.
    if (!item->inUse && item->pool == poolName && item->item) {
      item->inUse = true;
      return item.get();
    }
  }
  QQmlEngine* engine = qmlEngine(parent);
  return engine != nullptr ? make(poolName, *engine, parent) : nullptr;
}

QtListItemPool::Item* QtListItemPool::make(const std::string& poolName, QQmlEngine& engine,
                                           QQuickItem* parent) {
  QQmlComponent* made = component(poolName, engine);
  if (made == nullptr) {
    log_.warning("There is no list template " + poolName);
    return nullptr;
  }
  // The engine's own context: a kept item outlives the screen it was made on.
  QObject* object = made->beginCreate(engine.rootContext());
  auto* quick = qobject_cast<QQuickItem*>(object);
  if (quick == nullptr) {
    delete object;
    log_.warning("The list item " + poolName + " is not a visual item");
    return nullptr;
  }
  // A free item has no parent, and the engine's garbage collector must not claim it.
  QQmlEngine::setObjectOwnership(quick, QQmlEngine::CppOwnership);
  quick->setParentItem(parent);
  made->completeCreate();
  // The template's own names are saved now, before nameParts() first overwrites them; it needs
  // them for each later renaming.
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
  // Entries are allocated one by one, so this pointer holds while items_ grows.
  return items_.back().get();
}

// Items in use count as kept. With 5 kept, a count of 12 orders 7 more; a repeated call replaces
// the order rather than adding to it.
void QtListItemPool::prepare(const std::string& poolName, std::size_t count) {
  std::size_t kept = 0;
  for (const auto& item : items_) kept += item->pool == poolName && item->item ? 1 : 0;
  if (kept < count) ahead_[poolName] = count - kept;
}

bool QtListItemPool::makeAhead(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  // Time is checked only between items, so the last one may overrun the slice. With 0 milliseconds
  // none is made.
  while (!ahead_.empty() && timer.elapsed() < milliseconds) {
    auto next = ahead_.begin();
    Item* item = make(next->first, screens_.engine(), nullptr);
    // A template that fails loses its whole order, or each frame would try it again.
    if (item == nullptr || --next->second == 0) ahead_.erase(next);
    // make() returns items marked as in use; this frees them for obtain().
    if (item != nullptr) release(*item);
  }
  return !ahead_.empty();
}

void QtListItemPool::release(Item& item) {
  item.inUse = false;
  if (!item.item) return;
  item.item->setVisible(false);
  // Both parents must go: either link would tie the item to a screen about to be destroyed.
  item.item->setParentItem(nullptr);
  item.item->setParent(nullptr);
  nameParts(item.item, QString());
}

void QtListItemPool::giveBack(Element* element) {
  auto* qt = dynamic_cast<QtElement*>(element);
  if (qt == nullptr || qt->object() == nullptr) return;  // gone with its screen
  for (auto& item : items_) {
    if (item->inUse && item->item && item->item.data() == qt->object()) {
      release(*item);
      return;
    }
  }
  // Made from the screen's own template: it goes.
  QObject* object = qt->object();
  // Deletion waits for the event loop, so the name is cleared now to keep searches from finding
  // the item.
  object->setObjectName(QString());
  object->deleteLater();
}

void QtListItemPool::screenChanging() {
  // Before the screen goes: its pooled items are kept for the next list.
  for (auto& item : items_) {
    // Items made from a screen's own template are not in items_ and go with that screen.
    if (item->inUse) release(*item);
  }
}

std::size_t QtListItemPool::inUse() const {
  std::size_t n = 0;
  for (const auto& item : items_) n += item->inUse ? 1 : 0;
  return n;
}

}  // namespace zaviro::platform
