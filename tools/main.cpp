// zaviro-headless: the client logic without a display, driven by JSON lines
// on stdin and reporting JSON lines on stdout (see tools/README.md).

#include <cstdlib>
#include <iostream>
#include <string>

#include "HeadlessDriver.h"
#include "platform/posix/DataFolderLock.h"
#include "platform/posix/ProgramFolders.h"

namespace {

// Writes to stderr, so stdout carries JSON lines only, and returns the exit code for a bad command
// line, so that callers can return it directly.
int usage() {
  std::cerr << "usage: zaviro-headless [--assets DIR] [--ui DIR] [--data DIR] [--server URL]\n"
               "                       [--offline] [--io-wait SECONDS]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zaviro::tools::HeadlessOptions options;
  const auto folders =
      zaviro::platform::ProgramFolders::locate(ZAVIRO_BUILD_ASSETS_DIR, ZAVIRO_SOURCE_UI_DIR);
  // These are defaults; the options below overwrite them.
  options.assets = folders.assets;
  options.ui = folders.ui;
  bool haveData = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Steps i onto the option's value, so the loop goes on after it. An option that comes last has
    // no value and gives null.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--assets") {
      const char* v = value();
      if (!v) return usage();
      options.assets = v;
    } else if (arg == "--ui") {
      const char* v = value();
      if (!v) return usage();
      options.ui = v;
    } else if (arg == "--data") {
      const char* v = value();
      if (!v) return usage();
      options.data = v;
      haveData = true;
    } else if (arg == "--server") {
      const char* v = value();
      if (!v) return usage();
      options.server = v;
    } else if (arg == "--offline") {
      options.offline = true;
    } else if (arg == "--io-wait") {
      const char* v = value();
      if (!v) return usage();
      char* end = nullptr;
      const double seconds = std::strtod(v, &end);
      // Rejects text with no number, trailing characters as in "5s", and negative values.
      if (end == v || *end != '\0' || seconds < 0) return usage();
      // Fractions of a millisecond are cut off: 0.25 seconds becomes 250.
      options.ioWait = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    } else {
      return usage();
    }
  }
  if (!haveData) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zaviro-headless-XXXXXX").string();
    // mkdtemp creates the folder and replaces the X's in the buffer itself, so afterwards pattern
    // holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) {
      std::cerr << "zaviro-headless: cannot make a data folder\n";
      return 1;
    }
    options.data = pattern;
  }
  std::error_code ec;
  std::filesystem::create_directories(options.data, ec);
  // A second program on the same folder would synchronise over the first
  // one's exam in progress: it stops before anything starts.
  zaviro::platform::DataFolderLock lock(options.data);
  if (!lock.held()) {
    // No driver exists yet, so this line is written by hand in the shape emitEvent() gives its
    // events.
    std::cout << R"({"t":0,"event":"error","message":)"
              << (lock.heldElsewhere() ? R"("the data folder is in use by another program"})"
                                       : R"("the data folder cannot be locked"})")
              << '\n'
              << std::flush;
    return 3;
  }

  // Declared after the lock and so destroyed before it: the folder stays locked until the driver
  // is gone. Each line is flushed because a program reading through a pipe waits for it.
  zaviro::tools::HeadlessDriver driver(options, [](const std::string& line) {
    std::cout << line << '\n' << std::flush;
  });
  driver.start();
  std::string line;
  // End of input finishes the program just as quit does; blank lines are skipped without an event.
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    if (!driver.command(line)) break;
  }
  return 0;
}
