/*
 * Appends time-stamped lines to a file and moves it aside when the next line would take it past
 * maxBytes_. write() builds the line first and takes the mutex only for the size check, a possible
 * rotate() and the writing. While fd_ is -1, lines are dropped.
 */
#include "platform/posix/RotatingFileLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <system_error>

namespace zaviro::platform {

RotatingFileLog::RotatingFileLog(std::filesystem::path file, std::uintmax_t maxBytes, int keep)
    : file_(std::move(file)), maxBytes_(maxBytes), keep_(keep < 1 ? 1 : keep) {
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  ::chmod(file_.parent_path().c_str(), 0700);
  open();
}

RotatingFileLog::~RotatingFileLog() {
  if (fd_ >= 0) ::close(fd_);
}

void RotatingFileLog::open() {
  fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  struct stat st {};
  // What an earlier run wrote counts towards the limit.
  size_ = fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

void RotatingFileLog::rotate() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  auto numbered = [&](int n) {
    return std::filesystem::path(file_.string() + "." + std::to_string(n));
  };
  std::error_code ec;
  std::filesystem::remove(numbered(keep_), ec);
  // Goes from the highest number down so that no copy is overwritten: with keep_ 3, .3 is deleted,
  // .2 becomes .3, .1 becomes .2, and the live file becomes .1. Missing copies are skipped.
  for (int n = keep_ - 1; n >= 1; --n) std::filesystem::rename(numbered(n), numbered(n + 1), ec);
  std::filesystem::rename(file_, numbered(1), ec);
  open();
}

void RotatingFileLog::write(bool warning, std::string_view text) {
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &tm);
  std::string line = stamp;
  if (warning) line += "warning: ";
  // One event, one line: a line break inside the text cannot forge another.
  for (char c : text) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
  line.push_back('\n');

  std::lock_guard lock(mutex_);
  // With a limit of 100, 90 bytes plus a line of 20 rotates. An empty file takes even an overlong
  // line, since rotating would not help.
  if (fd_ >= 0 && size_ > 0 && size_ + line.size() > maxBytes_) rotate();
  if (fd_ < 0) return;
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, left);
    if (n <= 0) return;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  size_ += line.size();
}

}  // namespace zaviro::platform
