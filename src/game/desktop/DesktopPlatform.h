#pragma once

#include <functional>
#include <string>

#include "platform/Platform.h"
#include "platform/TextShaper.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtDevice.h"

namespace zaviro::game {

// The desktop's platform, wired in one place for the program, its GUI tests
// and its GUI benchmarks: the window's screens, web view, players and list
// rows, the device and the text shaping, around the services that differ
// between them (files, credentials, the network, social sign-in).
class DesktopPlatform {
 public:
  struct Services {
    platform::Files& files;
    platform::CredentialStore& credentials;
    platform::Log& log;
    platform::FacebookSdk& facebook;
    platform::GoogleSignIn& google;
    platform::HttpClient& http;
    // Read when asked, so that a changed server address is the one used.
    std::function<std::string()> serverAddress;
    std::function<std::string()> deviceId;
  };

  DesktopPlatform(platform::QtDesktop& desktop, Services services);
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;

  platform::Platform& platform() { return platform_; }
  const platform::TextShaper& shaper() const { return shaper_; }
  platform::QtDevice& device() { return device_; }

 private:
  platform::QtDevice device_;
  platform::LogicalOrderShaper shaper_;
  platform::Platform platform_;
};

}  // namespace zaviro::game
