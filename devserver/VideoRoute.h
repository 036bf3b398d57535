#pragma once

#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Clock.h"
#include "GuessLimiter.h"
#include "LessonVideos.h"
#include "Router.h"
#include "ServerLog.h"

namespace zaviro::devserver {

// "ContentAuthorization/UpLoadFile/<file>?accesscode=...": a lesson video for
// a request that carries the access code, with byte ranges for seeking.
class VideoRoute {
 public:
  // The access-code limits counted in the database, shared by every server
  // process on it.
  void shareLimitsIn(Database& db) {
    guesses_.storeIn(db, "video-code");
    shed_.storeIn(db, "video-code-shed");
  }

  VideoRoute(LessonVideos& videos, std::string accessCode, const Clock& clock)
      : videos_(videos), accessCode_(std::move(accessCode)), clock_(clock) {}

  // Wrong access codes: a share per client address, then a narrow lane all
  // guessing addresses share (the code is short).
  static constexpr int kWrongCodesPerAddress = 20;
  static constexpr std::int64_t kWrongCodeWindowSeconds = 10 * 60;
  static constexpr int kWrongCodesShed = 10;
  static constexpr std::int64_t kShedWindowSeconds = 60;

  void serve(const Router::Request& request, httplib::Response& response);
  // For a front that serves the folder itself: 204 when the request it holds
  // (`originalTarget`) is a video or captions address with the access code,
  // otherwise 403. The code counts against the same guess limits.
  void admit(const Router::Request& request, httplib::Response& response);

 private:
  std::shared_ptr<const std::string> bytes(const std::string& name);
  // The access code checked within the guess limits of `client`.
  bool codeIsRight(const std::optional<std::string>& code, const std::string& client);

  LessonVideos& videos_;
  std::string accessCode_;
  const Clock& clock_;
  GuessLimiter guesses_{kWrongCodesPerAddress, kWrongCodeWindowSeconds};
  GuessLimiter shed_{kWrongCodesShed, kShedWindowSeconds};
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const std::string>> cache_;
};

}  // namespace zaviro::devserver
