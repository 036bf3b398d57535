/*
 * Answers requests for lesson videos and their captions once the access code has been checked.
 * serve() takes a request through the guess limits, the code itself and then the list of lesson
 * files, in that order. Video data comes from bytes(), which keeps files in memory in cache_ under
 * mutex_, so later requests for the same name skip the disk.
 */
#include "VideoRoute.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "Secrets.h"

namespace zaviro::devserver {

// The lock is not held while the file is found and read, so a slow read does not hold up requests
// for cached names. Two first requests may both read the file; the shared pointer keeps each copy
// alive for its holder. Failures return null and are not cached, so the next request tries again.
std::shared_ptr<const std::string> VideoRoute::bytes(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  }
  auto path = videos_.file(name);
  if (!path) return nullptr;
  std::ifstream in(*path, std::ios::binary);
  auto data = std::make_shared<std::string>(std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>());
  // A file that did not open leaves the stream failed without end of file, and ends here.
  if (!in.good() && !in.eof()) return nullptr;
  if (data->empty()) return nullptr;
  std::lock_guard lock(mutex_);
  cache_[name] = data;
  return data;
}

std::string VideoRoute::captions(const LessonVideos::Video& video) {
  return LessonVideos::captions(video);
}

void VideoRoute::serve(const Router::Request& request, httplib::Response& response) {
  const auto code = request.target.query("accesscode");
  const std::int64_t now = clock_.nowSeconds();
  const std::string key = "client:" + request.client;
  GuessLimiter* lane = nullptr;
  if (code) {
    if (guesses_.begin(key, now))
      lane = &guesses_;
    else if (shed_.begin("shed", now))
      lane = &shed_;
  }
  // With no lane, because the code is absent or both limiters refused, nothing is compared and the
  // answer is 403 even for a right code.
  const bool right = lane != nullptr && Secrets::equalConstantTime(*code, accessCode_);
  if (lane != nullptr)
    lane->finish(lane == &guesses_ ? key : "shed", now,
                 right ? GuessLimiter::Outcome::NotChecked : GuessLimiter::Outcome::Failed);
  if (!right) {
    response.status = 403;
    response.set_content("access code missing or wrong\n", "text/plain; charset=utf-8");
    return;
  }
  // Only the names of the lesson videos are served: nothing else of the
  // folder (and no path) can be reached through the name.
  const std::string& name = request.values.at(0);
  // "<video>.vtt" beside each "<video>.mp4": its captions.
  constexpr std::string_view kCaptions = ".vtt";
  if (name.size() > kCaptions.size() && name.ends_with(kCaptions)) {
    const std::string stem = name.substr(0, name.size() - kCaptions.size());
    for (const auto& v : videos_.videos()) {
      const auto dot = v.file.rfind('.');
      // "a.mp4" matches a request for "a.vtt". For a name without a dot, rfind gives npos and the
      // whole name is compared.
      if (v.file.substr(0, dot) == stem) {
        response.set_content(captions(v), "text/vtt; charset=utf-8");
        return;
      }
    }
    response.status = 404;
    response.set_content("no such captions\n", "text/plain; charset=utf-8");
    return;
  }
  bool known = false;
  for (const auto& v : videos_.videos()) known = known || v.file == name;
  if (!known) {
    response.status = 404;
    response.set_content("no such video\n", "text/plain; charset=utf-8");
    return;
  }
  auto data = bytes(name);
  if (!data) {
    response.status = 503;
    response.set_content("the video cannot be made now\n", "text/plain; charset=utf-8");
    return;
  }
  // The status stays unset: the HTTP library answers a Range request with
  // 206 and the requested bytes.
  response.set_header("Accept-Ranges", "bytes");
  response.set_header("Cache-Control", "private, max-age=3600");
  response.set_content(*data, "video/mp4");
}

}  // namespace zaviro::devserver
