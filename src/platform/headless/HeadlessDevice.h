#pragma once

#include <stdexcept>
#include <string>

#include "platform/Device.h"

namespace zaviro::platform {

class HeadlessDevice final : public Device {
 public:
  explicit HeadlessDevice(std::string id = "headless-device") : id_(std::move(id)) {}
  std::string uniqueId() override {
    if (!idError_.empty()) throw std::runtime_error(idError_);
    return id_;
  }
  bool internetReachable() override { return online_; }
  void setOnline(bool online) { online_ = online; }
  void setId(std::string id) { id_ = std::move(id); }
  // A device whose identifier cannot be read: uniqueId() throws this message
  // ("" reads it again).
  void setIdError(std::string message) { idError_ = std::move(message); }

 private:
  std::string id_;
  std::string idError_;
  bool online_ = true;
};

}  // namespace zaviro::platform
