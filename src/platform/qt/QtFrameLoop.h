#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/Clock.h"

namespace zaviro::platform {

// Runs the application's frames on the UI thread from a precise timer, at the
// display's rate while anything wants the next frame, at the next due timer
// when only timers wait, and not at all when nothing waits. Drawing is left to
// Qt Quick, which draws only what changed: an idle screen costs nothing.
class QtFrameLoop final : public QObject {
  Q_OBJECT

 public:
  struct Demand {
    bool nextFrame = false;               // run the next frame at the display rate
    std::optional<platform::Micros> due;  // otherwise, the earliest time one is needed
  };

  QtFrameLoop(platform::Clock& clock, std::function<void()> runFrame,
              std::function<Demand()> demand, double framesPerSecond = 60.0,
              QObject* parent = nullptr);

  // Something happened outside a frame (input, page message, finished I/O):
  // run a frame soon, without running frames faster than the display rate.
  void wake();
  std::uint64_t frames() const { return frames_; }
  // Whether a frame is scheduled, and in how many milliseconds.
  bool scheduled() const { return timer_.isActive(); }
  int millisecondsToNextFrame() const { return timer_.remainingTime(); }
  platform::Micros interval() const { return interval_; }

 private:
  void runOnce();
  void arm();
  void scheduleAt(platform::Micros when);

  platform::Clock& clock_;
  std::function<void()> runFrame_;
  std::function<Demand()> demand_;
  platform::Micros interval_;
  platform::Micros lastFrame_ = 0;
  platform::Micros scheduledFor_ = 0;
  bool running_ = false;
  std::uint64_t frames_ = 0;
  QTimer timer_;
};

}  // namespace zaviro::platform
