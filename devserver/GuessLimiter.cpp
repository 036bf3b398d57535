/*
 * Decides whether a key may be checked from two lists of times kept for it, failures and checks
 * under way, both oldest first. The begin, finish, blocked and failed calls each hand a small
 * change to withEntry, which fetches the key's entry from entries_ or from its GuessKey row, runs
 * the change and stores what it leaves. Fetch, decision and store happen under mutex_ or inside
 * one transaction, so mustWait, purge and record take no lock themselves.
 */
#include "GuessLimiter.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "Transaction.h"

namespace zaviro::devserver {

namespace {
// Beyond this many failures the delay is at its longest anyway.
constexpr std::size_t kKeptFailures = 64;
constexpr std::size_t kEntriesBeforeCleanUp = 4096;

// Reads back what writeTimes wrote; empty text, as in a new row, gives an empty list.
std::deque<std::int64_t> readTimes(const std::string& text) {
  std::deque<std::int64_t> times;
  std::istringstream in(text);
  std::int64_t t = 0;
  while (in >> t) times.push_back(t);
  return times;
}

std::string writeTimes(const std::deque<std::int64_t>& times) {
  std::string text;
  for (std::int64_t t : times) {
    if (!text.empty()) text += ' ';
    text += std::to_string(t);
  }
  return text;
}

}  // namespace

// Stops at the first time still in force, which is enough because the oldest stands first. With a
// window of 3600, a failure at 1000 is dropped from 4600 on.
void GuessLimiter::purge(Entry& entry, std::int64_t nowSeconds) const {
  auto& times = entry.failures;
  while (!times.empty() && times.front() + rules_.windowSeconds <= nowSeconds) times.pop_front();
  auto& held = entry.reservations;
  while (!held.empty() && held.front() + kReservationSeconds <= nowSeconds) held.pop_front();
}

template <typename Change>
bool GuessLimiter::withEntry(const std::string& key, std::int64_t nowSeconds, Change change) {
  if (db_ == nullptr) {
    std::lock_guard lock(mutex_);
    // Comes before the lookup: the change gets a reference to the entry, and this clean-up erases
    // entries.
    forgetIdle(nowSeconds);
    return change(entries_[key]);
  }
  Transaction tx(*db_);
  // The upsert takes the key's row lock: concurrent checks of one key, in
  // any process, take turns from here to the commit.
  tx.exec(
      "INSERT INTO GuessKey(Limiter, Key, Failures, Reservations, UpdatedAt) VALUES (?, ?, '', "
      "'', ?) ON CONFLICT(Limiter, Key) DO UPDATE SET UpdatedAt = excluded.UpdatedAt",
      name_, key, nowSeconds);
  Entry entry;
  {
    Statement& s = tx.query(
        "SELECT Failures, Reservations FROM GuessKey WHERE Limiter = ? AND Key = ?", name_, key);
    if (s.next()) {
      entry.failures = readTimes(s.text(0));
      entry.reservations = readTimes(s.text(1));
    }
  }
  const bool result = change(entry);
  tx.exec("UPDATE GuessKey SET Failures = ?, Reservations = ? WHERE Limiter = ? AND Key = ?",
          writeTimes(entry.failures), writeTimes(entry.reservations), name_, key);
  // A row untouched for longer than both the window and the reservation time holds nothing that
  // still counts.
  if (++calls_ % 1024 == 0)
    tx.exec("DELETE FROM GuessKey WHERE Limiter = ? AND UpdatedAt < ?", name_,
            nowSeconds - std::max(rules_.windowSeconds, kReservationSeconds));
  // A failed commit turns a granted begin() into a refusal, since its reservation was not kept.
  return tx.commit() && result;
}

bool GuessLimiter::mustWait(Entry& entry, std::int64_t nowSeconds) const {
  purge(entry, nowSeconds);
  const auto underWay = static_cast<std::int64_t>(entry.reservations.size());
  const auto used = static_cast<std::int64_t>(entry.failures.size()) + underWay;
  if (used < rules_.freeFailures) return false;
  if (rules_.firstDelaySeconds <= 0) return true;
  // Past the free failures one check at a time, each after its delay.
  if (underWay > 0 || entry.failures.empty()) return true;
  // With 3 free failures, a first delay of 5 and a longest of 60, five failures give extra = 2 and
  // a delay of 20 seconds, counted from the last failure.
  const auto extra = std::min<std::int64_t>(
      static_cast<std::int64_t>(entry.failures.size()) - rules_.freeFailures, 40);
  std::int64_t delay = rules_.firstDelaySeconds;
  for (std::int64_t i = 0; i < extra && delay < rules_.maxDelaySeconds; ++i) delay *= 2;
  // A maxDelaySeconds below the first delay does not shorten the first delay.
  delay = std::min(delay, std::max(rules_.maxDelaySeconds, rules_.firstDelaySeconds));
  return nowSeconds < entry.failures.back() + delay;
}

void GuessLimiter::record(Entry& entry, std::int64_t nowSeconds) {
  entry.failures.push_back(nowSeconds);
  // The bound stays above freeFailures, or dropping old times would keep the count from ever
  // passing the free ones.
  while (entry.failures.size() > std::max<std::size_t>(kKeptFailures, rules_.freeFailures + 1))
    entry.failures.pop_front();
}

void GuessLimiter::forgetIdle(std::int64_t nowSeconds) {
  // Keys are chosen by callers (any e-mail, any address): entries with
  // nothing left to remember go, so the table cannot grow without end.
  if (++calls_ % 1024 != 0 || entries_.size() < kEntriesBeforeCleanUp) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    purge(it->second, nowSeconds);
    if (it->second.failures.empty() && it->second.reservations.empty())
      it = entries_.erase(it);
    else
      ++it;
  }
}

bool GuessLimiter::begin(const std::string& key, std::int64_t nowSeconds) {
  // Deciding and reserving in one change keeps two callers from both taking the last free place.
  return withEntry(key, nowSeconds, [&](Entry& entry) {
    if (mustWait(entry, nowSeconds)) return false;
    entry.reservations.push_back(nowSeconds);
    return true;
  });
}

void GuessLimiter::finish(const std::string& key, std::int64_t nowSeconds, Outcome outcome) {
  withEntry(key, nowSeconds, [&](Entry& entry) {
    // Drops the oldest reservation, not necessarily this caller's, as they carry no owner. The
    // list may be empty when the reservation has expired.
    if (!entry.reservations.empty()) entry.reservations.pop_front();
    if (outcome == Outcome::Failed) record(entry, nowSeconds);
    if (outcome == Outcome::Succeeded) entry.failures.clear();
    return true;
  });
}

bool GuessLimiter::blocked(const std::string& key, std::int64_t nowSeconds) {
  // Refused unless the store says otherwise: a count that cannot be read
  // lets nothing through.
  bool wait = true;
  const bool read = withEntry(key, nowSeconds, [&](Entry& entry) {
    wait = mustWait(entry, nowSeconds);
    return true;
  });
  return !read || wait;
}

void GuessLimiter::failed(const std::string& key, std::int64_t nowSeconds) {
  withEntry(key, nowSeconds, [&](Entry& entry) {
    purge(entry, nowSeconds);
    record(entry, nowSeconds);
    return true;
  });
}

void GuessLimiter::clear(const std::string& key) {
  if (db_ == nullptr) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
    return;
  }
  Transaction tx(*db_);
  // Removes the reservations along with the failures, unlike a Succeeded finish().
  tx.exec("DELETE FROM GuessKey WHERE Limiter = ? AND Key = ?", name_, key);
  tx.commit();
}

}  // namespace zaviro::devserver
