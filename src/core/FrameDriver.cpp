/*
 * Steps virtual time towards a target and runs the scheduler once per step.
 */
#include "core/FrameDriver.h"

#include <algorithm>

namespace zaviro::core {

void FrameDriver::frame(platform::Micros step) {
  if (http_ != nullptr && http_->inFlight() > 0) http_->settle(ioWait_);
  clock_.advance(step);
  scheduler_.runFrame();
}

void FrameDriver::advance(double seconds) {
  const platform::Micros target = clock_.now() + platform::secondsToMicros(seconds);
  while (clock_.now() < target) {
    // The last step is cut to fit: 50000 microseconds at the default frame run as 16667, 16667 and
    // 16666.
    platform::Micros step = std::min(frameStep_, target - clock_.now());
    if (auto due = scheduler_.nextDue(); due && *due > clock_.now()) {
      step = std::min(step, *due - clock_.now());
    }
    // At least 1, so the loop ends even with a frameStep of 0.
    frame(std::max<platform::Micros>(step, 1));
  }
}

}  // namespace zaviro::core
