#pragma once

#include <chrono>

#include "core/Scheduler.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"

namespace zaviro::core {

// Runs frames on a virtual clock: frames of `frameStep`, landing exactly on
// due timers. Before moving the clock it lets requests in flight finish (for
// at most `ioWait` of real time per request), so an answer from a loopback
// server arrives at the virtual instant it was asked for while a request that
// is never answered still runs into its time-out. Tests and the headless
// driver both use it.
class FrameDriver {
 public:
  FrameDriver(platform::VirtualClock& clock, Scheduler& scheduler, platform::HttpClient* http,
              std::chrono::milliseconds ioWait = std::chrono::seconds(5),
              platform::Micros frameStep = 16'667)
      : clock_(clock), scheduler_(scheduler), http_(http), ioWait_(ioWait), frameStep_(frameStep) {}

  // Runs frames until `seconds` of virtual time have passed.
  void advance(double seconds);
  // Runs exactly one frame, `step` microseconds after the previous one.
  void frame(platform::Micros step);
  void frame() { frame(frameStep_); }

 private:
  platform::VirtualClock& clock_;
  Scheduler& scheduler_;
  platform::HttpClient* http_;
  std::chrono::milliseconds ioWait_;
  platform::Micros frameStep_;
};

}  // namespace zaviro::core
