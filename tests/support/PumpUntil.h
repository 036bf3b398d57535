#pragma once

#include <chrono>
#include <functional>

#include "platform/curl/CurlHttpClient.h"

namespace zaviro::testsupport {

// Moves the client's transfers on until `done` holds or `limit` of real time
// has passed; true when `done` held. For a test that must wait for a real
// transfer: it waits on the condition, never for a fixed time.
inline bool pumpUntil(platform::CurlHttpClient& http, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  http.poll();
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    http.pump(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace zaviro::testsupport
