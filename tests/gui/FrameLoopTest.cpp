// The frame loop runs a frame when woken and then schedules the next one by
// what waits: the display rate for next-frame waits, the due time for timers,
// nothing at all when nothing waits (an idle screen costs no frames).
#include "GuiFixture.h"
#include "platform/qt/QtFrameLoop.h"

namespace zaviro::testsupport {
namespace {

struct ScheduleCase {
  std::string name;
  bool nextFrame;
  std::optional<platform::Micros> dueIn;  // from the frame's start
  bool scheduled;
  int minMs;  // when scheduled: the wait lies in [minMs, maxMs]
  int maxMs;
};

void PrintTo(const ScheduleCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameLoopSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(FrameLoopSchedule, FollowsWhatWaits) {
  const ScheduleCase& c = GetParam();
  platform::SteadyClock clock;
  platform::Micros frameStart = 0;
  std::unique_ptr<platform::QtFrameLoop> loop;
  loop = std::make_unique<platform::QtFrameLoop>(
      clock, [&] { frameStart = clock.now(); },
      [&] {
        platform::QtFrameLoop::Demand demand;
        demand.nextFrame = c.nextFrame;
        if (c.dueIn) demand.due = frameStart + *c.dueIn;
        return demand;
      },
      60.0);
  loop->wake();
  ASSERT_TRUE(processUntil([&] { return loop->frames() == 1; }));
  EXPECT_EQ(loop->scheduled(), c.scheduled);
  if (c.scheduled) {
    EXPECT_GE(loop->millisecondsToNextFrame(), c.minMs);
    EXPECT_LE(loop->millisecondsToNextFrame(), c.maxMs);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Demands, FrameLoopSchedule,
    ::testing::Values(ScheduleCase{"NothingWaits", false, std::nullopt, false, 0, 0},
                      ScheduleCase{"NextFrame", true, std::nullopt, true, 0, 17},
                      ScheduleCase{"TimerInTenSeconds", false, 10'000'000, true, 5000, 10001},
                      ScheduleCase{"NextFrameBeatsTimer", true, 500'000, true, 0, 17}),
    [](const auto& info) { return info.param.name; });

TEST(FrameLoop, WakingBringsAFarFrameForwardButNeverRunsInsideAFrame) {
  platform::SteadyClock clock;
  int nested = 0;
  platform::QtFrameLoop* self = nullptr;
  platform::QtFrameLoop loop(
      clock,
      [&] {
        self->wake();  // a frame's own work wakes the loop: no frame inside a frame
        ++nested;
      },
      [&] {
        platform::QtFrameLoop::Demand demand;
        demand.due = clock.now() + 60'000'000;  // a minute away
        return demand;
      },
      60.0);
  self = &loop;
  loop.wake();
  ASSERT_TRUE(processUntil([&] { return loop.frames() == 1; }));
  EXPECT_EQ(nested, 1);
  EXPECT_GT(loop.millisecondsToNextFrame(), 59'000);
  loop.wake();
  EXPECT_LE(loop.millisecondsToNextFrame(), 17);
  ASSERT_TRUE(processUntil([&] { return loop.frames() == 2; }));
}

}  // namespace
}  // namespace zaviro::testsupport
