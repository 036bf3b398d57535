#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zaviro::platform {

// Replaces a file as a whole: the content goes to a private temporary file
// (mode 0600) in the target's folder, is flushed to disk, and is renamed over
// the target; the folder is flushed too so the rename survives a crash. On any
// failure the target is untouched and the temporary file is removed.
class AtomicFile {
 public:
  // `produce` writes the content through the given sink (which returns false
  // when a write fails) and returns false, with `error` set, when it cannot
  // produce all of it.
  using Sink = std::function<bool(std::string_view)>;
  using Producer = std::function<bool(const Sink& sink, std::string& error)>;

  static bool replace(const std::filesystem::path& target, const Producer& produce,
                      std::string& error);
  static bool replace(const std::filesystem::path& target, std::string_view bytes,
                      std::string& error);
};

}  // namespace zaviro::platform
