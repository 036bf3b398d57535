#pragma once

#include <string>
#include <vector>

namespace zaviro::platform {

// The user's own web browser, where the social networks' sign-in pages open.
class SystemBrowser {
 public:
  virtual ~SystemBrowser() = default;
  // False when no browser could be started.
  virtual bool open(const std::string& url) = 0;
  // The browser of the last open() is known to have failed since (its
  // launcher ended unsuccessfully). Asked again and again while a sign-in waits.
  virtual bool failed() { return false; }
};

// "xdg-open URL", started without a shell, not waited for: how it ended is
// looked at, without blocking, when failed() is asked.
class XdgOpenBrowser final : public SystemBrowser {
 public:
  bool open(const std::string& url) override;
  bool failed() override;

 private:
  void reap();
  std::vector<int> running_;  // launchers not yet reaped
  int last_ = 0;              // the last open()'s launcher
  bool lastFailed_ = false;
};

}  // namespace zaviro::platform
