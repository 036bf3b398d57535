#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ServerLog.h"
#include "content/ContentBank.h"

namespace zaviro::devserver {

// The lesson videos: one small MP4 per learning objective and per subject
// lesson, made with ffmpeg into the videos folder as a sequence of slides
// from the lesson script (the title; the idea; the worked example step by
// step; the common mistake), Arabic shaped by ffmpeg's text shaping, over a
// silent sound track, with WebVTT captions that follow the slides. A video
// is made again when its script changes. Made in the background after
// start-up, or on the first request for one that is not there yet.
class LessonVideos {
 public:
  struct Slide {
    std::string heading;
    std::string text;
    std::string caption;  // what the captions say while it shows
  };
  struct Video {
    std::string file;
    std::string title;
    std::vector<Slide> slides;
    int seconds() const { return static_cast<int>(slides.size()) * kSlideSeconds; }
  };

  // The slides of an objective's lesson; of a subject's whole lesson (its
  // title, then each objective's idea).
  static std::vector<Slide> objectiveSlides(const BankObjective& objective,
                                            std::string_view subject);
  static std::vector<Slide> lessonSlides(const BankLesson& lesson,
                                         const std::vector<const BankObjective*>& objectives);
  // The WebVTT captions of a video: one cue a slide.
  static std::string captions(const Video& video);
  // A text as lines of at most `width` characters, broken between words.
  static std::vector<std::string> wrap(const std::string& text, std::size_t width);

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

  static constexpr int kSlideSeconds = 5;
  static constexpr int kFramesPerSecond = 25;
  static constexpr std::size_t kLineWidth = 44;  // characters of a line of slide text
  static constexpr std::size_t kMaxLines = 7;

 private:
  bool make(const Video& video, const std::filesystem::path& target);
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
