#pragma once

#include <vector>

#include "content/ContentRecords.h"

namespace zaviro::devserver {

// Contextual error items, written for this game: a sentence with four
// underlined words, one of which breaks its sense. Objectives: 0 a word
// contradicting the sense, 1 a word that does not fit the context, 2 a broken
// link of cause and effect.
class ContextualErrorItems {
 public:
  static std::vector<ItemDraft> items();
};

}  // namespace zaviro::devserver
