/*
 * Runs small coroutine tasks on a virtual clock and checks when the scheduler resumes them: after
 * a timed wait, in the next frame, when a condition holds, or not at all once their scope has
 * ended. Tests spawn tasks into a TaskScope, which runs them up to their first wait, then move the
 * clock and call runFrame. The tasks write marks into a shared trace, whose order and times are
 * compared at the end. Moving the clock resumes nothing by itself, so the clock has to be set
 * before the frame that should see the new time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Scheduler.h"
#include "core/Task.h"

namespace zaviro::core {
namespace {

class SchedulerTest : public ::testing::Test {
 protected:
  // Runs frames of `step` microseconds, landing exactly on due timers, until
  // `until` has passed.
  void runUntil(platform::Micros until, platform::Micros step = 16'667) {
    while (clock.now() < until) {
      platform::Micros next = clock.now() + step;
      // Cuts the frame short at a timer: at time 0 with a timer due at 5000, the clock lands on
      // 5000 and not on 16667. A timer that is already due is passed over, since taking it would
      // leave the clock where it is and the loop without an end.
      if (auto due = scheduler.nextDue(); due && *due > clock.now() && *due < next) next = *due;
      // Clips the last frame, so the clock ends exactly on `until` and later times in a test can
      // be worked out from it.
      if (next > until) next = until;
      clock.set(next);
      scheduler.runFrame();
    }
  }

  // Declared before the scheduler, which is built from it: members are initialised in the order of
  // declaration.
  platform::VirtualClock clock;
  Scheduler scheduler{clock};
  std::vector<std::string> trace;
};

// The mark is taken by value, so the coroutine keeps its own copy: the string made from the
// caller's literal is gone when the task resumes.
Task<> waitThenMark(std::vector<std::string>& trace, double seconds, std::string mark,
                    platform::Clock& clock) {
  co_await waitSeconds(seconds);
  trace.push_back(mark + "@" + std::to_string(clock.now()));
}

// The flag is held by reference, so a test can change it while the task waits; the change is
// noticed in the next runFrame.
Task<> waitForFlag(const bool& flag) {
  co_await waitUntil([&flag] { return flag; });
}

Task<> waitOneFrame() {
  co_await nextFrame();
}

// What the program's frame loop asks before it sleeps: only timers waiting
// means no frame is needed before the earliest one falls due.
TEST_F(SchedulerTest, WantsNextFrameOnlyForFrameAndConditionWaits) {
  EXPECT_FALSE(scheduler.wantsNextFrame());
  {
    TaskScope scope(scheduler);
    scope.spawn(waitThenMark(trace, 2.0, "t", clock));
    EXPECT_FALSE(scheduler.wantsNextFrame());
    // Due times are absolute clock values; the clock still stands at 0, so a wait of 2 s is due at
    // 2000000.
    EXPECT_EQ(scheduler.nextDue(), platform::secondsToMicros(2));
  }
  {
    TaskScope scope(scheduler);
    scope.spawn(waitOneFrame());
    EXPECT_TRUE(scheduler.wantsNextFrame());
    // The clock has not moved: a frame wait ends with the next runFrame, even if no time has
    // passed.
    scheduler.runFrame();
    EXPECT_FALSE(scheduler.wantsNextFrame()) << "its frame came and the task ended";
  }
  {
    bool flag = false;
    TaskScope scope(scheduler);
    scope.spawn(waitForFlag(flag));
    EXPECT_TRUE(scheduler.wantsNextFrame());
    flag = true;
    scheduler.runFrame();
    EXPECT_FALSE(scheduler.wantsNextFrame());
  }
  // The 2 s timer of the first block never fell due, so it can only have left the count with its
  // scope.
  EXPECT_EQ(scheduler.waitingCount(), 0u);
}

// While another program covers this one (a sign-in page in the browser),
// game time stands still: a wait of 2 s started at 0 and held from 1 s to
// 11 s runs out at 12 s, frames see no time pass, a condition still counts.
TEST_F(SchedulerTest, HeldTimeStandsStillAndWaitsFallDueThatMuchLater) {
  TaskScope scope(scheduler);
  scope.spawn(waitThenMark(trace, 2.0, "t", clock));
  bool flag = false;
  scope.spawn(waitForFlag(flag));
  runUntil(platform::secondsToMicros(1));
  scheduler.holdTime(true);
  // While time is held the waiting timer has no due time, and runUntil goes on in plain steps.
  EXPECT_FALSE(scheduler.nextDue());
  runUntil(platform::secondsToMicros(11));
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(scheduler.deltaTime(), 0.0);
  flag = true;
  scheduler.runFrame();
  EXPECT_EQ(scheduler.waitingCount(), 1u) << "the condition was met while held";
  scheduler.holdTime(false);
  EXPECT_EQ(scheduler.nextDue(), platform::secondsToMicros(12));
  runUntil(platform::secondsToMicros(13));
  EXPECT_EQ(trace,
            (std::vector<std::string>{"t@" + std::to_string(platform::secondsToMicros(12))}));
}

TEST_F(SchedulerTest, TimedWaitsFireAtTheirVirtualTime) {
  TaskScope scope(scheduler);
  scope.spawn(waitThenMark(trace, 1.0, "a", clock));
  scope.spawn(waitThenMark(trace, 0.005, "b", clock));
  scope.spawn(waitThenMark(trace, 3.3, "c", clock));
  runUntil(platform::secondsToMicros(5));
  // The order is that of the due times, not of spawning, and the values are exact because runUntil
  // lands on each timer.
  EXPECT_EQ(trace, (std::vector<std::string>{"b@5000", "a@1000000", "c@3300000"}));
  EXPECT_EQ(scope.liveTasks(), 0u);
}

Task<> markAcrossFrames(std::vector<std::string>& trace, Scheduler& scheduler) {
  trace.push_back("start:" + std::to_string(scheduler.frameNumber()));
  co_await nextFrame();
  trace.push_back("second:" + std::to_string(scheduler.frameNumber()));
  co_await nextFrame();
  trace.push_back("third:" + std::to_string(scheduler.frameNumber()));
}

TEST_F(SchedulerTest, NextFrameResumesOncePerFrame) {
  TaskScope scope(scheduler);
  scope.spawn(markAcrossFrames(trace, scheduler));
  scheduler.runFrame();
  scheduler.runFrame();
  scheduler.runFrame();
  // "start:0" is written during spawn, before any frame. The third runFrame finds the task
  // finished and adds nothing.
  EXPECT_EQ(trace, (std::vector<std::string>{"start:0", "second:1", "third:2"}));
}

Task<> neverPastWait(std::vector<std::string>& trace) {
  trace.push_back("before");
  co_await waitSeconds(1.0);
  trace.push_back("after");  // must never run once the scope is gone
}

TEST_F(SchedulerTest, TaskOfEndedScopeNeverRunsPastItsSuspension) {
  {
    TaskScope screen(scheduler);
    screen.spawn(neverPastWait(trace));
    runUntil(platform::secondsToMicros(0.5));
  }
  // The wait would have ended at 1 s; running on to 3 s gives a timer left behind the chance to
  // show itself.
  runUntil(platform::secondsToMicros(3));
  EXPECT_EQ(trace, (std::vector<std::string>{"before"}));
  EXPECT_EQ(scheduler.waitingCount(), 0u);
}

Task<int> childValue(int v) {
  co_await waitSeconds(0.1);
  co_return v * 2;
}

Task<int> syncChild(int v) {
  co_return v + 1;
}

Task<> parent(std::vector<std::string>& trace) {
  int a = co_await childValue(21);
  int sum = 0;
  // A long chain of synchronous children must not grow the stack.
  for (int i = 0; i < 200000; ++i) sum += co_await syncChild(0);
  trace.push_back(std::to_string(a) + "," + std::to_string(sum));
}

TEST_F(SchedulerTest, ChildTasksReturnValuesSynchronouslyAndLater) {
  TaskScope scope(scheduler);
  scope.spawn(parent(trace));
  runUntil(platform::secondsToMicros(1));
  EXPECT_EQ(trace, (std::vector<std::string>{"42,200000"}));
}

Task<> nestedWaiter(std::vector<std::string>& trace) {
  co_await childValue(1);
  trace.push_back("child done");
  co_await waitSeconds(10);
  trace.push_back("never");
}

TEST_F(SchedulerTest, EndingScopeDestroysSuspendedChildren) {
  {
    TaskScope scope(scheduler);
    scope.spawn(nestedWaiter(trace));
    scope.spawn(parent(trace));  // suspended inside its child
    EXPECT_GT(scheduler.waitingCount(), 0u);
  }
  // Both tasks were suspended inside childValue, so the waits counted here belonged to children;
  // ending the scope has to remove those too.
  EXPECT_EQ(scheduler.waitingCount(), 0u);
  runUntil(platform::secondsToMicros(20));
  EXPECT_TRUE(trace.empty());
}

Task<> conditionWaiter(bool& flag, std::vector<std::string>& trace, Scheduler& s) {
  bool met = co_await waitUntilOrSeconds([&flag] { return flag; }, 1.0);
  trace.push_back(std::string(met ? "met" : "timeout") + "@" + std::to_string(s.now()));
}

TEST_F(SchedulerTest, ConditionWaitEndsInTheFrameTheConditionHolds) {
  bool flag = false;
  TaskScope scope(scheduler);
  scope.spawn(conditionWaiter(flag, trace, scheduler));
  runUntil(200'000);
  flag = true;
  // Set by hand, so that the frame in which the condition is first seen true has a known time,
  // 210000.
  clock.set(210'000);
  scheduler.runFrame();
  EXPECT_EQ(trace, (std::vector<std::string>{"met@210000"}));

  flag = false;
  scope.spawn(conditionWaiter(flag, trace, scheduler));
  runUntil(2'000'000);
  // The second wait began at 210000, and its limit of 1 s ends at 1210000.
  EXPECT_EQ(trace.back(), "timeout@1210000");
}

Task<> throwing() {
  // Waiting a frame first makes the error arise inside runFrame instead of during spawn.
  co_await nextFrame();
  throw std::runtime_error("boom");
}

TEST_F(SchedulerTest, RootTaskErrorsReachTheScopeHandler) {
  std::string seen;
  // An exception_ptr can only be read by rethrowing it, so the handler catches it again itself and
  // lets nothing out into the scheduler.
  TaskScope scope(scheduler, [&seen](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      seen = ex.what();
    }
  });
  scope.spawn(throwing());
  scheduler.runFrame();
  EXPECT_EQ(seen, "boom");
  EXPECT_EQ(scope.liveTasks(), 0u);
}

}  // namespace
}  // namespace zaviro::core
