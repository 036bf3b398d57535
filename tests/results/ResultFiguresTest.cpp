// The percentage every result screen writes, in Arabic-Indic digits: halves go to the even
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
      {1, 8, "١٢ %", false},   {3, 8, "٣٨ %", false}, {5, 8, "٦٢ %", false},
      {7, 8, "٨٨ %", false},   {2, 3, "٦٧ %", false}, {1, 3, "٣٣ %", false},
      {0, 0, "٠ %", false},    {4, 8, "٥٠ %", false}, {30, 40, "٧٥ %", false},
      {12, 10, "١٠٠ %", true}, {-3, 10, "٠ %", true}, {5, -4, "٠ %", true},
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
