/*
 * Gives the system clock's time in microseconds; setting the machine's clock can move it
 * backwards.
 */
#include "SystemClock.h"

#include <chrono>

namespace zaviro::devserver {

std::int64_t SystemClock::nowMicros() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace zaviro::devserver
