#pragma once

#include <vector>

#include "content/ContentRecords.h"

namespace zaviro::devserver {

// Statistics and probability items with computed answers. Objectives:
// 0 the mean, 1 median and mode, 2 probability, 3 the range.
class StatisticsItems {
 public:
  static std::vector<ItemDraft> generate(std::size_t count);
};

}  // namespace zaviro::devserver
