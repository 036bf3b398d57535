#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zaviro::devserver {

// Counts failed guesses per key (a sign-in e-mail, an address guessing
// codes, ...) over a sliding window. Once a key has used up its failures it
// is refused without a check until the oldest failure leaves the window.
class GuessLimiter {
 public:
  GuessLimiter(int maxFailures, std::int64_t windowSeconds)
      : maxFailures_(maxFailures), windowSeconds_(windowSeconds) {}

  bool blocked(const std::string& key, std::int64_t nowSeconds);
  void failed(const std::string& key, std::int64_t nowSeconds);
  void clear(const std::string& key);

 private:
  void purge(std::deque<std::int64_t>& times, std::int64_t nowSeconds) const;

  int maxFailures_;
  std::int64_t windowSeconds_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<std::int64_t>> failures_;
};

}  // namespace zaviro::devserver
