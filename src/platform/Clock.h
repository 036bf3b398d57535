#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>

namespace zaviro::platform {

// Time in whole microseconds: integer arithmetic keeps virtual time exact.
using Micros = std::int64_t;

constexpr Micros kMicrosPerSecond = 1'000'000;

inline Micros secondsToMicros(double seconds) {
  return static_cast<Micros>(std::llround(seconds * static_cast<double>(kMicrosPerSecond)));
}

inline double microsToSeconds(Micros micros) {
  return static_cast<double>(micros) / static_cast<double>(kMicrosPerSecond);
}

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Micros now() const = 0;
};

// Monotonic time since the clock was made: the program's clock.
class SteadyClock final : public Clock {
 public:
  SteadyClock() : start_(std::chrono::steady_clock::now()) {}
  Micros now() const override {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Time that moves only when told to: tests and the headless driver.
class VirtualClock final : public Clock {
 public:
  Micros now() const override { return now_; }
  void advance(Micros delta) { now_ += delta; }
  void set(Micros value) { now_ = value; }

 private:
  Micros now_ = 0;
};

}  // namespace zaviro::platform
