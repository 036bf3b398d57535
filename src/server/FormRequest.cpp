/*
 * Sends spec_ once; while request_ is set, further calls do nothing.
 */
#include "server/FormRequest.h"

namespace zaviro::server {

void FormRequest::send(platform::HttpClient& http) {
  if (request_ == nullptr) request_ = http.send(spec_);
}

}  // namespace zaviro::server
