#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/CommonFunctions.h"
#include "results/ResultFigures.h"

namespace zaviro::stages {

// A score or a duration as the screens write it: whole numbers without a
// fraction, others with as many digits as they need.
inline std::string numberText(double value) {
  if (!std::isfinite(value)) return "0";
  if (std::nearbyint(value) == value && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

// A level's score as its card reads it: the label, then the figure. Scores
// are kept as counts of right answers; with the level's question count known
// the card shows the percentage the result screen showed for it.
inline std::string scoreLine(const std::string& label, double score, std::int64_t questions) {
  const std::string figure =
      questions > 0 ? results::ResultFigures::percentText(results::ResultFigures::fraction(
                          static_cast<std::int64_t>(std::llround(score)), questions))
                    : numberText(score);
  return core::trim(label) + ": " + figure;
}

}  // namespace zaviro::stages
