#pragma once

#include <vector>

#include "content/ContentRecords.h"

namespace zaviro::devserver {

// Algebra items with computed answers. Objectives: 0 linear equations,
// 1 algebraic expressions, 2 exponents and roots, 3 simultaneous equations
// and inequalities.
class AlgebraItems {
 public:
  static std::vector<ItemDraft> generate(std::size_t count);
};

}  // namespace zaviro::devserver
