#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/HttpClient.h"

namespace zaviro::platform {

// HTTP on libcurl's multi interface, driven from the frame loop: poll() moves
// every transfer on without blocking and is called once per frame (a frame
// start hook). A request's completion is recorded by poll() or settle(), so
// tasks see it on their next frame check, never from inside a curl callback.
// Single-threaded: every call comes from the UI thread.
class CurlHttpClient final : public HttpClient {
 public:
  struct Options {
    // Below the 45 one-second polls of a polled request, so a dead address
    // fails before the request gives up on it.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(15);
    // More connections per host than this queue; fewer stall parallel requests.
    long maxHostConnections = 6;
    // Answers beyond this size are refused rather than held in memory.
    std::size_t maxAnswerBytes = 64 * 1024 * 1024;
    // A certificate authority trusted beside the system's (a school's own
    // server); empty: the system's only. Certificates are always verified.
    std::string extraCertificateAuthorities;
  };

  CurlHttpClient();
  explicit CurlHttpClient(Options options);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  std::unique_ptr<HttpRequest> send(const HttpRequestSpec& spec) override;
  void poll() override;
  void settle(std::chrono::milliseconds budget) override;
  std::size_t inFlight() const override;

  // Waits up to `limit` of real time for network activity, then moves
  // transfers on. For callers that wait on a condition of their own with a
  // real-time bound (tests waiting for a transfer whose settle budget is
  // spent).
  void pump(std::chrono::milliseconds limit);
  // Answer bytes taken in since the client was made (diagnostics, tests).
  std::uint64_t answerBytesReceived() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace zaviro::platform
