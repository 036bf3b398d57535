/*
 * Keeps suspended coroutines in a map under rising ids and resumes them frame by frame. The wait
 * functions and post store an entry and hand back a Registration, whose destruction erases that
 * entry. runFrame first collects the ids that are ready, then passes them to resume, which looks
 * each one up again, so an id whose entry has gone meanwhile is skipped. Posted ids also enter a
 * queue that is drained after each resumption.
 */
#include "core/Scheduler.h"

namespace zaviro::core {

// Cancels the entry held so far before taking over the other's; clearing the source keeps its
// destructor from cancelling the entry just moved.
Registration& Registration::operator=(Registration&& other) noexcept {
  if (this != &other) {
    reset();
    scheduler_ = other.scheduler_;
    id_ = other.id_;
    other.scheduler_ = nullptr;
    other.id_ = 0;
  }
  return *this;
}

void Registration::reset() {
  if (scheduler_ != nullptr) scheduler_->cancel(id_);
  scheduler_ = nullptr;
  id_ = 0;
}

Scheduler::Scheduler(platform::Clock& clock) : clock_(clock), lastFrameTime_(clock.now()) {}

Registration Scheduler::add(Entry entry) {
  const std::uint64_t id = nextId_++;
  if (entry.kind == Kind::Posted) posted_.push_back(id);
  entries_.emplace(id, std::move(entry));
  return Registration(this, id);
}

// An id that was already resumed is no longer in the map, and ids are not reused, so a late cancel
// does nothing.
void Scheduler::cancel(std::uint64_t id) {
  entries_.erase(id);
}

Registration Scheduler::waitNextFrame(std::coroutine_handle<> handle) {
  return add(Entry{Kind::NextFrame, handle, frame_, std::nullopt, {}, nullptr});
}

Registration Scheduler::waitUntilTime(platform::Micros due, std::coroutine_handle<> handle) {
  return add(Entry{Kind::Timer, handle, frame_, due, {}, nullptr});
}

Registration Scheduler::waitCondition(std::function<bool()> condition,
                                      std::optional<platform::Micros> due, bool* metCondition,
                                      std::coroutine_handle<> handle) {
  return add(Entry{Kind::Condition, handle, frame_, due, std::move(condition), metCondition});
}

Registration Scheduler::post(std::coroutine_handle<> handle) {
  return add(Entry{Kind::Posted, handle, frame_, std::nullopt, {}, nullptr});
}

void Scheduler::holdTime(bool held) {
  if (held == held_) return;
  held_ = held;
  if (held) {
    heldSince_ = clock_.now();
    return;
  }
  // A wait due at 10 s, with time held from 4 s to 9 s, moves by 5 s and falls due at 15 s.
  const platform::Micros span = clock_.now() - heldSince_;
  for (auto& [id, entry] : entries_)
    if (entry.due) *entry.due += span;
}

std::optional<platform::Micros> Scheduler::nextDue() const {
  if (held_) return std::nullopt;  // nothing falls due while time stands still
  std::optional<platform::Micros> earliest;
  for (const auto& [id, entry] : entries_) {
    if (entry.due && (!earliest || *entry.due < *earliest)) earliest = entry.due;
  }
  return earliest;
}

bool Scheduler::wantsNextFrame() const {
  for (const auto& [id, entry] : entries_) {
    // A condition with a time limit counts too, since it has to be tested in each frame.
    if (entry.kind != Kind::Timer) return true;
  }
  return false;
}

void Scheduler::resume(std::uint64_t id, bool metCondition) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;  // its task ended meanwhile
  Entry entry = std::move(it->second);
  // The entry leaves the map before the coroutine runs, because that run may add waits or destroy
  // the Registration holding this id.
  entries_.erase(it);
  if (entry.metCondition != nullptr) *entry.metCondition = metCondition;
  entry.handle.resume();
  drainPosted();
}

void Scheduler::drainPosted() {
  while (!posted_.empty()) {
    const std::uint64_t id = posted_.front();
    posted_.pop_front();
    resume(id, false);
  }
}

void Scheduler::runFrame() {
  const platform::Micros now = clock_.now();
  lastDelta_ = now - lastFrameTime_;
  lastFrameTime_ = now;
  ++frame_;

  for (auto& hook : startHooks_) hook();

  // Decide who runs before running anyone: a task that starts waiting during
  // this frame waits at least until the next one.
  std::vector<std::pair<std::uint64_t, bool>> ready;
  for (auto& [id, entry] : entries_) {
    switch (entry.kind) {
      case Kind::NextFrame:
        if (entry.frameRegistered < frame_) ready.emplace_back(id, false);
        break;
      case Kind::Timer:
        if (!held_ && now >= *entry.due) ready.emplace_back(id, false);
        break;
      case Kind::Condition:
        // The condition is tested before the limit, so when both are reached in one frame the wait
        // reports true.
        if (entry.frameRegistered < frame_ && entry.condition()) {
          ready.emplace_back(id, true);
        } else if (!held_ && entry.due && now >= *entry.due) {
          ready.emplace_back(id, false);
        }
        break;
      case Kind::Posted:
        break;
    }
  }
  drainPosted();
  for (const auto& [id, met] : ready) resume(id, met);

  for (auto& hook : endHooks_) hook();
}

}  // namespace zaviro::core
