#pragma once

// Cooperative tasks on the frame loop: C++20 coroutines that suspend on the
// next frame, a timed wait, a condition or another task. A task belongs to a
// TaskScope (the screen's); destroying the scope destroys its suspended tasks
// where they stand, so nothing after their suspension point ever runs.

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "core/Scheduler.h"

namespace zaviro::core {

class TaskScope;

namespace detail {

struct TaskPromiseBase;

// The awaiter a parent suspends in while its child task runs.
struct ChildWait {
  Registration resumption;
};

struct TaskPromiseBase {
  Scheduler* scheduler = nullptr;
  TaskScope* scope = nullptr;  // set on root tasks only
  std::coroutine_handle<> continuation;
  ChildWait* parentWait = nullptr;
  bool runningInline = false;
  std::exception_ptr error;

  std::suspend_always initial_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

struct FinalAwaiter {
  bool destroyNow;  // a root task frees its own frame
  TaskPromiseBase* promise;

  bool await_ready() const noexcept { return destroyNow; }
  void await_suspend(std::coroutine_handle<>) const noexcept {
    // A child started inline by its parent: the parent sees done() and goes
    // on by itself. Otherwise the parent is resumed later in this frame, from
    // the scheduler, never from inside this frame's own resumption.
    if (!promise->runningInline && promise->parentWait != nullptr) {
      promise->parentWait->resumption = promise->scheduler->post(promise->continuation);
    }
  }
  void await_resume() const noexcept {}
};

}  // namespace detail

template <typename T = void>
class [[nodiscard]] Task;

namespace detail {

template <typename T>
struct TaskPromise;

template <typename Derived>
struct TaskPromiseCommon : TaskPromiseBase {
  FinalAwaiter final_suspend() noexcept;
};

template <typename T>
struct TaskPromise : TaskPromiseCommon<TaskPromise<T>> {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  template <typename U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
};

template <>
struct TaskPromise<void> : TaskPromiseCommon<TaskPromise<void>> {
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
};

}  // namespace detail

// Owns the root tasks of one screen (or of a test). Must be destroyed between
// frames, never from inside one of its own tasks.
class TaskScope {
 public:
  using ErrorHandler = std::function<void(std::exception_ptr)>;

  TaskScope(Scheduler& scheduler, ErrorHandler onError = {})
      : scheduler_(scheduler), onError_(std::move(onError)) {}
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;
  ~TaskScope() { cancelAll(); }

  // Starts the task at once; it runs until its first suspension.
  template <typename T>
  void spawn(Task<T> task);

  void cancelAll() {
    auto roots = std::move(roots_);
    roots_.clear();
    for (auto handle : roots) handle.destroy();
  }

  std::size_t liveTasks() const { return roots_.size(); }
  Scheduler& scheduler() { return scheduler_; }

 private:
  friend struct detail::TaskPromiseBase;
  template <typename>
  friend struct detail::TaskPromiseCommon;

  void finished(std::coroutine_handle<> handle, std::exception_ptr error) {
    roots_.erase(handle);
    if (error && onError_) onError_(error);
  }

  Scheduler& scheduler_;
  ErrorHandler onError_;
  std::set<std::coroutine_handle<>> roots_;
};

template <typename T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle handle) : handle_(handle) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  Handle release() { return std::exchange(handle_, {}); }

  struct Awaiter : detail::ChildWait {
    Handle child;

    bool await_ready() const noexcept { return !child || child.done(); }

    template <typename P>
    bool await_suspend(std::coroutine_handle<P> parent) {
      auto& promise = child.promise();
      promise.scheduler = parent.promise().scheduler;
      promise.continuation = parent;
      promise.parentWait = this;
      // Run the child inline; when it finishes without suspending the parent
      // simply goes on (no symmetric transfer: deep synchronous chains must
      // not grow the stack).
      promise.runningInline = true;
      child.resume();
      promise.runningInline = false;
      return !child.done();
    }

    T await_resume() {
      auto& promise = child.promise();
      if (promise.error) std::rethrow_exception(promise.error);
      if constexpr (!std::is_void_v<T>) return std::move(*promise.value);
    }
  };

  Awaiter operator co_await() && noexcept { return Awaiter{{}, handle_}; }

 private:
  Handle handle_;
};

namespace detail {

template <typename Derived>
FinalAwaiter TaskPromiseCommon<Derived>::final_suspend() noexcept {
  if (this->scope != nullptr) {
    auto handle = std::coroutine_handle<Derived>::from_promise(static_cast<Derived&>(*this));
    this->scope->finished(handle, this->error);
    return FinalAwaiter{true, this};
  }
  return FinalAwaiter{false, this};
}

template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

}  // namespace detail

template <typename T>
void TaskScope::spawn(Task<T> task) {
  auto handle = task.release();
  if (!handle) return;
  handle.promise().scheduler = &scheduler_;
  handle.promise().scope = this;
  roots_.insert(handle);
  handle.resume();
}

// --- Awaitables --------------------------------------------------------------

// Suspends until the next frame.
struct NextFrame {
  Registration registration;
  bool await_ready() const noexcept { return false; }
  template <typename P>
  void await_suspend(std::coroutine_handle<P> handle) {
    registration = handle.promise().scheduler->waitNextFrame(handle);
  }
  void await_resume() const noexcept {}
};

inline NextFrame nextFrame() {
  return {};
}

// Suspends for a span of clock time; resumes in the first frame at or after it.
struct TimedWait {
  platform::Micros duration;
  Registration registration;
  bool await_ready() const noexcept { return false; }
  template <typename P>
  void await_suspend(std::coroutine_handle<P> handle) {
    Scheduler& scheduler = *handle.promise().scheduler;
    registration = scheduler.waitUntilTime(scheduler.now() + duration, handle);
  }
  void await_resume() const noexcept {}
};

inline TimedWait waitSeconds(double seconds) {
  return TimedWait{platform::secondsToMicros(seconds), {}};
}
inline TimedWait waitMicros(platform::Micros micros) {
  return TimedWait{micros, {}};
}

// Suspends until `condition` holds, checked once per frame; with a limit,
// at most that long. Yields true when the condition was met.
struct ConditionWait {
  std::function<bool()> condition;
  std::optional<platform::Micros> limit;
  bool met = false;
  Registration registration;

  bool await_ready() {
    met = condition();
    return met;
  }
  template <typename P>
  void await_suspend(std::coroutine_handle<P> handle) {
    Scheduler& scheduler = *handle.promise().scheduler;
    std::optional<platform::Micros> due;
    if (limit) due = scheduler.now() + *limit;
    registration = scheduler.waitCondition(condition, due, &met, handle);
  }
  bool await_resume() const noexcept { return met; }
};

inline ConditionWait waitUntil(std::function<bool()> condition) {
  return ConditionWait{std::move(condition), std::nullopt, false, {}};
}

inline ConditionWait waitUntilOrSeconds(std::function<bool()> condition, double seconds) {
  return ConditionWait{std::move(condition), platform::secondsToMicros(seconds), false, {}};
}

// The clock's current time; goes on at once, in the same frame.
struct CurrentTime {
  platform::Micros value = 0;
  bool await_ready() const noexcept { return false; }
  template <typename P>
  bool await_suspend(std::coroutine_handle<P> handle) {
    value = handle.promise().scheduler->now();
    return false;
  }
  platform::Micros await_resume() const noexcept { return value; }
};

inline CurrentTime currentTime() {
  return {};
}

}  // namespace zaviro::core
