#pragma once

#include <string>

#include "core/Context.h"
#include "core/Task.h"
#include "core/requests/WebRequests.h"
#include "platform/Element.h"

namespace zaviro::recommendations {

// What the recommendation list, its detail and the video screen share: the
// request screen, the network check, the alert and the scroll buttons.
class RecommendationScreen {
 public:
  static constexpr float ScrollbarValueIncDecFactor = 0.4f;

  static core::WebRequests::Screen requestScreen(core::Context& ctx);
  // Shows the no-network message (diacritics kept) and answers false when the
  // device reports no network; shows `panel` first and hides it then.
  static bool InternetAvailable(core::Context& ctx, platform::Element* panel = nullptr);
  static void alert(core::Context& ctx, const std::string& text);

  // The new position of a scroll step (0 bottom, 1 top): from 1 and above up
  // stays 1, from 0 and below down stays 0; otherwise one step, not limited.
  static double up(double position) {
    return position >= 1 ? 1.0 : position + ScrollbarValueIncDecFactor;
  }
  static double down(double position) {
    return position <= 0 ? 0.0 : position - ScrollbarValueIncDecFactor;
  }
  // Applies a step to `view` and sets the arrows' images.
  static void MoveUp(core::Context& ctx, const char* view);
  static void MoveDown(core::Context& ctx, const char* view);
  // After a second, both scroll buttons show when the view can scroll.
  static core::Task<> scrollButtonCheck(core::Context& ctx);
  static void hideScrollButtons(core::Context& ctx);
};

}  // namespace zaviro::recommendations
