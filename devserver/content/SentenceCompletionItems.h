#pragma once

#include <vector>

#include "content/ContentRecords.h"

namespace zaviro::devserver {

// Sentence completion items, written for this game. Objectives: 0 one blank,
// 1 two blanks, 2 connectives.
class SentenceCompletionItems {
 public:
  static std::vector<ItemDraft> items();
};

}  // namespace zaviro::devserver
