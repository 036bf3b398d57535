#pragma once

#include <cstdio>
#include <mutex>
#include <string_view>

#include "platform/Log.h"

namespace zaviro::app {

// The program's log: one line per event on standard error, warnings marked.
class ConsoleLog final : public platform::Log {
 public:
  void write(bool warning, std::string_view text) override {
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "%s%.*s\n", warning ? "warning: " : "", static_cast<int>(text.size()),
                 text.data());
    std::fflush(stderr);
  }

 private:
  std::mutex mutex_;
};

}  // namespace zaviro::app
