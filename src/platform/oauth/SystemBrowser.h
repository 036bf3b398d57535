#pragma once

#include <string>

namespace zaviro::platform {

// The user's own web browser, where the social networks' sign-in pages open.
class SystemBrowser {
 public:
  virtual ~SystemBrowser() = default;
  // False when no browser could be started.
  virtual bool open(const std::string& url) = 0;
};

// "xdg-open URL", started without a shell, not waited for.
class XdgOpenBrowser final : public SystemBrowser {
 public:
  bool open(const std::string& url) override;
};

}  // namespace zaviro::platform
