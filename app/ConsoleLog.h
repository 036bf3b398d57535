#pragma once

#include <cstdio>
#include <mutex>
#include <string_view>

#include "platform/Log.h"

namespace zaviro::app {

// The program's log: one line per event on standard error, warnings marked,
// and the same line in the log file of the user's state folder when there is
// one.
class ConsoleLog final : public platform::Log {
 public:
  void alsoTo(platform::Log* file) {
    std::lock_guard lock(mutex_);
    file_ = file;
  }

  void write(bool warning, std::string_view text) override {
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "%s%.*s\n", warning ? "warning: " : "", static_cast<int>(text.size()),
                 text.data());
    std::fflush(stderr);
    if (file_ != nullptr) file_->write(warning, text);
  }

 private:
  std::mutex mutex_;
  platform::Log* file_ = nullptr;
};

}  // namespace zaviro::app
