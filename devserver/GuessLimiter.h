#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zaviro::devserver {

// Counts failed guesses per key (a sign-in e-mail, a client address, ...).
// The first failures cost nothing; after them each further check of the key
// waits a delay that doubles with every failure (or, without a delay, none
// is allowed until the oldest failure is forgotten). Failures are forgotten
// after the window.
//
// A check is reserved with begin() and ended with finish(): checks under way
// count as failures until they end, so a burst of concurrent guesses runs no
// more checks than the limit allows.
class GuessLimiter {
 public:
  struct Rules {
    int freeFailures = 10;
    std::int64_t windowSeconds = 3600;
    std::int64_t firstDelaySeconds = 0;  // 0: a cap, no delay
    std::int64_t maxDelaySeconds = 0;
  };
  enum class Outcome { Failed, Succeeded, NotChecked };

  explicit GuessLimiter(Rules rules) : rules_(rules) {}
  GuessLimiter(int maxFailures, std::int64_t windowSeconds)
      : GuessLimiter(Rules{maxFailures, windowSeconds, 0, 0}) {}

  // False when the key must wait; every true is followed by one finish().
  bool begin(const std::string& key, std::int64_t nowSeconds);
  // Succeeded forgets the key's failures.
  void finish(const std::string& key, std::int64_t nowSeconds, Outcome outcome);

  // For counts that are not checks (mails sent): no reservation.
  bool blocked(const std::string& key, std::int64_t nowSeconds);
  void failed(const std::string& key, std::int64_t nowSeconds);
  void clear(const std::string& key);

 private:
  struct Entry {
    std::deque<std::int64_t> failures;
    int underWay = 0;
  };
  void purge(Entry& entry, std::int64_t nowSeconds) const;
  bool mustWait(Entry& entry, std::int64_t nowSeconds) const;
  void record(Entry& entry, std::int64_t nowSeconds);
  void forgetIdle(std::int64_t nowSeconds);

  Rules rules_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::size_t calls_ = 0;
};

}  // namespace zaviro::devserver
