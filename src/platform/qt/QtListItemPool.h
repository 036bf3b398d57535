#pragma once

#include <QPointer>
#include <map>
#include <string>

#include "platform/ListItemPool.h"
#include "platform/Log.h"

class QObject;

namespace zaviro::platform {

class QtScreenHost;

// List items made from a template of the current screen: the item whose
// objectName is the pool's name carries the item component in its property
// `delegate`. Each item is made under the item named as the parent, named
// "<pool>#<n>", and found through the screen host like any element, so taps
// and property writes reach it the same way.
class QtListItemPool final : public ListItemPool {
 public:
  QtListItemPool(QtScreenHost& screens, Log& log) : screens_(screens), log_(log) {}

  Element* take(const std::string& poolName, const std::string& parentName) override;
  void giveBack(Element* item) override;

 private:
  QtScreenHost& screens_;
  Log& log_;
  std::map<std::string, int> counters_;
};

}  // namespace zaviro::platform
