#pragma once

#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/Clock.h"

namespace zaviro::core {

class Scheduler;

// A suspended task's place in the scheduler. Owned by the awaiter that lives in
// the suspended coroutine's frame: when that frame is destroyed (its screen
// ended), the registration goes with it and the task is never resumed.
class Registration {
 public:
  Registration() = default;
  Registration(Scheduler* scheduler, std::uint64_t id) : scheduler_(scheduler), id_(id) {}
  Registration(Registration&& other) noexcept { *this = std::move(other); }
  Registration& operator=(Registration&& other) noexcept;
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  ~Registration() { reset(); }

  void reset();

 private:
  Scheduler* scheduler_ = nullptr;
  std::uint64_t id_ = 0;
};

// Runs frames on the one UI thread: each frame resumes the tasks waiting for
// the next frame, the timers that are due and the tasks whose condition holds,
// in the order they started waiting.
class Scheduler {
 public:
  explicit Scheduler(platform::Clock& clock);
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  platform::Clock& clock() { return clock_; }
  platform::Micros now() const { return clock_.now(); }
  // Duration of the frame being run (or the last one), in seconds; 0 while
  // game time is held.
  double deltaTime() const { return held_ ? 0.0 : platform::microsToSeconds(lastDelta_); }

  // Game time stands still while held (another program covers this one):
  // timed waits do not run out, and when time is let go again they fall due
  // as much later as the hold lasted.
  void holdTime(bool held);
  bool timeHeld() const { return held_; }
  std::uint64_t frameNumber() const { return frame_; }

  void runFrame();

  // Earliest time a timer (or a time-limited condition) falls due.
  std::optional<platform::Micros> nextDue() const;
  // Number of tasks waiting in any way.
  std::size_t waitingCount() const { return entries_.size(); }
  // True when a task waits for the next frame, a condition or a posted
  // resumption: the frame loop must keep running frames. Otherwise only
  // timers wait, and nothing needs a frame before nextDue().
  bool wantsNextFrame() const;

  // Hooks run at the start of every frame (I/O polling) and at its end
  // (screen changes, which must happen between frames).
  void addFrameStartHook(std::function<void()> hook) { startHooks_.push_back(std::move(hook)); }
  void addFrameEndHook(std::function<void()> hook) { endHooks_.push_back(std::move(hook)); }

  // Used by the awaiters of Task.h.
  Registration waitNextFrame(std::coroutine_handle<> handle);
  Registration waitUntilTime(platform::Micros due, std::coroutine_handle<> handle);
  // Resumes when `condition` holds (checked once per frame) or, when `due` is
  // given, when that time comes; `*metCondition` tells which.
  Registration waitCondition(std::function<bool()> condition, std::optional<platform::Micros> due,
                             bool* metCondition, std::coroutine_handle<> handle);
  // Resumes the task later in the current frame (a child task finished).
  Registration post(std::coroutine_handle<> handle);

 private:
  friend class Registration;
  enum class Kind { NextFrame, Timer, Condition, Posted };
  struct Entry {
    Kind kind;
    std::coroutine_handle<> handle;
    std::uint64_t frameRegistered = 0;
    std::optional<platform::Micros> due;
    std::function<bool()> condition;
    bool* metCondition = nullptr;
  };

  Registration add(Entry entry);
  void cancel(std::uint64_t id);
  void resume(std::uint64_t id, bool metCondition);
  void drainPosted();

  platform::Clock& clock_;
  platform::Micros lastFrameTime_;
  platform::Micros lastDelta_ = 0;
  bool held_ = false;
  platform::Micros heldSince_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, Entry> entries_;
  std::deque<std::uint64_t> posted_;
  std::vector<std::function<void()>> startHooks_;
  std::vector<std::function<void()>> endHooks_;
};

}  // namespace zaviro::core
