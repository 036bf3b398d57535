#pragma once

#include "core/Controller.h"

namespace zaviro::recommendations {

// The progress bar under the video: its fill follows the played fraction
// every frame, and a press or drag on it seeks.
class VideoProgressBar_Controller final : public core::Controller {
 public:
  explicit VideoProgressBar_Controller(core::Context& ctx);

  void opened() override;
  // The pointer at `localX` on a bar `width` wide.
  void TrySkip(double localX, double width);
  void followPlayback();

 private:
  core::Task<> everyFrame();

  platform::Element* Progress = nullptr;
};

}  // namespace zaviro::recommendations
