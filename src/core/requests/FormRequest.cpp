/*
 * Starts a transfer at most once; giving up stores a non-empty reason, which marks it done and
 * blocks sending.
 */
#include "core/requests/FormRequest.h"

namespace zaviro::core {

void FormRequest::send(platform::HttpClient& http) {
  if (request_ == nullptr && givenUp_.empty()) request_ = http.send(spec_);
}

void FormRequest::giveUp(std::string reason) {
  if (isDone()) return;
  request_.reset();
  givenUp_ = reason.empty() ? "the request was given up" : std::move(reason);
}

}  // namespace zaviro::core
