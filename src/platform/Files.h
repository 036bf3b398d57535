#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace zaviro::platform {

// The application's folders and the file operations the logic needs.
class Files {
 public:
  virtual ~Files() = default;

  // Persistent, writable data folder of the application.
  virtual std::filesystem::path dataFolder() const = 0;
  // Read-only packaged assets folder.
  virtual std::filesystem::path assetsFolder() const = 0;

  virtual bool exists(const std::filesystem::path& path) const = 0;
  // Last-write time in UTC; nullopt when the file cannot be examined.
  virtual std::optional<std::chrono::system_clock::time_point> lastWriteTimeUtc(
      const std::filesystem::path& path) const = 0;
  // Copies over `to`; false (with `error` set) on failure.
  virtual bool copy(const std::filesystem::path& from, const std::filesystem::path& to,
                    std::string& error) = 0;
  virtual std::optional<std::string> readFile(const std::filesystem::path& path) const = 0;
  // Writes the whole file at once: readers see the old or the new content.
  virtual bool writeFile(const std::filesystem::path& path, const std::string& bytes,
                         std::string& error) = 0;
  virtual bool remove(const std::filesystem::path& path) = 0;

  // Packaged resources by name: text "help" is assets/help.txt, audio "01" is
  // assets/01.wav.
  std::optional<std::string> readTextResource(const std::string& name) const {
    return readFile(assetsFolder() / (name + ".txt"));
  }
  std::filesystem::path audioResource(const std::string& name) const {
    return assetsFolder() / (name + ".wav");
  }
};

}  // namespace zaviro::platform
