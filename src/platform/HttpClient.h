#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zaviro::platform {

enum class HttpMethod { Get, Post };

struct HttpRequestSpec {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  std::string body;  // UTF-8, sent with a fixed length
  std::vector<std::pair<std::string, std::string>> headers;
};

// One request in flight. Destroying the handle cancels an unfinished request.
class HttpRequest {
 public:
  virtual ~HttpRequest() = default;
  virtual bool isDone() const = 0;
  // 0 to 1; 1 once done.
  virtual double progress() const = 0;
  // The answer body so far (complete once done).
  virtual std::string text() const = 0;
  // Empty unless the request failed: a transport error, or an HTTP error
  // status ("HTTP 500").
  virtual std::string error() const = 0;
  virtual long statusCode() const = 0;
  // The value of an answer header (name in any letter case), "" when the
  // answer has none. After redirects, the last answer's.
  virtual std::string header(std::string_view /*name*/) const { return {}; }
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual std::unique_ptr<HttpRequest> send(const HttpRequestSpec& spec) = 0;
  // Moves transfers on without blocking; called once per frame.
  virtual void poll() = 0;
  // Blocks in real time until every request in flight has finished, or has
  // been waited on for `budget` in total since it was sent. Virtual-time
  // drivers call it before moving the clock on, so a loopback answer arrives at
  // the virtual instant it was asked for and a request never answered still
  // runs into its time-out.
  virtual void settle(std::chrono::milliseconds budget) = 0;
  virtual std::size_t inFlight() const = 0;
  // Told of every request as it is sent (the headless driver reports them).
  void setSendObserver(std::function<void(const HttpRequestSpec&)> observer) {
    sendObserver_ = std::move(observer);
  }

 protected:
  void notifySent(const HttpRequestSpec& spec) {
    if (sendObserver_) sendObserver_(spec);
  }

 private:
  std::function<void(const HttpRequestSpec&)> sendObserver_;
};

}  // namespace zaviro::platform
