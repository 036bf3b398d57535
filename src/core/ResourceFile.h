#pragma once

#include <string>

#include "core/Context.h"
#include "core/Task.h"

namespace zaviro::core {

// The Arabic text resource file of the localised labels.
class ResourceFile {
 public:
  // Loads the file once per process into GlobalData.localizedKeyValues (the
  // first occurrence of a key wins) and sets WWWWRequestCompleated when done.
  // A missing or unreadable file leaves the flag false and every label "N/A".
  static Task<> FillArrabicResourceFile(Context& ctx, std::string fileName);
  // Starts the load and ends once it has completed.
  static Task<> LoadApplicationData(Context& ctx);
};

}  // namespace zaviro::core
