#include "VideoRoute.h"

#include <fstream>
#include <iterator>

#include "Secrets.h"

namespace zaviro::devserver {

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
  if (!in.good() && !in.eof()) return nullptr;
  if (data->empty()) return nullptr;
  std::lock_guard lock(mutex_);
  cache_[name] = data;
  return data;
}

void VideoRoute::serve(const Router::Request& request, httplib::Response& response) {
  const auto code = request.target.query("accesscode");
  if (!code || !Secrets::equalConstantTime(*code, accessCode_)) {
    response.status = 403;
    response.set_content("access code missing or wrong\n", "text/plain; charset=utf-8");
    return;
  }
  // Only the names of the lesson videos are served: nothing else of the
  // folder (and no path) can be reached through the name.
  const std::string& name = request.values.at(0);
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
