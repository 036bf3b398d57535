#pragma once

#include <cstdint>
#include <string>

namespace zaviro::platform {
class Log;
}

namespace zaviro::results {

// The share of correct answers and its percentage text, as every result
// screen shows them. A server that sends a count below zero or more correct
// answers than questions gets its figure clamped (with a log line), so that
// no screen draws a ring or a bar beyond its ends.
class ResultFigures {
 public:
  // correct / total as doubles, 0 when total is 0; always within 0..1.
  static double fraction(std::int64_t correct, std::int64_t total, platform::Log* log = nullptr);
  // fraction × 100 rounded to a whole number, halves to the even neighbour
  // (12.5 → 12, 37.5 → 38).
  static long long roundedPercent(double fraction);
  // "75 %"
  static std::string percentText(double fraction);
};

}  // namespace zaviro::results
