#pragma once

#include <string>

#include "platform/Device.h"

namespace zaviro::platform {

class HeadlessDevice final : public Device {
 public:
  explicit HeadlessDevice(std::string id = "headless-device") : id_(std::move(id)) {}
  std::string uniqueId() override { return id_; }
  bool internetReachable() override { return online_; }
  void setOnline(bool online) { online_ = online; }
  void setId(std::string id) { id_ = std::move(id); }

 private:
  std::string id_;
  bool online_ = true;
};

}  // namespace zaviro::platform
