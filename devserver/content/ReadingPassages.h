#pragma once

#include <vector>

#include "content/ContentRecords.h"

namespace zaviro::devserver {

// Reading passages written for this game, three questions each. Objectives:
// 0 the main idea, 1 meaning from context, 2 details and inference.
class ReadingPassages {
 public:
  static std::vector<PassageDraft> passages();
};

}  // namespace zaviro::devserver
