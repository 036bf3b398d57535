/*
 * Plays a video through a media player that draws into a private sink, from which onFrame passes
 * frames to the screen's surface while the picture is shown. With notices on, onFrame also stores
 * the frame number and wakes the factory; the handler runs later, from deliver. A new address
 * takes effect only at prepare, and frame numbers are computed from milliseconds and the frame
 * rate.
 */
#include "platform/qt/QtVideoPlayer.h"

#include <QMediaMetaData>
#include <QRegularExpression>
#include <QVideoFrame>
#include <cmath>

#include "platform/qt/QtVideoPlayerFactory.h"

namespace zaviro::platform {

namespace {
// Player errors may quote the address; its access code never reaches a log.
QString masked(QString text) {
  // The value ends at an ampersand, whitespace or quote, so "accesscode=ab12&x=1" becomes
  // "accesscode=***&x=1".
  static const QRegularExpression code(QStringLiteral("(accesscode=)[^&\\s\"']*"),
                                       QRegularExpression::CaseInsensitiveOption);
  return text.replace(code, QStringLiteral("\\1***"));
}
}  // namespace

QtVideoPlayer::QtVideoPlayer(QtVideoPlayerFactory& factory, QVideoSink* surface)
    : factory_(factory), surface_(surface) {
  player_.setAudioOutput(&audio_);
  player_.setVideoSink(&sink_);
  connect(&sink_, &QVideoSink::videoFrameChanged, this, &QtVideoPlayer::onFrame);
  connect(&player_, &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error, const QString& text) {
            factory_.log().warning("Video: " + masked(text).toStdString());
          });
  factory_.attach(this);
}

QtVideoPlayer::~QtVideoPlayer() {
  // Leaving the list first lets a factory pass over its copied list skip this player.
  factory_.detach(this);
  player_.stop();
  if (surface_ != nullptr) surface_->setVideoFrame(QVideoFrame());
}

void QtVideoPlayer::setUrl(const std::string& url) {
  url_ = QUrl(QString::fromStdString(url));
  // The player keeps its old source until prepare, whose status must not count for the new
  // address.
  prepared_ = false;
}

void QtVideoPlayer::setLooping(bool looping) {
  player_.setLoops(looping ? QMediaPlayer::Infinite : 1);
}

void QtVideoPlayer::setVolume(double volume) {
  audio_.setVolume(static_cast<float>(std::clamp(volume, 0.0, 1.0)));
}

void QtVideoPlayer::prepare() {
  // Setting the source is what makes the backend open and preroll it.
  player_.setSource(url_);
  prepared_ = true;
}

bool QtVideoPlayer::isPrepared() const {
  if (!prepared_) return false;
  switch (player_.mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
      // Without a duration frameCount is 0 and setFrame has no upper bound.
      return player_.duration() > 0;
    default:
      return false;
  }
}

bool QtVideoPlayer::isPlaying() const {
  return player_.playbackState() == QMediaPlayer::PlayingState;
}

void QtVideoPlayer::play() {
  player_.play();
}

void QtVideoPlayer::pause() {
  player_.pause();
}

double QtVideoPlayer::frameRate() const {
  const double rate = player_.metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
  return rate > 0.0 && std::isfinite(rate) ? rate : kDefaultFrameRate;
}

std::int64_t QtVideoPlayer::frame() const {
  return static_cast<std::int64_t>(
      std::floor(static_cast<double>(player_.position()) * frameRate() / 1000.0));
}

std::int64_t QtVideoPlayer::frameCount() const {
  if (player_.duration() <= 0) return 0;
  // Rounding absorbs inexact rates: 10010 ms at 29.97 gives 299.9997, hence 300 frames.
  return static_cast<std::int64_t>(
      std::llround(static_cast<double>(player_.duration()) * frameRate() / 1000.0));
}

void QtVideoPlayer::setFrame(std::int64_t frame) {
  const std::int64_t count = frameCount();
  // With 300 frames at 30 per second, a request for 500 becomes 299, or 9967 ms.
  if (count > 0) frame = std::clamp<std::int64_t>(frame, 0, count - 1);
  const auto position = static_cast<qint64>(
      std::llround(static_cast<double>(std::max<std::int64_t>(frame, 0)) * 1000.0 / frameRate()));
  player_.setPosition(position);
}

void QtVideoPlayer::showPicture(bool show) {
  show_ = show;
  if (surface_ == nullptr) return;
  // Handing over the sink's current frame shows a paused video at once; an empty frame clears the
  // surface.
  surface_->setVideoFrame(show ? sink_.videoFrame() : QVideoFrame());
}

void QtVideoPlayer::onFrame(const QVideoFrame& frame) {
  if (show_ && surface_ != nullptr) surface_->setVideoFrame(frame);
  if (notify_) {
    // A newer frame overwrites an undelivered number, so the handler hears only the latest.
    pendingFrame_ = this->frame();
    factory_.wake();
  }
}

void QtVideoPlayer::deliver() {
  if (!pendingFrame_) return;
  const std::int64_t frame = *pendingFrame_;
  // Cleared before the call, so a notice arriving during the handler survives for the next pass.
  pendingFrame_.reset();
  if (notify_ && handler_) handler_(frame);
}

std::string QtVideoPlayer::error() const {
  if (player_.error() == QMediaPlayer::NoError &&
      player_.mediaStatus() != QMediaPlayer::InvalidMedia) {
    return {};
  }
  QString text = masked(player_.errorString());
  return text.isEmpty() ? std::string("invalid media") : text.toStdString();
}

}  // namespace zaviro::platform
