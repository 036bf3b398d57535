/*
 * Each clip gets a QMediaPlayer of its own, so clips may overlap. playOnce() keeps the player in
 * players_, and the clip's end, an unplayable file or an error leads to finished(), which takes it
 * off the list and deletes it. The destructor deletes those still listed.
 */
#include "platform/qt/QtAudioPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <algorithm>
#include <filesystem>

namespace zaviro::platform {

QtAudioPlayer::~QtAudioPlayer() {
  for (QMediaPlayer* player : players_) delete player;
}

void QtAudioPlayer::playOnce(const std::string& filePath, double volume) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filePath, ec)) {
    log_.warning("Sound clip not found: " + filePath);
    return;
  }
  auto* player = new QMediaPlayer;
  // The output is the player's child and is deleted with it.
  auto* output = new QAudioOutput(player);
  output->setVolume(static_cast<float>(std::clamp(volume, 0.0, 1.0)));
  player->setAudioOutput(output);
  connect(player, &QMediaPlayer::mediaStatusChanged, this,
          [this, player](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
              finished(player);
            }
          });
  connect(player, &QMediaPlayer::errorOccurred, this,
          [this, player](QMediaPlayer::Error, const QString& text) {
            log_.warning("Sound: " + text.toStdString());
            finished(player);
          });
  // Listed before loading starts: an error raised inside setSource() must already find the player
  // here.
  players_.push_back(player);
  player->setSource(QUrl::fromLocalFile(QString::fromStdString(filePath)));
  player->play();
}

void QtAudioPlayer::finished(QMediaPlayer* player) {
  auto it = std::find(players_.begin(), players_.end(), player);
  // One bad clip can report both a status and an error; the second call ends here.
  if (it == players_.end()) return;
  players_.erase(it);
  // We are inside one of the player's own signals, so it may go only once control is back in the
  // event loop.
  player->deleteLater();
}

}  // namespace zaviro::platform
