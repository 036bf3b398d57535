#pragma once

#include <filesystem>

namespace zaviro::platform {

// Where the program finds what it ships (the assets and the QML screens). An
// installed program finds them beside itself, in <prefix>/share/zaviro; a
// program run from its build tree uses the build's folders, whose paths the
// build compiled in.
struct ProgramFolders {
  std::filesystem::path assets;
  std::filesystem::path ui;
  bool installed = false;

  // `executable` is the running program's path (empty: /proc/self/exe).
  static ProgramFolders locate(const std::filesystem::path& buildAssets,
                               const std::filesystem::path& buildUi,
                               std::filesystem::path executable = {});
};

}  // namespace zaviro::platform
