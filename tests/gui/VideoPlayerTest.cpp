// The video player on Qt Multimedia with a real H.264 file made by ffmpeg:
// frame count and frame from duration, position and rate; frames reach the
// picture surface while shown; frame-ready notices wait for the next frame.
#include <QQmlComponent>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstdlib>

#include "GuiFixture.h"
#include "platform/qt/QtVideoPlayer.h"

namespace zaviro::testsupport {
namespace {

// All tests of the suite share one generated clip, and each test builds its own window through
// GuiFixture.
class VideoPlayerTest : public GuiFixture {
 protected:
  // Runs once before the first test, so ffmpeg encodes once per process; the process id in the
  // name keeps test processes that run side by side from overwriting each other's clip.
  static void SetUpTestSuite() {
    clip_ = std::filesystem::temp_directory_path() /
            ("zaviro-clip-" + std::to_string(::getpid()) + ".mp4");
    // Two seconds at 25 frames a second: 50 frames.
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25 -t 2 "
        "-pix_fmt yuv420p -c:v libx264 '" +
        clip_.string() + "'";
    made_ = std::system(command.c_str()) == 0 && std::filesystem::exists(clip_);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove(clip_, ec);
  }
  void SetUp() override {
    // A fatal failure here returns before GuiFixture::SetUp, and gtest then skips the test body,
    // so no test runs against a missing clip.
    ASSERT_TRUE(made_) << "ffmpeg (installed by scripts/setup.sh) could not make the clip";
    GuiFixture::SetUp();
  }

  // Preparing completes through the event loop, hence the wait on isPrepared(). The check is an
  // EXPECT because ASSERT cannot be used in a function that returns a value; after a timeout the
  // caller still gets the player.
  std::unique_ptr<platform::VideoPlayer> preparedPlayer(platform::Element* surface = nullptr) {
    auto player = desktop->video().create(surface);
    player->setUrl(
        QUrl::fromLocalFile(QString::fromStdString(clip_.string())).toString().toStdString());
    player->setLooping(true);
    player->setVolume(1.0);
    player->prepare();
    EXPECT_TRUE(processUntil([&] { return player->isPrepared(); }));
    return player;
  }

  static std::filesystem::path clip_;
  static bool made_;
};

std::filesystem::path VideoPlayerTest::clip_;
bool VideoPlayerTest::made_ = false;

TEST_F(VideoPlayerTest, FramesFollowDurationPositionAndRate) {
  auto player = preparedPlayer();
  auto* qt = static_cast<platform::QtVideoPlayer*>(player.get());
  EXPECT_DOUBLE_EQ(qt->frameRate(), 25.0);
  // Two seconds times 25 frames a second gives 50, so valid frames run from 0 to 49.
  EXPECT_EQ(player->frameCount(), 50);
  EXPECT_FALSE(player->isPlaying());
  player->setFrame(25);
  ASSERT_TRUE(processUntil([&] { return player->frame() == 25; }));
  player->play();
  // Playback starts from frame 25, one second in, so a frame above 25 shows that the position
  // really moved.
  ASSERT_TRUE(processUntil([&] { return player->isPlaying() && player->frame() > 25; }));
  player->pause();
  ASSERT_TRUE(processUntil([&] { return !player->isPlaying(); }));
}

TEST_F(VideoPlayerTest, FrameReadyNoticesWaitForTheNextFrameAndStopWhenSwitchedOff) {
  auto player = preparedPlayer();
  std::vector<std::int64_t> notices;
  player->setFrameReadyHandler([&](std::int64_t frame) { notices.push_back(frame); });
  player->setFrameReadyNotification(true);
  player->play();
  // Only events are processed here and deliver() is not called, so a notice can be pending while
  // the handler has still seen nothing.
  ASSERT_TRUE(processUntil([&] { return desktop->video().hasPending(); }));
  EXPECT_TRUE(notices.empty());
  desktop->video().deliver();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_GE(notices[0], 0);
  EXPECT_LT(notices[0], 50);

  player->setFrameReadyNotification(false);
  desktop->video().deliver();  // a notice already waiting is dropped as well
  const auto before = notices.size();
  // The player is still playing during these rounds, so new frames have time to queue a notice if
  // the switch were ignored.
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  desktop->video().deliver();
  EXPECT_EQ(notices.size(), before);
  EXPECT_FALSE(desktop->video().hasPending());
}

TEST_F(VideoPlayerTest, PictureReachesTheSurfaceOnlyWhileShown) {
  QQmlComponent component(&desktop->engine(), QUrl::fromLocalFile(QString(ZAVIRO_SOURCE_UI_DIR) +
                                                                  "/components/VideoSurface.qml"));
  // Declared before the surface and the player, so it is destroyed after both and the wrapped
  // object outlives its users.
  std::unique_ptr<QObject> made(component.create());
  ASSERT_NE(made, nullptr) << component.errorString().toStdString();
  platform::QtElement surface(made.get(), "DisplayVideoRawImage", log);
  auto* sink = made->property("videoSink").value<QVideoSink*>();
  ASSERT_NE(sink, nullptr);

  auto player = preparedPlayer(&surface);
  player->play();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(sink->videoFrame().isValid()) << "nothing is shown before showPicture";
  player->showPicture(true);
  ASSERT_TRUE(processUntil([&] { return sink->videoFrame().isValid(); }));
  EXPECT_EQ(sink->videoFrame().size(), QSize(160, 120));
  player->showPicture(false);
  // No events are processed after showPicture(false): the sink has to be emptied within the call
  // itself.
  EXPECT_FALSE(sink->videoFrame().isValid());
}

}  // namespace
}  // namespace zaviro::testsupport
