#pragma once

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QVideoSink>
#include <functional>
#include <optional>

#include "platform/VideoPlayer.h"

namespace zaviro::platform {

class QtVideoPlayerFactory;

// A lesson video on Qt Multimedia. Frame numbers come from the position and
// the duration at the stream's frame rate. Frames pass through the player's
// own sink, which forwards them to the screen's picture surface while the
// picture is shown; frame-ready notices wait for the next frame.
class QtVideoPlayer final : public QObject, public VideoPlayer {
  Q_OBJECT

 public:
  // Used when a stream does not tell its rate.
  static constexpr double kDefaultFrameRate = 30.0;

  QtVideoPlayer(QtVideoPlayerFactory& factory, QVideoSink* surface);
  ~QtVideoPlayer() override;

  void setUrl(const std::string& url) override;
  void setLooping(bool looping) override;
  void setVolume(double volume) override;
  void prepare() override;
  bool isPrepared() const override;
  bool isPlaying() const override;
  void play() override;
  void pause() override;
  std::int64_t frame() const override;
  void setFrame(std::int64_t frame) override;
  std::int64_t frameCount() const override;
  void showPicture(bool show) override;
  void setFrameReadyNotification(bool enabled) override { notify_ = enabled; }
  void setFrameReadyHandler(std::function<void(std::int64_t)> handler) override {
    handler_ = std::move(handler);
  }

  std::string error() const override;

  double frameRate() const override;
  // Hands a waiting frame-ready notice to its handler.
  void deliver();
  bool hasPending() const { return pendingFrame_.has_value(); }

 private:
  void onFrame(const QVideoFrame& frame);

  QtVideoPlayerFactory& factory_;
  QMediaPlayer player_;
  QAudioOutput audio_;
  QVideoSink sink_;
  QPointer<QVideoSink> surface_;
  QUrl url_;
  bool prepared_ = false;
  bool show_ = false;
  bool notify_ = false;
  std::optional<std::int64_t> pendingFrame_;
  std::function<void(std::int64_t)> handler_;
};

}  // namespace zaviro::platform
