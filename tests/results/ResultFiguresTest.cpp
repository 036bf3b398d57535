// The percentage every result screen writes: halves go to the even
// neighbour, and figures a server should never send are held within 0..100.
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "results/ResultFigures.h"

namespace zaviro::results {
namespace {

struct Case {
  std::int64_t correct, total;
  const char* text;
  bool logged;
};

TEST(ResultFigures, PercentTextRoundsHalvesToEvenAndClampsWhatCannotBe) {
  const Case cases[] = {
      {1, 8, "12 %", false},   {3, 8, "38 %", false}, {5, 8, "62 %", false},
      {7, 8, "88 %", false},   {2, 3, "67 %", false}, {1, 3, "33 %", false},
      {0, 0, "0 %", false},    {4, 8, "50 %", false}, {30, 40, "75 %", false},
      {12, 10, "100 %", true}, {-3, 10, "0 %", true}, {5, -4, "0 %", true},
  };
  for (const auto& c : cases) {
    platform::MemoryLog log;
    const double f = ResultFigures::fraction(c.correct, c.total, &log);
    EXPECT_EQ(ResultFigures::percentText(f), c.text) << c.correct << "/" << c.total;
    EXPECT_GE(f, 0.0);
    EXPECT_LE(f, 1.0);
    EXPECT_EQ(!log.entries().empty(), c.logged) << c.correct << "/" << c.total;
  }
}

}  // namespace
}  // namespace zaviro::results
