#pragma once

#include <optional>
#include <string>

namespace zaviro::app {

// The program's own options. Qt's options (-platform, ...) pass through.
struct CommandLine {
  bool help = false;
  bool version = false;
  // Points this user's installation at another server (kept in the user's
  // settings file, so later starts from the menu use it too).
  std::optional<std::string> server;
  std::string error;  // set when the command line cannot be used

  static CommandLine parse(int argc, char** argv);
  static std::string usage();
};

}  // namespace zaviro::app
