/*
 * Turns a number of correct answers and a number of questions into a clamped share, a whole
 * percentage and its display text.
 */
#include "results/ResultFigures.h"

#include <cmath>

#include "platform/Log.h"
#include "platform/TextShaper.h"

namespace zaviro::results {

double ResultFigures::fraction(std::int64_t correct, std::int64_t total, platform::Log* log) {
  if (total <= 0) {
    if (total < 0 && log != nullptr)
      log->line("Result figures: question count " + std::to_string(total) + " read as 0");
    return 0;
  }
  // total is above zero from here on, so the final division is defined; -2 of 10 gives 0 and 12 of
  // 10 gives 1.
  if (correct < 0) {
    if (log != nullptr)
      log->line("Result figures: correct count " + std::to_string(correct) + " read as 0");
    return 0;
  }
  if (correct > total) {
    if (log != nullptr)
      log->line("Result figures: " + std::to_string(correct) + " correct of " +
                std::to_string(total) + " read as all correct");
    return 1;
  }
  // Without the casts 7 of 8 would divide as integers and give 0 instead of 0.875.
  return static_cast<double>(correct) / static_cast<double>(total);
}

long long ResultFigures::roundedPercent(double fraction) {
  // The default rounding mode rounds halves to the even neighbour.
  return std::llrint(fraction * 100.0);
}

std::string ResultFigures::percentText(double fraction) {
  return platform::indicDigits(std::to_string(roundedPercent(fraction)) + " %");
}

}  // namespace zaviro::results
