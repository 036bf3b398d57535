/*
 * Chooses between the installed folders and the build's as a pair, never one from each.
 */
#include "platform/posix/ProgramFolders.h"

#include <system_error>

namespace zaviro::platform {

ProgramFolders ProgramFolders::locate(const std::filesystem::path& buildAssets,
                                      const std::filesystem::path& buildUi,
                                      std::filesystem::path executable) {
  std::error_code ec;
  if (executable.empty()) executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !executable.empty()) {
    // /usr/bin/zaviro leads to /usr/share/zaviro: one parent_path() drops the program's name, the
    // other its bin folder.
    const auto share = executable.parent_path().parent_path() / "share" / "zaviro";
    // The settings file is the one asset every installation has.
    if (std::filesystem::is_regular_file(share / "assets" / "settings.json", ec) &&
        std::filesystem::is_directory(share / "ui", ec))
      return {share / "assets", share / "ui", true};
  }
  // Also reached when /proc/self/exe could not be read.
  return {buildAssets, buildUi, false};
}

}  // namespace zaviro::platform
