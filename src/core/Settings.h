#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
  // Sets string values in the user's settings file, keeping its other keys;
  // the file is replaced whole. A file that exists but is not a JSON object
  // is left alone (false, with `error`): it may be the user's own edit.
  static bool store(const std::filesystem::path& file,
                    const std::vector<std::pair<std::string, std::string>>& values,
                    std::string& error);
};

}  // namespace zaviro::core
