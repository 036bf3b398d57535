/*
 * Moves the map by the amount passed to either button operation and cycles the left arrow's
 * picture on right moves. Opening the screen records the content's starting x as the shared
 * ScrollContentMaxWidth, and each later right move compares the new distance from zero with it.
 * The limit therefore has to be taken before the content moves.
 */
#include "stages/QudratStagesScrollRectScroller.h"

#include <cmath>
#include <cstdlib>

namespace zaviro::stages {

namespace {
double argAsNumber(const core::Controller::Args& args) {
  if (args.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(args[0].c_str(), &end);
  return end != args[0].c_str() && std::isfinite(v) ? v : 0;
}
}  // namespace

QudratStagesScrollRectScroller::QudratStagesScrollRectScroller(core::Context& context)
    : Controller(context) {
  bind("MoveContentLeft", [this](const Args& a) { MoveContentLeft(argAsNumber(a)); });
  bind("MoveContentRight", [this](const Args& a) { MoveContentRight(argAsNumber(a)); });
}

void QudratStagesScrollRectScroller::opened() {
  if (auto* content = find("ScrollingContent")) {
    global().ScrollContentMaxWidth = static_cast<float>(content->x());
  }
}

void QudratStagesScrollRectScroller::MoveContentLeft(double value) {
  if (auto* content = find("ScrollingContent")) content->setX(content->x() + value);
}

void QudratStagesScrollRectScroller::MoveContentRight(double value) {
  platform::Element* content = find("ScrollingContent");
  if (content == nullptr) return;
  content->setX(content->x() + value);
  platform::Element* left = find("MoveLeftButton");
  if (left == nullptr) return;
  if (!(global().ScrollContentMaxWidth > std::fabs(content->x()))) {
    left->setImage("LeftArrow1");
    return;
  }
  static const char* const frames[] = {"LeftArrow2", "LeftArrow3", "LeftArrow4"};
  // counter_ runs 1, 2, 3 and back to 1, so the index stays between 0 and 2 and the first move
  // shows LeftArrow2.
  left->setImage(frames[counter_ - 1]);
  counter_ = counter_ == 3 ? 1 : counter_ + 1;
}

}  // namespace zaviro::stages
