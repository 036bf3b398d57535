#pragma once

#include <vector>

#include "content/ContentRecords.h"

namespace zaviro::devserver {

// Arithmetic items with computed answers. Objectives: 0 operations and their
// order, 1 fractions, 2 percentages, 3 ratio and proportion.
class ArithmeticItems {
 public:
  static std::vector<ItemDraft> generate(std::size_t count);
};

}  // namespace zaviro::devserver
