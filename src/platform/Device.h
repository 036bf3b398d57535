#pragma once

#include <string>

namespace zaviro::platform {

class Device {
 public:
  virtual ~Device() = default;
  // Stable identifier of this device for this application.
  virtual std::string uniqueId() = 0;
  // True when any network can reach the internet (or the configured server).
  virtual bool internetReachable() = 0;
};

}  // namespace zaviro::platform
