#pragma once

#include <functional>
#include <string>

#include "platform/Device.h"
#include "platform/Log.h"

namespace zaviro::platform {

// Network reachability from QNetworkInformation. A server on a loopback
// address is always reachable, whatever the system says about the internet
// (a machine without a default route still talks to itself).
class QtDevice final : public Device {
 public:
  // `serverAddress` gives the configured web API address when asked;
  // `uniqueId` the device identifier (kept by the file layer).
  QtDevice(std::function<std::string()> serverAddress, std::function<std::string()> uniqueId,
           Log& log);

  std::string uniqueId() override { return uniqueId_(); }
  bool internetReachable() override;

  static bool isLoopbackAddress(const std::string& url);

 private:
  std::function<std::string()> serverAddress_;
  std::function<std::string()> uniqueId_;
  Log& log_;
  bool haveBackend_ = false;
};

}  // namespace zaviro::platform
