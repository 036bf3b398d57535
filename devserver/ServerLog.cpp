#include "ServerLog.h"

#include <cstdio>

namespace zaviro::devserver {

ServerLog::ServerLog()
    : sink_([](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
      }) {}

ServerLog::ServerLog(Sink sink) : sink_(std::move(sink)) {}

void ServerLog::line(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (held_) {
    waiting_.emplace_back(text);
    return;
  }
  sink_(text);
}

void ServerLog::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void ServerLog::release(std::string_view first) {
  std::lock_guard lock(mutex_);
  held_ = false;
  if (!first.empty()) sink_(first);
  for (const auto& w : waiting_) sink_(w);
  waiting_.clear();
}

void ServerLog::request(std::string_view text) {
  if (!requestLines_) return;
  line(text);
}

}  // namespace zaviro::devserver
