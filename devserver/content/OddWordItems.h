#pragma once

#include <vector>

#include "content/ContentRecords.h"

namespace zaviro::devserver {

// Odd-word items, written for this game: four words, one unlike the others.
// Objectives: 0 the semantic field, 1 synonyms and their opposite, 2 the kind
// of word and measure.
class OddWordItems {
 public:
  static std::vector<ItemDraft> items();
};

}  // namespace zaviro::devserver
