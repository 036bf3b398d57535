/*
 * Carries out file operations on real paths and reports failure by return value, using the
 * error_code forms of the filesystem calls so that these do not throw. Both writeFile() and copy()
 * go through AtomicFile::replace(), which gives them its all-or-nothing result.
 */
#include "platform/posix/PosixFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/posix/AtomicFile.h"

namespace zaviro::platform {

namespace fs = std::filesystem;

PosixFiles::PosixFiles(fs::path dataFolder, fs::path assetsFolder)
    : dataFolder_(std::move(dataFolder)), assetsFolder_(std::move(assetsFolder)) {
  std::error_code ec;
  fs::create_directories(dataFolder_, ec);  // a failure shows up on the first write
}

bool PosixFiles::exists(const fs::path& path) const {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::optional<std::chrono::system_clock::time_point> PosixFiles::lastWriteTimeUtc(
    const fs::path& path) const {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  auto written = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  // The file clock may have another epoch and tick than the system clock, so the time is converted
  // first and then cast to the system clock's duration.
  return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      std::chrono::file_clock::to_sys(written));
}

bool PosixFiles::copy(const fs::path& from, const fs::path& to, std::string& error) {
  // Opened before the replacement starts, so a missing source creates no temporary file.
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = "cannot open " + from.string() + ": " + std::strerror(errno);
    return false;
  }
  // The content passes through in pieces of up to 64 KiB, whatever the file's size. A read error
  // makes the producer return false, and the old target stays.
  bool ok = AtomicFile::replace(
      to,
      [&](const AtomicFile::Sink& sink, std::string& err) {
        char buffer[64 * 1024];
        for (;;) {
          ssize_t n = ::read(in, buffer, sizeof buffer);
          if (n < 0) {
            if (errno == EINTR) continue;
            err = "cannot read " + from.string() + ": " + std::strerror(errno);
            return false;
          }
          if (n == 0) return true;
          // The sink has already put its message in the same error string.
          if (!sink(std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
        }
      },
      error);
  ::close(in);
  return ok;
}

std::optional<std::string> PosixFiles::readFile(const fs::path& path) const {
  std::error_code ec;
  // Checked before opening, because opening a FIFO for reading would wait for a writer.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // An empty file gives an empty string, which differs from nullopt for one that could not be
  // read.
  return content;
}

bool PosixFiles::writeFile(const fs::path& path, const std::string& bytes, std::string& error) {
  return AtomicFile::replace(path, std::string_view(bytes), error);
}

bool PosixFiles::remove(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  // Removing something absent is no error, so it counts as success. symlink_status() looks at the
  // link itself: a dangling link left behind still counts as present.
  return !ec && !fs::exists(fs::symlink_status(path, ec));
}

}  // namespace zaviro::platform
