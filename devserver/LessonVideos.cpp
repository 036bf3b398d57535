/*
 * Turns the content bank's objectives and lessons into slide lists, then into MP4 files that
 * ffmpeg renders on demand. The constructor builds the whole video table, which stays unchanged
 * afterwards, so threads read it without a lock. The background thread and callers both go through
 * file(), which takes that video's mutex, compares a stamp file with the current script and calls
 * make() only when they differ. make() works in a throwaway folder and renames the result into
 * place. prepare() has to come before the first file(), since it creates the folder that both
 * write to.
 */
#include "LessonVideos.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "Secrets.h"
#include "Subjects.h"
#include "content/ArabicText.h"

extern char** environ;

namespace zaviro::devserver {

namespace {

// Holds only what is drawn into the picture. Captions are left out because captions() builds them
// separately, so a changed caption alone does not cause a new rendering.
std::string script(const LessonVideos::Video& video) {
  std::string out;
  for (const auto& slide : video.slides) out += slide.heading + "\n" + slide.text + "\n\n";
  return out;
}

// A file that cannot be opened reads as "", which never equals a stamp, so a missing stamp means
// the video is made.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Code points of UTF-8 text, counted by their first bytes.
std::size_t length(std::string_view text) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte Arabic letter
  // counts as one.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

// Greedy filling: with width 5, "aa bb cc" gives "aa bb" (2+1+2 = 5 fits) and "cc" (5+1+2 = 8 does
// not). A word longer than the width is not split and gets a line of its own. Runs of spaces
// collapse and blank lines vanish.
std::vector<std::string> LessonVideos::wrap(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(" \n", start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!word.empty()) {
      if (!line.empty() && length(line) + 1 + length(word) > width) {
        lines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
    }
    if (end < text.size() && text[end] == '\n' && !line.empty()) {
      lines.push_back(line);
      line.clear();
    }
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Empty parts of the script are skipped. The caption repeats the slide text except on the title
// slide, where it is the objective's title without the subject.
std::vector<LessonVideos::Slide> LessonVideos::objectiveSlides(const BankObjective& objective,
                                                               std::string_view subject) {
  const LessonScript& l = objective.lesson;
  std::vector<Slide> slides;
  slides.push_back({objective.title, std::string(subject) + " - فيديو الهدف", objective.title});
  if (!l.idea.empty()) slides.push_back({"الفكرة", l.idea, l.idea});
  for (std::size_t k = 0; k < l.example.size(); ++k)
    slides.push_back({"مثال محلول: الخطوة " + ArabicText::number(static_cast<int>(k) + 1) + " من " +
                          ArabicText::number(static_cast<int>(l.example.size())),
                      l.example[k], l.example[k]});
  if (!l.mistake.empty()) slides.push_back({"خطأ شائع", l.mistake, l.mistake});
  // Only the title slide was added, so the script is empty; a fixed second slide asks the learner
  // to go over the lesson and try again.
  if (slides.size() == 1)
    slides.push_back(
        {objective.title, "راجع هذا الدرس ثم حاول مرة أخرى", "راجع هذا الدرس ثم حاول مرة أخرى"});
  return slides;
}

std::vector<LessonVideos::Slide> LessonVideos::lessonSlides(
    const BankLesson& lesson, const std::vector<const BankObjective*>& objectives) {
  std::vector<Slide> slides;
  slides.push_back({lesson.title, "الدرس كاملًا", lesson.title});
  for (const BankObjective* o : objectives) {
    const std::string idea = o->lesson.idea.empty() ? o->title : o->lesson.idea;
    slides.push_back({o->title, idea, o->title + ": " + idea});
  }
  return slides;
}

std::string LessonVideos::captions(const Video& video) {
  // The hour is fixed at 00, which holds for videos shorter than an hour. Slide index 12 starts at
  // 12 * 5 = 60 seconds, written 00:01:00.000.
  auto stamp = [](int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "00:%02d:%02d.000", seconds / 60, seconds % 60);
    return std::string(text);
  };
  std::string out = "WEBVTT\n\n";
  for (std::size_t k = 0; k < video.slides.size(); ++k) {
    const int from = static_cast<int>(k) * kSlideSeconds;
    std::string text;
    for (const auto& line : wrap(video.slides[k].caption, 60)) text += line + "\n";
    // The text already ends in a newline, so the one added here makes the blank line that closes a
    // WebVTT cue.
    out += std::to_string(k + 1) + "\n" + stamp(from) + " --> " + stamp(from + kSlideSeconds) +
           "\n" + text + "\n";
  }
  return out;
}

LessonVideos::LessonVideos(std::filesystem::path folder, std::string ffmpeg, std::string font,
                           const ContentBank& bank, ServerLog& log)
    : folder_(std::move(folder)), ffmpeg_(std::move(ffmpeg)), font_(std::move(font)), log_(log) {
  for (const auto& o : bank.objectives()) {
    const Subject* subject = Subjects::byStage(o.stageId);
    videos_.push_back(
        Video{o.videoFile, o.title, objectiveSlides(o, subject ? subject->title : "")});
  }
  for (const auto& l : bank.lessons()) {
    std::vector<const BankObjective*> objectives;
    for (const auto& o : bank.objectives())
      if (o.stageId == l.stageId) objectives.push_back(&o);
    videos_.push_back(Video{l.videoFile, l.title, lessonSlides(l, objectives)});
  }
  // locks_ runs parallel to videos_, and byName_ gives the index into both. The mutexes sit behind
  // pointers because a mutex cannot be moved when the vector grows.
  for (std::size_t i = 0; i < videos_.size(); ++i) {
    byName_[videos_[i].file] = i;
    locks_.push_back(std::make_unique<std::mutex>());
  }
}

// The thread uses this object's members, and destroying a joinable std::thread ends the process,
// so it is joined first.
LessonVideos::~LessonVideos() {
  stopBackground();
}

bool LessonVideos::prepare(std::string& error) {
  std::error_code ec;
  // A folder made here is the owner's alone, whatever the umask; one given
  // (and perhaps shared) keeps its mode.
  if (std::filesystem::create_directories(folder_, ec))
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
  // Covers both calls above: a folder that could not be created and a mode that could not be set.
  // A folder that already exists leaves ec clear.
  if (ec) {
    error = "cannot make the videos folder " + folder_.string() + ": " + ec.message();
    return false;
  }
  return true;
}

void LessonVideos::startBackground() {
  if (background_.joinable()) return;
  background_ = std::thread([this] {
    int made = 0;
    for (const auto& v : videos_) {
      // Checked between videos only, so stopBackground() waits until the video in hand is finished
      // or has failed.
      if (stopping_) return;
      if (file(v.file)) ++made;
    }
    log_.line("lesson videos ready: " + std::to_string(made) + " of " +
              std::to_string(videos_.size()));
  });
}

void LessonVideos::stopBackground() {
  stopping_ = true;
  if (background_.joinable()) background_.join();
}

// The name must be in byName_, otherwise at() throws; file() looks it up first.
std::mutex& LessonVideos::lockFor(const std::string& name) {
  return *locks_[byName_.at(name)];
}

std::optional<std::filesystem::path> LessonVideos::file(const std::string& name) {
  auto it = byName_.find(name);
  if (it == byName_.end()) return std::nullopt;
  const auto target = folder_ / name;
  // One lock a video: a request for a video the background thread is making waits, then finds it
  // ready, while other videos can be made at the same time.
  std::lock_guard lock(lockFor(name));
  std::error_code ec;
  // A video made from another script (the bank changed), font or layout is
  // made again.
  const auto made = folder_ / ("." + name + ".slides");
  // The stamp covers the font's path and the slide text. A change to anything else in the picture
  // or timing, such as positions, colours or kSlideSeconds, needs a new layout number, or existing
  // files stay as they are.
  const std::string slides = "layout 1, font " + font_ + "\n\n" + script(videos_[it->second]);
  if (std::filesystem::is_regular_file(target, ec) && std::filesystem::file_size(target, ec) > 0 &&
      readAll(made) == slides)
    return target;
  // The stamp is written only after the video is in place. If making it fails or the process ends
  // in between, the stamp does not match and the next call tries again.
  if (!make(videos_[it->second], target)) return std::nullopt;
  std::ofstream(made, std::ios::binary | std::ios::trunc) << slides;
  return target;
}

bool LessonVideos::make(const Video& video, const std::filesystem::path& target) {
  // ffmpeg runs in a folder of its own, so the filter graph names its files
  // without any path to escape; the result is renamed into place whole.
  const auto work = folder_ / (".work-" + Secrets::randomToken());
  std::error_code ec;
  std::filesystem::create_directories(work, ec);
  if (ec) {
    log_.line("video " + video.file + " not made: " + ec.message());
    return false;
  }
  // Every return from here on has to call this, or the work folder stays behind. It uses its own
  // error code so that ec survives for the caller's message.
  auto cleanup = [&] {
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
  };
  // The link target is made absolute because a relative one would be resolved from the work
  // folder.
  std::filesystem::create_symlink(std::filesystem::absolute(font_), work / "font.ttf", ec);
  if (ec) {
    log_.line("video " + video.file + " not made: font " + font_ + ": " + ec.message());
    cleanup();
    return false;
  }
  {
    // One drawtext a line, each centred: ffmpeg's drawtext neither wraps nor
    // aligns right-to-left lines by itself.
    std::ofstream filter(work / "filter.txt");
    bool first = true;
    // Text goes through a file and expansion is off, so quotes, colons and percent signs need no
    // escaping. The quotes around the enable expression keep its commas from separating filters.
    // The time range includes its start but not its end, so neighbouring slides never overlap.
    auto draw = [&](const std::string& file, const std::string& text, const char* colour, int size,
                    const std::string& y, int from, int to) {
      std::ofstream(work / file, std::ios::binary) << text;
      filter << (first ? "" : ",\n") << "drawtext=fontfile=font.ttf:textfile=" << file
             << ":expansion=none:text_shaping=1:fontcolor=" << colour << ":fontsize=" << size
             << ":x=(w-text_w)/2:y=" << y << ":enable='gte(t," << from << ")*lt(t," << to << ")'";
      first = false;
    };
    const int n = static_cast<int>(video.slides.size());
    for (int k = 0; k < n; ++k) {
      const Slide& slide = video.slides[static_cast<std::size_t>(k)];
      const int from = k * kSlideSeconds;
      const int to = from + kSlideSeconds;
      const std::string id = std::to_string(k);
      draw("h" + id + ".txt", slide.heading, "0xf4c43c", 28, "36", from, to);
      auto lines = wrap(slide.text, kLineWidth);
      if (lines.size() > kMaxLines) {
        lines.resize(kMaxLines);
        lines.back() += " …";
      }
      // Centres the block on y = 190 with 34 pixels a line: three lines start at 190 - 51 = 139
      // and stand at 139, 173 and 207. The full seven start at 71 and end at 309, above the page
      // number at 360 - 44 = 316.
      const int top = 190 - static_cast<int>(lines.size()) * 17;
      for (std::size_t j = 0; j < lines.size(); ++j)
        draw("l" + id + "-" + std::to_string(j) + ".txt", lines[j], "white", 23,
             std::to_string(top + static_cast<int>(j) * 34), from, to);
      draw("p" + id + ".txt", ArabicText::number(k + 1) + " من " + ArabicText::number(n),
           "0xcfe8e6", 18, "h-44", from, to);
    }
  }
  const std::string seconds = std::to_string(video.seconds());
  const std::string size =
      "color=c=0x13484d:s=640x360:r=" + std::to_string(kFramesPerSecond) + ":d=" + seconds;
  // The silent source has no end of its own, so -t sets the length. A key frame at least every 25
  // frames, one second, keeps seeking close, and faststart puts the index at the front so playback
  // can begin before the whole file has arrived.
  std::vector<std::string> args = {ffmpeg_,
                                   "-hide_banner",
                                   "-loglevel",
                                   "error",
                                   "-nostdin",
                                   "-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   size,
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "anullsrc=r=22050:cl=mono",
                                   "-filter_script:v",
                                   "filter.txt",
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "veryfast",
                                   "-tune",
                                   "stillimage",
                                   "-pix_fmt",
                                   "yuv420p",
                                   "-g",
                                   std::to_string(kFramesPerSecond),
                                   "-c:a",
                                   "aac",
                                   "-b:a",
                                   "32k",
                                   "-t",
                                   seconds,
                                   "-movflags",
                                   "+faststart",
                                   "out.mp4"};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn call
  // returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Actions run in the order added: changing folder first makes ffmpeg.log, like filter.txt,
  // font.ttf and out.mp4, land or be found in the work folder.
  posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "ffmpeg.log", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, ffmpeg_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    log_.line("video " + video.file + " not made: cannot run " + ffmpeg_);
    cleanup();
    return false;
  }
  // A bounded wait: a stuck ffmpeg is ended, never waited for forever.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Collects the killed child so that it does not remain as a zombie.
      waitpid(pid, &status, 0);
      log_.line("video " + video.file + " not made: ffmpeg took too long");
      cleanup();
      return false;
    }
    usleep(20'000);
  }
  // An end by signal counts as failure too. The last non-empty log line is read before cleanup()
  // deletes the log.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string last;
    std::ifstream logFile(work / "ffmpeg.log");
    for (std::string line; std::getline(logFile, line);)
      if (!line.empty()) last = line;
    log_.line("video " + video.file + " not made: ffmpeg failed: " + last);
    cleanup();
    return false;
  }
  // The work folder lies inside the videos folder, so this is a rename within one directory tree
  // that replaces an older video in one step; a reader gets either the old file or the complete
  // new one.
  std::filesystem::rename(work / "out.mp4", target, ec);
  const bool ok = !ec;
  if (!ok) log_.line("video " + video.file + " not made: " + ec.message());
  cleanup();
  return ok;
}

}  // namespace zaviro::devserver
