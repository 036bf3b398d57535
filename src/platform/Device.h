#pragma once

#include <ctime>
#include <string>

namespace zaviro::platform {

class Device {
 public:
  virtual ~Device() = default;
  // Stable identifier of this device for this application.
  virtual std::string uniqueId() = 0;
  // True when any network can reach the internet (or the configured server).
  virtual bool internetReachable() = 0;
  // Today's date on the device's own calendar, "yyyy-MM-dd".
  virtual std::string localDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
  }
};

}  // namespace zaviro::platform
