#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/VideoPlayer.h"

namespace zaviro::platform {

// Sound without a sound device: remembers what was played.
class RecordingAudioPlayer final : public AudioPlayer {
 public:
  struct Play {
    std::string file;
    double volume;
  };
  void playOnce(const std::string& filePath, double volume) override {
    plays_.push_back({filePath, volume});
  }
  const std::vector<Play>& plays() const { return plays_; }

 private:
  std::vector<Play> plays_;
};

// A player that plays nothing: it becomes prepared when the test says so and
// keeps the frame position it is given.
class ScriptedVideoPlayer final : public VideoPlayer {
 public:
  ScriptedVideoPlayer() = default;
  // `newest` names the factory's newest player; it is cleared when that
  // player goes, so that nobody reaches a player its screen has freed.
  explicit ScriptedVideoPlayer(std::weak_ptr<ScriptedVideoPlayer*> newest)
      : newest_(std::move(newest)) {}
  ~ScriptedVideoPlayer() override {
    if (auto slot = newest_.lock(); slot && *slot == this) *slot = nullptr;
  }
  void setUrl(const std::string& url) override { url_ = url; }
  void setLooping(bool looping) override { looping_ = looping; }
  void setVolume(double volume) override { volume_ = volume; }
  void prepare() override { preparing_ = true; }
  bool isPrepared() const override { return prepared_; }
  bool isPlaying() const override { return playing_; }
  void play() override { playing_ = prepared_; }
  void pause() override { playing_ = false; }
  std::int64_t frame() const override { return frame_; }
  void setFrame(std::int64_t frame) override {
    frame_ = frame;
    ++seeks_;
  }
  std::int64_t frameCount() const override { return prepared_ ? frameCount_ : 0; }
  void showPicture(bool show) override { showing_ = show; }
  void setFrameReadyNotification(bool enabled) override { notify_ = enabled; }
  void setFrameReadyHandler(std::function<void(std::int64_t)> handler) override {
    frameReady_ = std::move(handler);
  }

  std::string error() const override { return error_; }

  // The test's side.
  void fail(std::string why) { error_ = std::move(why); }
  void becomePrepared(std::int64_t frameCount) {
    prepared_ = preparing_;
    frameCount_ = frameCount;
  }
  void deliverFrame() {
    if (notify_ && frameReady_) frameReady_(frame_);
  }
  const std::string& url() const { return url_; }
  bool looping() const { return looping_; }
  bool showing() const { return showing_; }
  bool notifying() const { return notify_; }
  int seeks() const { return seeks_; }

 private:
  std::string url_;
  std::string error_;
  bool looping_ = false, preparing_ = false, prepared_ = false, playing_ = false;
  bool showing_ = false, notify_ = false;
  double volume_ = 1.0;
  int seeks_ = 0;
  std::int64_t frame_ = 0, frameCount_ = 0;
  std::function<void(std::int64_t)> frameReady_;
  std::weak_ptr<ScriptedVideoPlayer*> newest_;
};

class ScriptedVideoPlayerFactory final : public VideoPlayerFactory {
 public:
  std::unique_ptr<VideoPlayer> create(Element*) override {
    auto player = std::make_unique<ScriptedVideoPlayer>(last_);
    *last_ = player.get();
    return player;
  }
  // The newest player, while it lives.
  ScriptedVideoPlayer* last() const { return *last_; }

 private:
  std::shared_ptr<ScriptedVideoPlayer*> last_ = std::make_shared<ScriptedVideoPlayer*>(nullptr);
};

}  // namespace zaviro::platform
