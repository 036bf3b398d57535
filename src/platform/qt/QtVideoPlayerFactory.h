#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Log.h"
#include "platform/VideoPlayer.h"

namespace zaviro::platform {

class QtVideoPlayer;

// Makes Qt Multimedia players that draw into a screen's VideoSurface element
// and hands their frame-ready notices on between frames.
class QtVideoPlayerFactory final : public VideoPlayerFactory {
 public:
  explicit QtVideoPlayerFactory(Log& log) : log_(log) {}

  std::unique_ptr<VideoPlayer> create(Element* surface) override;

  void deliver();
  bool hasPending() const;
  void setWake(std::function<void()> wake) { wake_ = std::move(wake); }

  Log& log() { return log_; }
  void wake() {
    if (wake_) wake_();
  }
  void attach(QtVideoPlayer* player) { players_.push_back(player); }
  void detach(QtVideoPlayer* player);

 private:
  Log& log_;
  std::vector<QtVideoPlayer*> players_;
  std::function<void()> wake_;
};

}  // namespace zaviro::platform
