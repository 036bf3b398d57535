/*
 * Takes a non-blocking flock and keeps the descriptor open to hold it; the lock counts, not the
 * file's existence.
 */
#include "platform/posix/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace zaviro::platform {

DataFolderLock::DataFolderLock(const std::filesystem::path& dataFolder) {
  const auto file = dataFolder / FileName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Other failures leave both held() and heldElsewhere() false.
    heldElsewhere_ = errno == EWOULDBLOCK;
    ::close(fd);
    return;
  }
  fd_ = fd;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zaviro::platform
