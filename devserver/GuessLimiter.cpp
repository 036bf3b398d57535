#include "GuessLimiter.h"

#include <algorithm>
#include <vector>

namespace zaviro::devserver {

namespace {
// Beyond this many failures the delay is at its longest anyway.
constexpr std::size_t kKeptFailures = 64;
constexpr std::size_t kEntriesBeforeCleanUp = 4096;
}  // namespace

void GuessLimiter::purge(Entry& entry, std::int64_t nowSeconds) const {
  auto& times = entry.failures;
  while (!times.empty() && times.front() + rules_.windowSeconds <= nowSeconds) times.pop_front();
}

bool GuessLimiter::mustWait(Entry& entry, std::int64_t nowSeconds) const {
  purge(entry, nowSeconds);
  const auto used = static_cast<std::int64_t>(entry.failures.size()) + entry.underWay;
  if (used < rules_.freeFailures) return false;
  if (rules_.firstDelaySeconds <= 0) return true;
  // Past the free failures one check at a time, each after its delay.
  if (entry.underWay > 0 || entry.failures.empty()) return true;
  const auto extra = std::min<std::int64_t>(
      static_cast<std::int64_t>(entry.failures.size()) - rules_.freeFailures, 40);
  std::int64_t delay = rules_.firstDelaySeconds;
  for (std::int64_t i = 0; i < extra && delay < rules_.maxDelaySeconds; ++i) delay *= 2;
  delay = std::min(delay, std::max(rules_.maxDelaySeconds, rules_.firstDelaySeconds));
  return nowSeconds < entry.failures.back() + delay;
}

void GuessLimiter::record(Entry& entry, std::int64_t nowSeconds) {
  entry.failures.push_back(nowSeconds);
  while (entry.failures.size() > std::max<std::size_t>(kKeptFailures, rules_.freeFailures + 1))
    entry.failures.pop_front();
}

void GuessLimiter::forgetIdle(std::int64_t nowSeconds) {
  // Keys are chosen by callers (any e-mail, any address): entries with
  // nothing left to remember go, so the table cannot grow without end.
  if (++calls_ % 1024 != 0 || entries_.size() < kEntriesBeforeCleanUp) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    purge(it->second, nowSeconds);
    if (it->second.failures.empty() && it->second.underWay == 0)
      it = entries_.erase(it);
    else
      ++it;
  }
}

bool GuessLimiter::begin(const std::string& key, std::int64_t nowSeconds) {
  std::lock_guard lock(mutex_);
  forgetIdle(nowSeconds);
  Entry& entry = entries_[key];
  if (mustWait(entry, nowSeconds)) return false;
  ++entry.underWay;
  return true;
}

void GuessLimiter::finish(const std::string& key, std::int64_t nowSeconds, Outcome outcome) {
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[key];
  if (entry.underWay > 0) --entry.underWay;
  if (outcome == Outcome::Failed) record(entry, nowSeconds);
  if (outcome == Outcome::Succeeded) entry.failures.clear();
}

bool GuessLimiter::blocked(const std::string& key, std::int64_t nowSeconds) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  return mustWait(it->second, nowSeconds);
}

void GuessLimiter::failed(const std::string& key, std::int64_t nowSeconds) {
  std::lock_guard lock(mutex_);
  forgetIdle(nowSeconds);
  Entry& entry = entries_[key];
  purge(entry, nowSeconds);
  record(entry, nowSeconds);
}

void GuessLimiter::clear(const std::string& key) {
  std::lock_guard lock(mutex_);
  entries_.erase(key);
}

}  // namespace zaviro::devserver
