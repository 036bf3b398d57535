#pragma once

#include <cstdint>

namespace zaviro::devserver {

// Wall-clock time in microseconds since the Unix epoch. Code expiry, guess
// limits, the day of the question of the day and attempt dates all read it, so
// tests can drive them with a virtual clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t nowMicros() const = 0;

  std::int64_t nowSeconds() const { return nowMicros() / 1'000'000; }
};

}  // namespace zaviro::devserver
