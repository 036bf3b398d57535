#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/HttpClient.h"

namespace zaviro::core {

// A request of the form pattern: built first, then sent and watched by
// WebRequests::WaitForRequest, after which the screen's own task reads the
// outcome from here. Shared by the two tasks; the transfer is cancelled when
// the last of them lets it go.
class FormRequest {
 public:
  explicit FormRequest(platform::HttpRequestSpec spec) : spec_(std::move(spec)) {}

  const platform::HttpRequestSpec& spec() const { return spec_; }
  // Sends the request; a request already sent is left alone.
  void send(platform::HttpClient& http);
  bool isSent() const { return request_ != nullptr || !givenUp_.empty(); }
  // False until the request has been sent and has ended (or was given up).
  bool isDone() const { return !givenUp_.empty() || (request_ != nullptr && request_->isDone()); }
  double progress() const { return request_ != nullptr ? request_->progress() : 0.0; }
  std::string text() const { return request_ != nullptr ? request_->text() : std::string(); }
  std::string error() const {
    if (!givenUp_.empty()) return givenUp_;
    return request_ != nullptr ? request_->error() : std::string();
  }
  long statusCode() const { return request_ != nullptr ? request_->statusCode() : 0; }
  std::string header(std::string_view name) const {
    return request_ != nullptr ? request_->header(name) : std::string();
  }
  // Ends a request that has waited too long: the transfer is cancelled and
  // the request counts as failed with `reason`.
  void giveUp(std::string reason);

 private:
  platform::HttpRequestSpec spec_;
  std::unique_ptr<platform::HttpRequest> request_;
  std::string givenUp_;
};

}  // namespace zaviro::core
