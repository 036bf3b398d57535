/*
 * A single-shot timer drives the cycle: runOnce() runs a frame, then arm() asks for the demand and
 * either sets the timer again or stops it. wake() enters from outside and can start the timer or
 * bring it forward, but never delays it. Frames are spaced from start to start.
 */
#include "platform/qt/QtFrameLoop.h"

#include <algorithm>

namespace zaviro::platform {

QtFrameLoop::QtFrameLoop(platform::Clock& clock, std::function<void()> runFrame,
                         std::function<Demand()> demand, double framesPerSecond, QObject* parent)
    : QObject(parent),
      clock_(clock),
      runFrame_(std::move(runFrame)),
      demand_(std::move(demand)),
      interval_(platform::secondsToMicros(1.0 / std::clamp(framesPerSecond, 10.0, 240.0))) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &QtFrameLoop::runOnce);
  // One interval back, so that the first wake() is due at once.
  lastFrame_ = clock_.now() - interval_;
}

void QtFrameLoop::wake() {
  // This wake is not remembered: demand_ must itself report the work behind it.
  if (running_) return;  // the frame re-arms itself when it ends
  const platform::Micros when = std::max(clock_.now(), lastFrame_ + interval_);
  if (!timer_.isActive() || scheduledFor_ > when) scheduleAt(when);
}

void QtFrameLoop::scheduleAt(platform::Micros when) {
  scheduledFor_ = when;
  // A time already past gives 0; a wait of 16,667 microseconds gives a 17 ms timer.
  const platform::Micros wait = std::max<platform::Micros>(0, when - clock_.now());
  // Whole milliseconds, rounded up: waking early would only spin.
  timer_.start(static_cast<int>((wait + 999) / 1000));
}

void QtFrameLoop::runOnce() {
  running_ = true;
  lastFrame_ = clock_.now();
  ++frames_;
  runFrame_();
  running_ = false;
  arm();
}

void QtFrameLoop::arm() {
  const Demand demand = demand_();
  if (demand.nextFrame) {
    scheduleAt(lastFrame_ + interval_);
  } else if (demand.due) {
    scheduleAt(*demand.due);
  } else {
    timer_.stop();
  }
}

}  // namespace zaviro::platform
