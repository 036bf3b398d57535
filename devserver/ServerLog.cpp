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

std::string ServerLog::printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void ServerLog::line(std::string_view raw) {
  // Paths and values from requests reach lines decoded: a line break or an
  // escape sequence in them would forge lines or drive the terminal.
  const std::string text = printable(raw);
  std::lock_guard lock(mutex_);
  if (held_) {
    waiting_.push_back(text);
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
