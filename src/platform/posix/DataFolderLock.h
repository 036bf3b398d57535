#pragma once

#include <filesystem>

namespace zaviro::platform {

// One program per data folder: an exclusive lock on a file in it, held for
// the life of this object (and released by the system when the process
// ends, however it ends). A second program on the same folder finds it held
// and must neither synchronise nor write anything there.
class DataFolderLock {
 public:
  static constexpr const char* FileName = "zaviro.lock";

  explicit DataFolderLock(const std::filesystem::path& dataFolder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // False when another program holds the folder (or the lock file cannot be
  // made at all).
  bool held() const { return fd_ >= 0; }
  bool heldElsewhere() const { return heldElsewhere_; }

 private:
  int fd_ = -1;
  bool heldElsewhere_ = false;
};

}  // namespace zaviro::platform
