#include "LessonVideos.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "Secrets.h"
#include "Subjects.h"

extern char** environ;

namespace zaviro::devserver {

LessonVideos::LessonVideos(std::filesystem::path folder, std::string ffmpeg, std::string font,
                           const ContentBank& bank, ServerLog& log)
    : folder_(std::move(folder)), ffmpeg_(std::move(ffmpeg)), font_(std::move(font)), log_(log) {
  for (const auto& o : bank.objectives()) {
    const Subject* subject = Subjects::byStage(o.stageId);
    videos_.push_back(
        Video{o.videoFile, o.title, std::string(subject ? subject->title : "") + " - فيديو الهدف"});
  }
  for (const auto& l : bank.lessons())
    videos_.push_back(Video{l.videoFile, l.title, "الدرس كاملًا"});
  for (std::size_t i = 0; i < videos_.size(); ++i) {
    byName_[videos_[i].file] = i;
    locks_.push_back(std::make_unique<std::mutex>());
  }
}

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

std::mutex& LessonVideos::lockFor(const std::string& name) {
  return *locks_[byName_.at(name)];
}

std::string LessonVideos::captions(const Video& video) {
  const int third = kSeconds / 3;
  auto stamp = [](int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "00:%02d:%02d.000", seconds / 60, seconds % 60);
    return std::string(text);
  };
  std::string out = "WEBVTT\n\n";
  const std::string lines[] = {video.title, video.subtitle, "راجع هذا الدرس ثم حاول مرة أخرى"};
  for (int i = 0; i < 3; ++i) {
    out += std::to_string(i + 1) + "\n" + stamp(i * third) + " --> " + stamp((i + 1) * third) +
           "\n" + lines[i] + "\n\n";
  }
  return out;
}

void LessonVideos::writeCaptions(const Video& video) {
  const auto stem = video.file.substr(0, video.file.rfind('.'));
  const auto target = folder_ / (stem + ".vtt");
  std::error_code ec;
  if (std::filesystem::is_regular_file(target, ec)) return;
  // Written aside and renamed into place: a reader never sees half a file.
  const auto aside = folder_ / (".captions-" + Secrets::randomToken());
  {
    std::ofstream out(aside, std::ios::binary);
    out << captions(video);
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(aside, ec);
      return;
    }
  }
  std::filesystem::rename(aside, target, ec);
  if (ec) std::filesystem::remove(aside, ec);
}

std::optional<std::filesystem::path> LessonVideos::file(const std::string& name) {
  auto it = byName_.find(name);
  if (it == byName_.end()) return std::nullopt;
  const auto target = folder_ / name;
  std::lock_guard lock(lockFor(name));
  std::error_code ec;
  if (std::filesystem::is_regular_file(target, ec) && std::filesystem::file_size(target, ec) > 0) {
    writeCaptions(videos_[it->second]);
    return target;
  }
  if (!make(videos_[it->second], target)) return std::nullopt;
  writeCaptions(videos_[it->second]);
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
  auto cleanup = [&] {
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
  };
  std::filesystem::create_symlink(std::filesystem::absolute(font_), work / "font.ttf", ec);
  if (ec) {
    log_.line("video " + video.file + " not made: font " + font_ + ": " + ec.message());
    cleanup();
    return false;
  }
  {
    std::ofstream(work / "title.txt") << video.title;
    std::ofstream(work / "subtitle.txt") << video.subtitle;
    std::ofstream(work / "filter.txt")
        << "drawtext=fontfile=font.ttf:textfile=title.txt:expansion=none:text_shaping=1:"
           "fontcolor=white:fontsize=34:x=(w-text_w)/2:y=h/2-60,"
        << "drawtext=fontfile=font.ttf:textfile=subtitle.txt:expansion=none:text_shaping=1:"
           "fontcolor=0xcfe8e6:fontsize=24:x=(w-text_w)/2:y=h/2+10,"
        << "drawtext=fontfile=font.ttf:text='%{pts\\:hms}':fontcolor=0xf4c43c:fontsize=20:"
           "x=(w-text_w)/2:y=h-50";
  }
  const std::string size = "color=c=0x13484d:s=640x360:r=" + std::to_string(kFramesPerSecond) +
                           ":d=" + std::to_string(kSeconds);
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
                                   std::to_string(kSeconds),
                                   "-movflags",
                                   "+faststart",
                                   "out.mp4"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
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
      waitpid(pid, &status, 0);
      log_.line("video " + video.file + " not made: ffmpeg took too long");
      cleanup();
      return false;
    }
    usleep(20'000);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string last;
    std::ifstream logFile(work / "ffmpeg.log");
    for (std::string line; std::getline(logFile, line);)
      if (!line.empty()) last = line;
    log_.line("video " + video.file + " not made: ffmpeg failed: " + last);
    cleanup();
    return false;
  }
  std::filesystem::rename(work / "out.mp4", target, ec);
  const bool ok = !ec;
  if (!ok) log_.line("video " + video.file + " not made: " + ec.message());
  cleanup();
  return ok;
}

}  // namespace zaviro::devserver
