#pragma once

#include <string>

#include "core/GlobalData.h"
#include "platform/TextShaper.h"

namespace zaviro::core {

// A label of a layout whose text comes from the resource file by key, shaped
// with its diacritics shown; "N/A" while the key is unknown (also before the
// resource file has been read).
class LocalizedText {
 public:
  static std::string textFor(const GlobalData& global, const platform::TextShaper& shaper,
                             const std::string& key);
};

}  // namespace zaviro::core
