#include "CommandLine.h"

#include <string_view>

namespace zaviro::app {

CommandLine CommandLine::parse(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--server" || arg.starts_with("--server=")) {
      std::string url;
      if (arg == "--server") {
        if (i + 1 >= argc) {
          line.error = "--server needs the server's address";
          return line;
        }
        url = argv[++i];
      } else {
        url = std::string(arg.substr(9));
      }
      if (!(url.starts_with("http://") || url.starts_with("https://")) ||
          url.find_first_of(" \t\r\n\"\\") != std::string::npos) {
        line.error = "--server takes an http:// or https:// address";
        return line;
      }
      if (!url.ends_with('/')) url.push_back('/');
      line.server = url;
    }
  }
  return line;
}

std::string CommandLine::usage() {
  return "usage: zaviro [--server URL] [--version] [--help]\n"
         "  --server URL   use the game server at URL from now on (kept in\n"
         "                 ~/.config/zaviro/settings.json)\n"
         "  --version      print the version and exit\n"
         "  --help         this text\n"
         "Settings: ~/.config/zaviro/settings.json; the game's data: ~/.local/share/zaviro;\n"
         "log: ~/.local/state/zaviro/zaviro.log\n";
}

}  // namespace zaviro::app
