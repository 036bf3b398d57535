#pragma once

#include <string>

#include "platform/Files.h"
#include "platform/Log.h"

namespace zaviro::app {

// This installation's device identifier: made once (a random UUID) and kept
// in the data folder, so that the server recognises the same device.
class DeviceIdentity {
 public:
  DeviceIdentity(platform::Files& files, platform::Log& log) : files_(files), log_(log) {}
  const std::string& id();

 private:
  platform::Files& files_;
  platform::Log& log_;
  std::string id_;
};

}  // namespace zaviro::app
