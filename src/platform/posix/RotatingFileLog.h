#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Log.h"

namespace zaviro::platform {

// The program's log file in the user's state folder: one line per event,
// stamped with UTC time. When the file passes `maxBytes` it becomes
// <name>.1 (older ones move up to <name>.<keep>, the oldest goes), so the
// log never grows without bound. Readable by its user only: lines name
// e-mail addresses.
class RotatingFileLog final : public Log {
 public:
  RotatingFileLog(std::filesystem::path file, std::uintmax_t maxBytes = 1024 * 1024, int keep = 3);
  ~RotatingFileLog() override;
  RotatingFileLog(const RotatingFileLog&) = delete;
  RotatingFileLog& operator=(const RotatingFileLog&) = delete;

  void write(bool warning, std::string_view text) override;
  // False when the file could not be opened (the log then writes nothing).
  bool isOpen() const { return fd_ >= 0; }
  const std::filesystem::path& file() const { return file_; }

 private:
  void open();
  void rotate();

  std::filesystem::path file_;
  std::uintmax_t maxBytes_;
  int keep_;
  std::mutex mutex_;
  int fd_ = -1;
  std::uintmax_t size_ = 0;
};

}  // namespace zaviro::platform
