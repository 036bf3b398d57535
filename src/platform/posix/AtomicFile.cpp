/*
 * Builds the new content in a temporary file and swaps it in with a rename. The producer pushes
 * its bytes through a sink that writes to the descriptor; then come flush, close and rename, each
 * only reported as the error if all before it went well. The overload for ready bytes is a
 * producer with a single sink call.
 */
#include "platform/posix/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace zaviro::platform {

namespace {

// Reads errno, so it must be called before another system call can change it.
std::string systemError(std::string_view what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// write() may take only part: if 4 of 10 bytes are taken, the next round sends the other 6.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void syncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool AtomicFile::replace(const std::filesystem::path& target, const Producer& produce,
                         std::string& error) {
  const std::filesystem::path folder = target.parent_path();
  // The same folder means the same filesystem, without which rename() fails.
  std::string pattern = (folder / (target.filename().string() + ".tmpXXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp creates the file with mode 0600 and O_EXCL, so it is never wider.
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = systemError("cannot create a temporary file for", target);
    return false;
  }
  const std::filesystem::path temp(name.data());
  ::fchmod(fd, S_IRUSR | S_IWUSR);

  bool writeFailed = false;
  Sink sink = [&](std::string_view bytes) {
    if (writeFailed) return false;
    if (!writeAll(fd, bytes)) {
      writeFailed = true;
      error = systemError("cannot write", temp);
      return false;
    }
    return true;
  };
  // writeFailed is checked too, in case the producer ignored a false from the sink.
  bool ok = produce(sink, error) && !writeFailed;
  // Flushed before the rename, or a crash could leave the target's name on incomplete content.
  if (ok && ::fsync(fd) != 0) {
    error = systemError("cannot flush", temp);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = systemError("cannot close", temp);
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    error = systemError("cannot replace", target);
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  syncFolder(folder);
  return true;
}

bool AtomicFile::replace(const std::filesystem::path& target, std::string_view bytes,
                         std::string& error) {
  return replace(
      target, [bytes](const Sink& sink, std::string&) { return sink(bytes); }, error);
}

}  // namespace zaviro::platform
