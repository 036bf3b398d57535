#pragma once

#include <filesystem>

#include "platform/Files.h"

namespace zaviro::platform {

// Files over real folders. Whole-file writes and copies go to a temporary file
// beside the target and are renamed over it, so a reader (or a crash) sees the
// old content or the new, never a mixture. Files it creates are private to the
// user (mode 0600): the data folder holds account data.
class PosixFiles final : public Files {
 public:
  // Creates the data folder when it is missing.
  PosixFiles(std::filesystem::path dataFolder, std::filesystem::path assetsFolder);

  std::filesystem::path dataFolder() const override { return dataFolder_; }
  std::filesystem::path assetsFolder() const override { return assetsFolder_; }

  bool exists(const std::filesystem::path& path) const override;
  std::optional<std::chrono::system_clock::time_point> lastWriteTimeUtc(
      const std::filesystem::path& path) const override;
  bool copy(const std::filesystem::path& from, const std::filesystem::path& to,
            std::string& error) override;
  std::optional<std::string> readFile(const std::filesystem::path& path) const override;
  bool writeFile(const std::filesystem::path& path, const std::string& bytes,
                 std::string& error) override;
  // True when nothing is left at `path` afterwards.
  bool remove(const std::filesystem::path& path) override;

 private:
  std::filesystem::path dataFolder_;
  std::filesystem::path assetsFolder_;
};

}  // namespace zaviro::platform
