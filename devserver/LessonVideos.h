#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ServerLog.h"
#include "content/ContentBank.h"

namespace zaviro::devserver {

// The lesson videos: one small MP4 per learning objective and per subject
// lesson, made with ffmpeg (an Arabic title on a plain picture, shaped by
// ffmpeg's text shaping, with a running clock and a silent sound track) into
// the videos folder. Made in the background after start-up, or on the first
// request for one that is not there yet.
class LessonVideos {
 public:
  struct Video {
    std::string file;
    std::string title;
    std::string subtitle;
  };

  LessonVideos(std::filesystem::path folder, std::string ffmpeg, std::string font,
               const ContentBank& bank, ServerLog& log);
  ~LessonVideos();

  bool prepare(std::string& error);
  // Makes the missing videos one after another on a thread of its own.
  void startBackground();
  void stopBackground();

  // The file ready to serve (made now when missing); nullopt for a name that
  // is no lesson video or when making it failed.
  std::optional<std::filesystem::path> file(const std::string& name);
  const std::vector<Video>& videos() const { return videos_; }

  // The captions of a lesson video, as WebVTT: its title, its subject and a
  // closing line, one after another over the lesson's length. Each made
  // video has them beside it as "<name>.vtt", for a front that serves the
  // folder itself.
  static std::string captions(const Video& video);

  static constexpr int kSeconds = 30;
  static constexpr int kFramesPerSecond = 25;

 private:
  bool make(const Video& video, const std::filesystem::path& target);
  void writeCaptions(const Video& video);
  std::mutex& lockFor(const std::string& name);

  std::filesystem::path folder_;
  std::string ffmpeg_;
  std::string font_;
  ServerLog& log_;
  std::vector<Video> videos_;
  std::map<std::string, std::size_t> byName_;
  std::vector<std::unique_ptr<std::mutex>> locks_;
  std::thread background_;
  std::atomic<bool> stopping_{false};
};

}  // namespace zaviro::devserver
