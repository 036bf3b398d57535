/*
 * Looks up a key and shapes the text anew on each call, so a later change to the map shows at the
 * next call.
 */
#include "core/LocalizedText.h"

namespace zaviro::core {

std::string LocalizedText::textFor(const GlobalData& global, const platform::TextShaper& shaper,
                                   const std::string& key) {
  auto it = global.localizedKeyValues.find(key);
  if (it == global.localizedKeyValues.end()) return "N/A";
  return shaper.displayWithTashkeel(it->second);
}

}  // namespace zaviro::core
