#pragma once

#include "Clock.h"

namespace zaviro::devserver {

// The real time of the machine: the program's clock.
class SystemClock final : public Clock {
 public:
  std::int64_t nowMicros() const override;
};

}  // namespace zaviro::devserver
