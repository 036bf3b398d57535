#include "GuessLimiter.h"

namespace zaviro::devserver {

void GuessLimiter::purge(std::deque<std::int64_t>& times, std::int64_t nowSeconds) const {
  while (!times.empty() && times.front() + windowSeconds_ <= nowSeconds) times.pop_front();
}

bool GuessLimiter::blocked(const std::string& key, std::int64_t nowSeconds) {
  std::lock_guard lock(mutex_);
  auto it = failures_.find(key);
  if (it == failures_.end()) return false;
  purge(it->second, nowSeconds);
  if (it->second.empty()) {
    failures_.erase(it);
    return false;
  }
  return static_cast<int>(it->second.size()) >= maxFailures_;
}

void GuessLimiter::failed(const std::string& key, std::int64_t nowSeconds) {
  std::lock_guard lock(mutex_);
  auto& times = failures_[key];
  purge(times, nowSeconds);
  times.push_back(nowSeconds);
}

void GuessLimiter::clear(const std::string& key) {
  std::lock_guard lock(mutex_);
  failures_.erase(key);
}

}  // namespace zaviro::devserver
