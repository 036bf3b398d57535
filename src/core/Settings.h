#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/GlobalData.h"
#include "platform/Log.h"

namespace zaviro::core {

// Deployment settings and settings with shipped defaults: the packaged
// settings file first, then the user's own file, whose keys win. Keys are the
// GlobalData member names.
class Settings {
 public:
  // Applies one settings file; false (and a log line) when it exists but cannot
  // be read. A missing file changes nothing.
  static bool apply(GlobalData& global, const std::filesystem::path& file, platform::Log& log);
  // The shipped defaults, then the user's file.
  static void load(GlobalData& global, const std::filesystem::path& assetsFolder,
                   const std::optional<std::filesystem::path>& userFile, platform::Log& log);
  // Any other setting the program reads (for example where to save screenshots).
  static std::optional<std::string> extra(const std::filesystem::path& file,
                                          const std::string& key);
};

}  // namespace zaviro::core
