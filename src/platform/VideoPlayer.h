#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Element.h"

namespace zaviro::platform {

// A video player with its audio output, attached to a picture surface of the
// current screen. Frame numbers derive from duration, position and frame rate.
class VideoPlayer {
 public:
  virtual ~VideoPlayer() = default;
  virtual void setUrl(const std::string& url) = 0;
  virtual void setLooping(bool looping) = 0;
  virtual void setVolume(double volume) = 0;
  virtual void prepare() = 0;
  virtual bool isPrepared() const = 0;
  virtual bool isPlaying() const = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual std::int64_t frame() const = 0;
  virtual void setFrame(std::int64_t frame) = 0;
  virtual std::int64_t frameCount() const = 0;
  // Shows the player's current picture on its surface (or clears it).
  virtual void showPicture(bool show) = 0;
  // Per-frame notice of a new frame; delivered between frames.
  virtual void setFrameReadyNotification(bool enabled) = 0;
  virtual void setFrameReadyHandler(std::function<void(std::int64_t frame)> handler) = 0;
  // Why the video cannot play (no answer, refused, not a video); "" while
  // nothing went wrong.
  virtual std::string error() const { return {}; }
  // Frames per second of the stream.
  virtual double frameRate() const { return 25.0; }
};

class VideoPlayerFactory {
 public:
  virtual ~VideoPlayerFactory() = default;
  // A new player drawing into `surface` (may be null: sound only).
  virtual std::unique_ptr<VideoPlayer> create(Element* surface) = 0;
};

// Plays packaged sound clips.
class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  virtual void playOnce(const std::string& filePath, double volume) = 0;
};

}  // namespace zaviro::platform
