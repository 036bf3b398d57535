#pragma once

#include <vector>

#include "content/ContentRecords.h"

namespace zaviro::devserver {

// Geometry items, made from random measures with their answers computed.
// Objectives: 0 angles and triangles, 1 perimeter and area, 2 the circle,
// 3 the Pythagorean theorem.
class GeometryItems {
 public:
  static std::vector<ItemDraft> generate(std::size_t count);
};

}  // namespace zaviro::devserver
