#pragma once

#include <QObject>
#include <memory>
#include <vector>

#include "platform/Log.h"
#include "platform/VideoPlayer.h"

class QMediaPlayer;

namespace zaviro::platform {

// Plays packaged sound clips once on Qt Multimedia; each clip's player lives
// until the clip has ended.
class QtAudioPlayer final : public QObject, public AudioPlayer {
  Q_OBJECT

 public:
  explicit QtAudioPlayer(Log& log, QObject* parent = nullptr) : QObject(parent), log_(log) {}
  ~QtAudioPlayer() override;

  void playOnce(const std::string& filePath, double volume) override;
  std::size_t playing() const { return players_.size(); }

 private:
  void finished(QMediaPlayer* player);

  Log& log_;
  std::vector<QMediaPlayer*> players_;
};

}  // namespace zaviro::platform
