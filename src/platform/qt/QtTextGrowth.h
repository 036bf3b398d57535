#pragma once

#include <vector>

class QQuickItem;

namespace zaviro::platform {

// Texts sized by their own content grow with the text size where the screen
// has room for them. The screens are laid out at fixed places, so a grown
// text may run into a neighbour or push one out of its card: a text steps
// back (to a size halfway, then to its usual one) while, because of it,
// something overlaps what it did not overlap at the usual sizes, or leaves
// the screen or a clipping view it was inside.
class QtTextGrowth {
 public:
  // The property holding a free text's usual pixel size.
  static constexpr const char* kUsualSize = "zaviroFreePixelSize";

  // Sizes every free text under `root` for `scale` (1 puts all back).
  static void apply(QQuickItem* root, double scale);

  // The free texts under `root`, in tree order.
  static std::vector<QQuickItem*> freeTexts(QQuickItem* root);
};

}  // namespace zaviro::platform
