/*
 * Helpers the recommendation screens call with their own context: network check and alerts go to
 * the shared request and message code, and a named view is moved by the arrow buttons. No state is
 * kept here. The scroll position lives in the view and the arrows are looked up by name on each
 * call, so a screen that lacks an arrow goes without it.
 */
#include "recommendations/RecommendationScreen.h"

#include "core/DisplayUserMessage_Controller.h"
#include "core/GlobalData.h"

namespace zaviro::recommendations {

core::WebRequests::Screen RecommendationScreen::requestScreen(core::Context& ctx) {
  return core::WebRequests::screenOf(ctx);
}

bool RecommendationScreen::InternetAvailable(core::Context& ctx, platform::Element* panel) {
  return core::WebRequests(ctx).InternetAvailable(requestScreen(ctx), panel,
                                                  core::WebRequests::Shaping::WithTashkeel);
}

// Text and heading are shaped here, so callers pass them unshaped.
void RecommendationScreen::alert(core::Context& ctx, const std::string& text) {
  core::DisplayUserMessage_Controller::show(
      ctx, ctx.platform.shaper.display(text),
      ctx.platform.shaper.display(core::GlobalData::Alert_Dialog_Heading), false);
}

void RecommendationScreen::MoveUp(core::Context& ctx, const char* view) {
  auto* scrolled = ctx.platform.screens.find(view);
  if (scrolled == nullptr) return;
  double next = up(scrolled->scrollPosition());
  if (auto* d = ctx.platform.screens.find("ScrollMoveDown")) d->setImage("ArrowDown");
  if (auto* u = ctx.platform.screens.find("ScrollMoveUp")) {
    // The image depends on the position after the step: from 0.8 a step gives 1.2, so the arrow
    // turns grey at once.
    u->setImage(next >= 1 ? "ArrowTopGrey" : "ArrowTop");
  }
  scrolled->setScrollPosition(next);
}

void RecommendationScreen::MoveDown(core::Context& ctx, const char* view) {
  auto* scrolled = ctx.platform.screens.find(view);
  if (scrolled == nullptr) return;
  double next = down(scrolled->scrollPosition());
  if (auto* u = ctx.platform.screens.find("ScrollMoveUp")) u->setImage("ArrowTop");
  if (auto* d = ctx.platform.screens.find("ScrollMoveDown")) {
    // Mirrors MoveUp: from 0.3 the step gives -0.1, which counts as the bottom.
    d->setImage(next <= 0 ? "ArrowDownGrey" : "ArrowDown");
  }
  scrolled->setScrollPosition(next);
}

void RecommendationScreen::hideScrollButtons(core::Context& ctx) {
  platform::setVisible(ctx.platform.screens.find("ScrollMoveUp"), false);
  platform::setVisible(ctx.platform.screens.find("ScrollMoveDown"), false);
}

core::Task<> RecommendationScreen::scrollButtonCheck(core::Context& ctx) {
  co_await core::waitSeconds(1);
  // The layout shows its "Scrollbar" only while the content is taller than
  // the view.
  auto* bar = ctx.platform.screens.find("Scrollbar");
  // A layout without a "Scrollbar" counts as one that cannot scroll, and both buttons are hidden.
  bool canScroll = bar != nullptr && bar->visible();
  platform::setVisible(ctx.platform.screens.find("ScrollMoveUp"), canScroll);
  platform::setVisible(ctx.platform.screens.find("ScrollMoveDown"), canScroll);
}

}  // namespace zaviro::recommendations
