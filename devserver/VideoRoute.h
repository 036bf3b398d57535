#pragma once

#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "LessonVideos.h"
#include "Router.h"
#include "ServerLog.h"

namespace zaviro::devserver {

// "ContentAuthorization/UpLoadFile/<file>?accesscode=...": a lesson video for
// a request that carries the access code, with byte ranges for seeking.
class VideoRoute {
 public:
  VideoRoute(LessonVideos& videos, std::string accessCode)
      : videos_(videos), accessCode_(std::move(accessCode)) {}

  void serve(const Router::Request& request, httplib::Response& response);

  // The captions of a lesson video, as WebVTT: its title, its subject and a
  // closing line, one after another over the lesson's length.
  static std::string captions(const LessonVideos::Video& video);

 private:
  std::shared_ptr<const std::string> bytes(const std::string& name);

  LessonVideos& videos_;
  std::string accessCode_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const std::string>> cache_;
};

}  // namespace zaviro::devserver
