#pragma once

#include <QPointer>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ListItemPool.h"
#include "platform/Log.h"

class QObject;
class QQmlComponent;
class QQmlEngine;
class QQuickItem;

namespace zaviro::platform {

class QtScreenHost;

// List items of the current screen, found through the screen host like any
// element, so taps and property writes reach them the same way. The template
// named by the pool is either
//  - an item of the screen with that objectName carrying the item component
//    in its property `delegate`: items are made in the screen's context and
//    end with it (or when given back); or
//  - a shared component ui/components/<pool>.qml: items are kept when given
//    back or when their screen ends, and the next take of the same template
//    reuses them instead of making new objects.
class QtListItemPool final : public ListItemPool {
 public:
  QtListItemPool(QtScreenHost& screens, Log& log, std::filesystem::path componentsFolder = {});
  ~QtListItemPool() override;

  Element* take(const std::string& poolName, const std::string& parentName) override;
  Element* takeNamed(const std::string& poolName, const std::string& parentName,
                     const std::string& itemName) override;
  void giveBack(Element* item) override;
  // Into a view with a model of its own (a ListView): the rows become its
  // model and the template its delegate, so lines exist only for the rows
  // in sight. Anything else gets one item per row.
  std::vector<Element*> showRows(const std::string& poolName, const std::string& parentName,
                                 ListRows rows, std::function<void(std::size_t)> tapped) override;
  // What a tap on a model's line calls afterwards (the frame loop's wake).
  void setWake(std::function<void()> wake) { wake_ = std::move(wake); }

  // Makes items of the shared component `poolName` ahead, a few each call
  // of makeAhead, until `count` of them are kept: the first list that takes
  // them then only fills them in. Kept items are outside the window.
  void prepare(const std::string& poolName, std::size_t count);
  // Makes prepared items for about `milliseconds`; true while some remain.
  bool makeAhead(int milliseconds);
  bool preparing() const { return !ahead_.empty(); }

  // How many item objects were ever made from shared components, and how
  // many of them are on the current screen.
  std::size_t created() const { return created_; }
  std::size_t inUse() const;

 private:
  struct Item {
    std::string pool;
    QPointer<QQuickItem> item;
    bool inUse = false;
  };
  QQmlComponent* component(const std::string& poolName, QQmlEngine& engine);
  Item* obtain(const std::string& poolName, QQuickItem* parent);
  Item* make(const std::string& poolName, QQmlEngine& engine, QQuickItem* parent);
  Element* takeFromScreen(const std::string& poolName, QQuickItem* parent,
                          const std::string& itemName);
  void release(Item& item);
  void screenChanging();

  QtScreenHost& screens_;
  Log& log_;
  std::filesystem::path folder_;
  std::map<std::string, std::unique_ptr<QQmlComponent>> components_;
  std::vector<std::unique_ptr<Item>> items_;
  std::map<std::string, int> counters_;
  std::map<std::string, std::size_t> ahead_;
  std::size_t created_ = 0;
  std::function<void()> wake_;
};

}  // namespace zaviro::platform
