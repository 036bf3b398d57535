#pragma once

#include "platform/ScreenHost.h"

namespace zaviro::platform {

// The caller's handle on a screen that QtScreenHost prepares in the
// background. The host moves it on between frames; it holds no pointer back,
// so it may outlive the host.
class QtScreenLoad final : public ScreenLoad {
 public:
  // Progress reported while a prepared screen waits for its activation.
  static constexpr double kHeld = 0.9;

  double progress() const override { return progress_; }
  bool isDone() const override { return done_; }
  void allowActivation() override { activationAllowed_ = true; }

  bool activationAllowed() const { return activationAllowed_; }
  void setProgress(double progress) { progress_ = progress; }
  void finish() {
    progress_ = 1.0;
    done_ = true;
  }

 private:
  double progress_ = 0.0;
  bool done_ = false;
  bool activationAllowed_ = false;
};

}  // namespace zaviro::platform
