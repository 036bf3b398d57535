#pragma once

#include <QQmlIncubationController>

namespace zaviro::platform {

// Builds background screens in slices between frames, so that the current
// screen keeps drawing while the next one is made.
class QtIncubationController final : public QQmlIncubationController {
 public:
  void incubateSlice(int milliseconds) {
    if (incubatingObjectCount() > 0) incubateFor(milliseconds);
  }
};

}  // namespace zaviro::platform
