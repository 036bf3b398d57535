#pragma once

#include "core/Context.h"
#include "core/Task.h"

namespace zaviro::recommendations {

// The spinner over the video while it loads or seeks: one of twelve images
// every 0.3 s, on the handles the video screen left in the session.
class VideoLoadingAnimation {
 public:
  static constexpr double Interval = 0.3;
  static constexpr int Frames = 12;

  static void Start(core::Context& ctx);
  static void StopVideoLoadingAnimation(core::Context& ctx);

 private:
  static core::Task<> turn(core::Context& ctx, std::int32_t run);
};

}  // namespace zaviro::recommendations
