#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace zaviro::devserver {

class Database;

// Counts failed guesses per key (a sign-in e-mail, a client address, ...).
// The first failures cost nothing; after them each further check of the key
// waits a delay that doubles with every failure (or, without a delay, none
// is allowed until the oldest failure is forgotten). Failures are forgotten
// after the window.
//
// A check is reserved with begin() and ended with finish(): checks under way
// count as failures until they end, so a burst of concurrent guesses runs no
// more checks than the limit allows. A reservation whose finish() never came
// (its process died) stops counting after kReservationSeconds.
//
// In memory by default; storeIn() keeps the counts in the database instead
// (table GuessKey, one row per key, changed under its row lock), so that
// every server process on the database shares one count and a restart keeps
// it. Without the database to be had a check is refused, never let through.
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

  // Counts from now on in `db` under `name` (one name per limiter).
  void storeIn(Database& db, std::string name) {
    db_ = &db;
    name_ = std::move(name);
  }

  // False when the key must wait; every true is followed by one finish().
  bool begin(const std::string& key, std::int64_t nowSeconds);
  // Succeeded forgets the key's failures.
  void finish(const std::string& key, std::int64_t nowSeconds, Outcome outcome);

  // For counts that are not checks (mails sent): no reservation.
  bool blocked(const std::string& key, std::int64_t nowSeconds);
  void failed(const std::string& key, std::int64_t nowSeconds);
  void clear(const std::string& key);

  static constexpr std::int64_t kReservationSeconds = 120;

 private:
  struct Entry {
    std::deque<std::int64_t> failures;
    std::deque<std::int64_t> reservations;  // when each check under way began
  };
  // Runs `change` on the key's entry and keeps what it leaves; its result
  // (false when the store could not be had).
  template <typename Change>
  bool withEntry(const std::string& key, std::int64_t nowSeconds, Change change);
  void purge(Entry& entry, std::int64_t nowSeconds) const;
  bool mustWait(Entry& entry, std::int64_t nowSeconds) const;
  void record(Entry& entry, std::int64_t nowSeconds);
  void forgetIdle(std::int64_t nowSeconds);

  Rules rules_;
  Database* db_ = nullptr;
  std::string name_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::size_t calls_ = 0;
};

}  // namespace zaviro::devserver
