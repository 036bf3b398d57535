/*
 * Shows how far the session's video has played and seeks in it. followPlayback() runs every frame,
 * while TrySkip() moves the player and sets VideoFrameNotificationOn, which holds the fill still
 * until the video screen has its first new frame and clears the flag. The player belongs to that
 * screen, so it is read from the session at each call and not kept.
 */
#include "recommendations/VideoProgressBar_Controller.h"

#include <algorithm>
#include <cstdlib>

#include "recommendations/VideoLoadingAnimation.h"

namespace zaviro::recommendations {

namespace {
double number(const std::string& text, bool& ok) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // The whole text must be a number: "12.5" passes, "12px" does not. Empty text needs its own
  // test, since there the end pointer matches too.
  ok = !text.empty() && end == text.c_str() + text.size();
  return value;
}
}  // namespace

VideoProgressBar_Controller::VideoProgressBar_Controller(core::Context& context)
    : Controller(context) {
  bind("TrySkip", [this](const Args& a) {
    bool okX = false, okWidth = false;
    double x = number(core::argAsString(a, 0), okX);
    double width = number(core::argAsString(a, 1), okWidth);
    if (okX && okWidth) TrySkip(x, width);
  });
}

void VideoProgressBar_Controller::opened() {
  Progress = find("Progress");
  spawn(everyFrame());
}

core::Task<> VideoProgressBar_Controller::everyFrame() {
  for (;;) {
    followPlayback();
    co_await core::nextFrame();
  }
}

void VideoProgressBar_Controller::followPlayback() {
  try {
    auto* player = global().videoPlayer;
    if (player == nullptr) return;
    std::int64_t count = player->frameCount();
    // No frames are known yet, and the count is the divisor below.
    if (count == 0) return;
    if (Progress == nullptr) Progress = find("Progress");
    if (Progress != nullptr && player->isPlaying() && !global().VideoFrameNotificationOn) {
      Progress->setFillAmount(static_cast<double>(player->frame()) / static_cast<double>(count));
    }
  } catch (const std::exception&) {
    // A bar that cannot follow this frame follows the next one.
  }
}

void VideoProgressBar_Controller::TrySkip(double localX, double width) {
  auto* player = global().videoPlayer;
  // Written as a negation so that a width that is not a number is refused too.
  if (player == nullptr || !(width > 0)) return;
  float fraction = std::clamp(static_cast<float>(localX / width), 0.0f, 1.0f);
  // A press at 150 on a bar 600 wide is 0.25, which in 2000 frames is frame 500. Positions outside
  // the bar were limited to its ends.
  auto frame = static_cast<std::int64_t>(static_cast<float>(player->frameCount()) * fraction);
  player->setFrame(frame);
  if (Progress != nullptr) Progress->setFillAmount(fraction);
  VideoLoadingAnimation::Start(ctx);
  global().VideoFrameNotificationOn = true;
  player->setFrameReadyNotification(true);
}

}  // namespace zaviro::recommendations
