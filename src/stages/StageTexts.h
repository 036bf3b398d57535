#pragma once

#include <cmath>
#include <cstdio>
#include <string>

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

}  // namespace zaviro::stages
