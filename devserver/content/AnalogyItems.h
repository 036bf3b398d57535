#pragma once

#include <vector>

#include "content/ContentRecords.h"

namespace zaviro::devserver {

// Verbal analogy items, written for this game. Objectives: 0 tool and use,
// 1 part and whole, 2 opposites and synonyms, 3 cause, effect and place.
class AnalogyItems {
 public:
  static std::vector<ItemDraft> items();
};

}  // namespace zaviro::devserver
