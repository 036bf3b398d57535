/*
 * Stores log entries in order and searches them by substring.
 */
#include "platform/Log.h"

namespace zaviro::platform {

void MemoryLog::write(bool warning, std::string_view text) {
  entries_.push_back(Entry{warning, std::string(text)});
  // Runs after storing, so the observer already finds the entry in entries().
  if (observer_) observer_(entries_.back());
}

bool MemoryLog::contains(std::string_view needle) const {
  for (const auto& e : entries_) {
    if (e.text.find(needle) != std::string::npos) return true;
  }
  return false;
}

}  // namespace zaviro::platform
