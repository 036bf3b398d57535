/*
 * Shifts the ScrollingContent element by the number an operation receives, horizontally in one
 * controller and vertically in the other. Both bind MoveContentPane and add the first argument to
 * the current position, so moves accumulate. The horizontal one then picks the arrow pictures by
 * comparing the new x with the shared ScrollContentMaxWidth.
 */
#include "stages/MoveContent.h"

#include <cmath>
#include <cstdlib>

namespace zaviro::stages {

namespace {
double argAsNumber(const core::Controller::Args& args) {
  if (args.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(args[0].c_str(), &end);
  // Missing, non-numeric, infinite or NaN input becomes 0, so a bad argument leaves the position
  // as it was.
  return end != args[0].c_str() && std::isfinite(v) ? v : 0;
}
// Halves go to the even neighbour.
double roundHalfEven(double v) {
  return std::nearbyint(v);
}
}  // namespace

MoveContent::MoveContent(core::Context& context) : Controller(context) {
  bind("MoveContentPane", [this](const Args& a) { MoveContentPane(argAsNumber(a)); });
}

void MoveContent::MoveContentPane(double value) {
  platform::Element* content = find("ScrollingContent");
  if (content == nullptr) return;
  const double x = content->x() + value;
  content->setX(x);
  platform::Element* left = find("MoveLeftButton");
  platform::Element* right = find("MoveRightButton");
  const double max = global().ScrollContentMaxWidth;
  // The sign of x tells which end is near: with a maximum of 500, -500 greys the right arrow and
  // 500 the left.
  if (x < 0) {
    if (left != nullptr) left->setImage("LefttArrow1");
    if (right != nullptr) {
      right->setImage(roundHalfEven(std::fabs(x)) >= max ? "RightArrowGrey1" : "RightArrow1");
    }
  } else {
    if (right != nullptr) right->setImage("RightArrow1");
    if (left != nullptr) {
      left->setImage(roundHalfEven(x) >= roundHalfEven(max) ? "LefttArrowGrey1" : "LefttArrow1");
    }
  }
}

MoveVerticalContent::MoveVerticalContent(core::Context& context) : Controller(context) {
  bind("MoveContentPane", [this](const Args& a) { MoveContentPane(argAsNumber(a)); });
}

void MoveVerticalContent::MoveContentPane(double value) {
  platform::Element* content = find("ScrollingContent");
  if (content == nullptr) return;
  content->set("y", content->number("y") + value);
}

}  // namespace zaviro::stages
