#include "core/FrameDriver.h"

#include <algorithm>

namespace zaviro::core {

void FrameDriver::frame(Micros step) {
  if (http_ != nullptr && http_->inFlight() > 0) http_->settle(ioWait_);
  clock_.advance(step);
  scheduler_.runFrame();
}

void FrameDriver::advance(double seconds) {
  const Micros target = clock_.now() + secondsToMicros(seconds);
  while (clock_.now() < target) {
    Micros step = std::min(frameStep_, target - clock_.now());
    if (auto due = scheduler_.nextDue(); due && *due > clock_.now()) {
      step = std::min(step, *due - clock_.now());
    }
    frame(std::max<Micros>(step, 1));
  }
}

}  // namespace zaviro::core
