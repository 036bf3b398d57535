#pragma once

#include <string>

#include "platform/Device.h"

namespace zaviro::testsupport {

// A device whose identifier and reachability the test sets.
class ScriptedDevice final : public platform::Device {
 public:
  std::string uniqueId() override { return id; }
  bool internetReachable() override { return reachable; }

  std::string id = "device-0001";
  bool reachable = true;
};

}  // namespace zaviro::testsupport
