/*
 * Turns the loading spinner with a coroutine that steps through the session's image names. Start
 * and stop swap the overlay with the bottom bar and set a flag, which the coroutine reads at its
 * next step.
 */
#include "recommendations/VideoLoadingAnimation.h"

namespace zaviro::recommendations {

void VideoLoadingAnimation::Start(core::Context& ctx) {
  auto& g = ctx.global;
  platform::setVisible(g.VideoPreparingAnimation, true);
  g.PlayLoadingAnimation = true;
  platform::setVisible(g.BottomBar, false);
  // A stop and a new start within 0.3 s would leave the old loop seeing the flag set again. The
  // new run number ends it, so two loops never advance the counter together.
  ctx.scope.spawn(turn(ctx, ++g.SpinnerRun));
}

void VideoLoadingAnimation::StopVideoLoadingAnimation(core::Context& ctx) {
  auto& g = ctx.global;
  platform::setVisible(g.BottomBar, true);
  g.PlayLoadingAnimation = false;
  platform::setVisible(g.VideoPreparingAnimation, false);
}

core::Task<> VideoLoadingAnimation::turn(core::Context& ctx, std::int32_t run) {
  auto& g = ctx.global;
  while (g.PlayLoadingAnimation && g.SpinnerRun == run) {
    if (g.SpinnerCounter >= Frames || g.SpinnerCounter < 0) g.SpinnerCounter = 0;
    if (g.VideoLoader != nullptr && g.VideoLoader->visible() &&
        static_cast<std::size_t>(g.SpinnerCounter) < g.SpinnerSprites.size()) {
      g.VideoLoader->setImage(g.SpinnerSprites[static_cast<std::size_t>(g.SpinnerCounter)]);
    }
    ++g.SpinnerCounter;
    co_await core::waitSeconds(Interval);
  }
}

}  // namespace zaviro::recommendations
