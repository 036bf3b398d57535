#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Controller.h"
#include "platform/VideoPlayer.h"
#include "recommendations/WebVttCaptions.h"

namespace zaviro::recommendations {

// "PlayRecommendationVideo": streams the chosen lesson video from the content
// server, with play/pause, steps, a jump to one tenth and the spinner while
// it loads.
class RecommendationVideo_Controller final : public core::Controller {
 public:
  static constexpr std::int64_t StepForwardFrames = 200;
  static constexpr std::int64_t StepBackwardFrames = 150;

  explicit RecommendationVideo_Controller(core::Context& ctx);
  ~RecommendationVideo_Controller() override;

  void opened() override;
  void backPressed() override { BackToExamRecommendations(); }

  // VideoServerPath + the file name (fourth piece of the content path) as a
  // URI component + "?accesscode=" + ContentAccessCode.
  static std::string videoUrl(const core::GlobalData& global, const std::string& contentPath);
  // The WebVTT captions the content server keeps beside the video.
  static std::string captionsUrl(const core::GlobalData& global, const std::string& contentPath);

  void PlayPause();
  void StepForward() { step(StepForwardFrames); }
  void StepBackward() { step(-StepBackwardFrames); }
  void MoveVideoToFirst();
  void BackToExamRecommendations();
  void OnNewFrame(std::int64_t frame);

  bool isPaused = false;
  bool firstRun = true;
  std::int64_t FrameToMoveForwardBackward = 0;

 private:
  core::Task<> startPlayback();
  core::Task<> continuePlayback();
  void step(std::int64_t frames);
  core::Task<> loadCaptions(std::string url);
  core::Task<> showCaptions();
  static std::string fileName(const std::string& contentPath);

  WebVttCaptions captions_;

  std::unique_ptr<platform::VideoPlayer> player_;
};

}  // namespace zaviro::recommendations
