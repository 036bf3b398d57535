#pragma once

#include <QPointer>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ListItemPool.h"
#include "platform/Log.h"

class QQmlComponent;
class QQmlEngine;
class QQuickItem;

namespace zaviro::platform {

class QtScreenHost;

// List items made from one QML component each (ui/components/<pool>.qml),
// placed under an element of the current screen. Items given back, or left
// when their screen ends, are taken off the screen and kept, and the next take
// of the same template reuses them instead of making new objects.
class QtListItemPool final : public ListItemPool {
 public:
  QtListItemPool(QQmlEngine& engine, QtScreenHost& screens, std::filesystem::path componentsFolder,
                 Log& log);
  ~QtListItemPool() override;

  Element* take(const std::string& poolName, const std::string& parentName) override;
  Element* takeNamed(const std::string& poolName, const std::string& parentName,
                     const std::string& itemName) override;
  void giveBack(Element* item) override;

  // How many item objects were ever made.
  std::size_t created() const { return created_; }
  std::size_t inUse() const;

 private:
  struct Item {
    std::string pool;
    QPointer<QQuickItem> item;
    bool inUse = false;
  };
  QQmlComponent* component(const std::string& poolName);
  Item* obtain(const std::string& poolName, QQuickItem* parent);
  void release(Item& item);
  void screenChanging();

  QQmlEngine& engine_;
  QtScreenHost& screens_;
  std::filesystem::path folder_;
  Log& log_;
  std::map<std::string, std::unique_ptr<QQmlComponent>> components_;
  std::vector<std::unique_ptr<Item>> items_;
  std::map<std::string, int> counters_;
  std::size_t created_ = 0;
};

}  // namespace zaviro::platform
