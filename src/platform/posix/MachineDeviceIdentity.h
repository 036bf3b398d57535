#pragma once

#include <filesystem>
#include <string>

#include "platform/Files.h"
#include "platform/Log.h"

namespace zaviro::platform {

// This device's identifier for this application: derived from the machine id
// (a keyed hash of the application's own id, so that other programs cannot
// link it to the machine id and it stays the same across reinstalls), or,
// where the machine has no usable id, a random one made once and kept in the
// data folder.
class MachineDeviceIdentity {
 public:
  static constexpr const char* kApplicationId = "zaviro-qudrat-client";

  MachineDeviceIdentity(Files& files, Log& log,
                        std::filesystem::path machineIdFile = "/etc/machine-id")
      : files_(files), log_(log), machineIdFile_(std::move(machineIdFile)) {}

  // The identifier, in the 8-4-4-4-12 form of a UUID.
  const std::string& id();

 private:
  std::string fromMachineId();
  std::string fromDataFolder();

  Files& files_;
  Log& log_;
  std::filesystem::path machineIdFile_;
  std::string id_;
};

}  // namespace zaviro::platform
