/*
 * Plays the video whose content path the session holds in RecommendedVideoToPlay. opened() resets
 * the session's handles and, if there is a network, runs startPlayback(), which creates the
 * player, waits until it is ready and starts it, while captions load beside it. The progress bar
 * and the spinner reach the player and its elements through those session handles, so they must be
 * filled before playback and cleared when this controller ends. firstRun decides what the play
 * button does: start afresh while it is true, toggle pause once it is false.
 */
#include "recommendations/RecommendationVideo_Controller.h"

#include <algorithm>
#include <vector>

#include "api/Endpoints.h"
#include "core/CommonFunctions.h"
#include "core/requests/WebRequests.h"
#include "recommendations/RecommendationScreen.h"
#include "recommendations/VideoLoadingAnimation.h"

namespace zaviro::recommendations {

namespace {
const char* const kPlaySprite = "VideoPlayIcon";
const char* const kPauseSprite = "VideoPauseIcon";
const char* const kVideoCannotPlay =
    "تعذر تشغيل الفيديو. تحقق من الاتصال بالإنترنت ثم اضغط زر التشغيل للمحاولة مرة أخرى.";
}  // namespace

RecommendationVideo_Controller::RecommendationVideo_Controller(core::Context& context)
    : Controller(context) {
  bind("PlayPause", [this] { PlayPause(); });
  bind("StepForward", [this] { StepForward(); });
  bind("StepBackward", [this] { StepBackward(); });
  bind("MoveVideoToFirst", [this] { MoveVideoToFirst(); });
  bind("BackToExamRecommendations", [this] { BackToExamRecommendations(); });
}

RecommendationVideo_Controller::~RecommendationVideo_Controller() {
  // The player ends with the screen: nothing may keep pointing at it.
  auto& g = global();
  // Compared first, so that a handle which already points at another player is left alone.
  if (g.videoPlayer == player_.get()) g.videoPlayer = nullptr;
  if (g.audioSource == player_.get()) g.audioSource = nullptr;
  // Ends the spinner's loop at its next turn, before it would use the handles cleared below.
  g.PlayLoadingAnimation = false;
  g.VideoPreparingAnimation = nullptr;
  g.VideoLoader = nullptr;
  g.BottomBar = nullptr;
  g.VideoFrameNotificationOn = false;
}

std::string RecommendationVideo_Controller::fileName(const std::string& contentPath) {
  // "/ContentAuthorization/UpLoadFile/<file>": the fourth piece is the file.
  std::vector<std::string> pieces;
  // The leading slash makes an empty first piece: "/ContentAuthorization/UpLoadFile/a.mp4" splits
  // into "", "ContentAuthorization", "UpLoadFile" and "a.mp4", so the file is at index 3.
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = contentPath.find('/', start);
    pieces.push_back(contentPath.substr(start, slash == std::string::npos ? slash : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // A shorter path gives an empty name, which captionsUrl() passes on as "no captions".
  return pieces.size() >= 4 ? pieces[3] : std::string();
}

std::string RecommendationVideo_Controller::videoUrl(const core::GlobalData& global,
                                                     const std::string& contentPath) {
  // Encoding the name keeps a "?" inside it from starting the query early.
  return global.VideoServerPath + api::Endpoints::encodeComponent(fileName(contentPath)) +
         "?accesscode=" + global.ContentAccessCode;
}

std::string RecommendationVideo_Controller::captionsUrl(const core::GlobalData& global,
                                                        const std::string& contentPath) {
  std::string file = fileName(contentPath);
  if (file.empty()) return {};
  std::size_t dot = file.rfind('.');
  // Only the last extension is replaced: "unit.1.mp4" becomes "unit.1.vtt", and a name without a
  // dot just gains ".vtt".
  file = (dot == std::string::npos ? file : file.substr(0, dot)) + ".vtt";
  return global.VideoServerPath + api::Endpoints::encodeComponent(file) +
         "?accesscode=" + global.ContentAccessCode;
}

// The address is taken by value because the coroutine outlives the caller's temporary string.
core::Task<> RecommendationVideo_Controller::loadCaptions(std::string url) {
  if (url.empty()) co_return;
  core::WebRequests requests(ctx);
  auto answer = co_await requests.awaitedAnswer(core::WebRequests::get(std::move(url)));
  // No captions (none offered, refused, unreadable): the video plays without.
  if (!answer.error.empty()) co_return;
  captions_ = WebVttCaptions::parse(answer.text);
  if (!captions_.cues().empty()) spawn(showCaptions());
}

core::Task<> RecommendationVideo_Controller::showCaptions() {
  auto* line = find("Captions");
  if (line == nullptr) co_return;
  // This differs from the empty text as well, so the first pass writes the line and hides it if no
  // cue is due. Later passes touch the element only when the text changes.
  std::string shown = "\x01";  // nothing yet
  for (;;) {
    std::string text;
    // The frame rate is checked because it is the divisor: frame 250 at 25 frames a second is
    // second 10. Taking the time from the frame keeps captions right after seeks and when the
    // video loops.
    if (player_ && player_->isPrepared() && player_->frameRate() > 0) {
      text = captions_.textAt(static_cast<double>(player_->frame()) / player_->frameRate());
    }
    if (text != shown) {
      line->setText(shape(text));
      line->setVisible(!text.empty());
      shown = text;
    }
    co_await core::nextFrame();
  }
}

void RecommendationVideo_Controller::opened() {
  auto& g = global();
  for (const char* name : {"AsyncLoader", "MessageDialoge"})
    platform::setVisible(find(name), false);
  g.VideoPreparingAnimation = find("VideoPreparingAnimation");
  g.VideoLoader = find("VideoLoader");
  g.BottomBar = find("BottomBar");
  platform::setVisible(g.VideoPreparingAnimation, false);
  g.videoPlayer = nullptr;
  g.audioSource = nullptr;
  g.VideoFrameNotificationOn = false;
  // The list lives in the session and would grow by twelve names at each opening if it were not
  // emptied.
  g.SpinnerSprites.clear();
  for (int i = 0; i < VideoLoadingAnimation::Frames; ++i) {
    g.SpinnerSprites.push_back("LoadingSpinner_" + std::to_string(i));
  }
  // Leaving here keeps firstRun true, so the play button can still start the video later.
  if (!RecommendationScreen::InternetAvailable(ctx)) return;
  spawn(startPlayback());
}

core::Task<> RecommendationVideo_Controller::startPlayback() {
  auto& g = global();
  platform::setVisible(find("PlayButton"), false);
  platform::setVisible(find("playIcon"), false);
  // Cleared before the first wait, so that another press during loading reaches the pause toggle
  // instead of creating a second player.
  firstRun = false;

  // On a retry this destroys the failed player. The session's raw pointers to it are replaced
  // below with no co_await in between, so no other coroutine meets the old ones.
  player_ = ctx.platform.video.create(find("DisplayVideoRawImage"));
  platform::VideoPlayer* player = player_.get();
  // The platform's player carries its own sound output.
  g.videoPlayer = player;
  g.audioSource = player;
  player->setLooping(true);
  player->setFrameReadyHandler(whileAlive([this](std::int64_t f) { OnNewFrame(f); }));
  std::string url = videoUrl(g, g.RecommendedVideoToPlay);
  player->setUrl(url);
  player->setVolume(1.0);
  player->prepare();
  // The access code stays out of the log.
  log().line("Preparing video " + url.substr(0, url.find('?')));
  VideoLoadingAnimation::Start(ctx);
  // On a retry, cues that are already loaded are kept; showCaptions() reads player_ anew each
  // frame and so follows the new player.
  if (captions_.cues().empty()) spawn(loadCaptions(captionsUrl(g, g.RecommendedVideoToPlay)));

  // Checked once a second, and at once when the player reports ready.
  while (!player->isPrepared()) {
    if (!player->error().empty()) {
      // Without this the spinner would turn for ever: say so and let the
      // play button try again.
      log().line("Video cannot play: " + player->error());
      VideoLoadingAnimation::StopVideoLoadingAnimation(ctx);
      RecommendationScreen::alert(ctx, kVideoCannotPlay);
      // Makes the next press of the play button run startPlayback() again from the beginning.
      firstRun = true;
      platform::setVisible(find("PlayButton"), true);
      if (auto* status = find("VideoStatus")) status->setImage(kPlaySprite);
      co_return;
    }
    // An error also ends the wait, so a failure is reported without the full second passing.
    co_await core::waitUntilOrSeconds(
        [player] { return player->isPrepared() || !player->error().empty(); }, 1);
  }
  VideoLoadingAnimation::StopVideoLoadingAnimation(ctx);
  player->showPicture(true);
  if (auto* status = find("VideoStatus")) status->setImage(kPauseSprite);
  player->play();
  // Read only now that the player is ready. 3000 frames give 300, the frame MoveVideoToFirst()
  // jumps to; fewer than ten frames give 0.
  FrameToMoveForwardBackward = player->frameCount() / 10;
  platform::setVisible(find("playIcon"), false);
  platform::setVisible(find("PlayButton"), true);
  isPaused = false;
  log().line("Playing Video");
}

void RecommendationVideo_Controller::PlayPause() {
  if (firstRun) {
    spawn(startPlayback());
    return;
  }
  if (!player_) return;
  auto* status = find("VideoStatus");
  if (!isPaused) {
    player_->pause();
    isPaused = true;
    if (status) status->setImage(kPlaySprite);
  } else {
    player_->play();
    isPaused = false;
    if (status) status->setImage(kPauseSprite);
  }
}

void RecommendationVideo_Controller::step(std::int64_t frames) {
  if (firstRun || !player_) return;
  // Stops the picture before its position is read. isPaused is left unchanged, so the test at the
  // end still knows whether the video was playing.
  if (!isPaused) player_->pause();
  std::int64_t count = player_->frameCount();
  std::int64_t target = player_->frame() + frames;
  // A step never leaves the video: before its start is its start.
  target = std::max<std::int64_t>(0, count > 0 ? std::min(target, count - 1) : target);
  player_->setFrame(target);
  // A paused lesson stays paused on the new picture: stepping is how a
  // student looks back at a moment frame by frame, so it is no error.
  if (!isPaused) spawn(continuePlayback());
}

void RecommendationVideo_Controller::MoveVideoToFirst() {
  if (firstRun || !player_) return;
  player_->setFrame(FrameToMoveForwardBackward);
  // Unlike step(), this jump also sets a paused video playing.
  spawn(continuePlayback());
}

// Resumes after a jump: picture and play button stay hidden until the player is ready, then both
// return and playback goes on.
core::Task<> RecommendationVideo_Controller::continuePlayback() {
  platform::VideoPlayer* player = player_.get();
  auto* overlay = global().VideoPreparingAnimation;
  player->pause();
  player->showPicture(false);
  platform::setVisible(overlay, false);
  platform::setVisible(find("PlayButton"), false);
  for (;;) {
    if (player->isPrepared()) {
      platform::setVisible(find("PlayButton"), true);
      platform::setVisible(overlay, false);
      player->showPicture(true);
      player->play();
      isPaused = false;
      if (auto* status = find("VideoStatus")) status->setImage(kPauseSprite);
      co_return;
    }
    // The overlay starts hidden, so the first pass shows it; each later pass flips it, which makes
    // it blink about once a second.
    if (overlay != nullptr) overlay->setVisible(!overlay->visible());
    co_await core::waitUntilOrSeconds([player] { return player->isPrepared(); }, 1);
  }
}

// Answers the first frame after a seek on the progress bar. Notifications are switched off again
// so that this runs once per seek, clearing the flag lets the bar follow playback again, and the
// spinner started by the seek ends.
void RecommendationVideo_Controller::OnNewFrame(std::int64_t) {
  if (!player_) return;
  player_->setFrameReadyNotification(false);
  global().VideoFrameNotificationOn = false;
  VideoLoadingAnimation::StopVideoLoadingAnimation(ctx);
}

void RecommendationVideo_Controller::BackToExamRecommendations() {
  if (!RecommendationScreen::InternetAvailable(ctx)) return;
  global().LoadRecomendationsFromServer = false;
  core::CommonFunctions::openScreen(ctx, "RecommendationDetail");
}

}  // namespace zaviro::recommendations
