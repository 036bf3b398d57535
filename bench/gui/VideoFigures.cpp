// Figures of lesson video playback in the real window, from the reference
// server on loopback:
//   TapToFirstFrame   a new player given a lesson's address, prepared and
//                     played, until its first frame reaches the screen
//   SeekToMiddle      a seek to the middle of a playing lesson until the first
//                     frame at the new place is ready
// Runs under the display given, or a private Xvfb.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/GlobalData.h"
#include "gui/PrivateXvfb.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/qt/QtDesktop.h"
#include "recommendations/RecommendationVideo_Controller.h"
#include "support/ReferenceServer.h"

namespace {

zaviro::testsupport::PrivateXvfb xvfb;

void ensureDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') xvfb.start();
}

struct Stage {
  zaviro::testsupport::ReferenceServer server;
  zaviro::platform::MemoryLog log;
  zaviro::platform::SteadyClock clock;
  zaviro::platform::QtDesktop desktop{{ZAVIRO_SOURCE_UI_DIR, ZAVIRO_BUILD_ASSETS_DIR}, log, clock};
  std::string url;

  Stage() {
    desktop.show();
    desktop.screens().open("PlayRecommendationVideo");
    desktop.screens().update();
    zaviro::core::GlobalData g;
    g.VideoServerPath = server.baseUrl() + "ContentAuthorization/UpLoadFile/";
    url = zaviro::recommendations::RecommendationVideo_Controller::videoUrl(
        g, "/ContentAuthorization/UpLoadFile/objective-701.mp4");
  }

  // Runs events until `done`, at most `ms` of real time.
  bool until(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      desktop.video().deliver();
    }
    return true;
  }

  // A playing player whose first frame has been drawn.
  std::unique_ptr<zaviro::platform::VideoPlayer> play() {
    auto player = desktop.video().create(desktop.screens().find("DisplayVideoRawImage"));
    bool drawn = false;
    player->setFrameReadyHandler([&drawn](std::int64_t) { drawn = true; });
    player->setLooping(true);
    player->setUrl(url);
    player->setVolume(1.0);
    player->showPicture(true);
    player->setFrameReadyNotification(true);
    player->prepare();
    if (!until([&] { return player->isPrepared(); })) return nullptr;
    player->play();
    if (!until([&] { return drawn; })) return nullptr;
    player->setFrameReadyNotification(false);
    player->setFrameReadyHandler(nullptr);
    return player;
  }
};

std::optional<Stage> stage;

Stage& ready() {
  if (!stage) {
    stage.emplace();
    stage->play();  // the server makes the lesson on its first request
  }
  return *stage;
}

void TapToFirstFrame(benchmark::State& state) {
  Stage& s = ready();
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    auto player = s.play();
    if (player == nullptr) {
      state.SkipWithError("the lesson did not play");
      return;
    }
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
  }
}
BENCHMARK(TapToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void SeekToMiddle(benchmark::State& state) {
  Stage& s = ready();
  auto player = s.play();
  if (player == nullptr) {
    state.SkipWithError("the lesson did not play");
    return;
  }
  bool toggle = false;
  for (auto _ : state) {
    bool drawn = false;
    std::int64_t target = 0;
    // Only a frame at the new place counts, not one still on its way from before.
    player->setFrameReadyHandler([&drawn, &target](std::int64_t f) {
      drawn = drawn || (f >= target - 25 && f <= target + 25);
    });
    // Alternate between the middle and a tenth so that every seek moves.
    target = toggle ? player->frameCount() / 10 : player->frameCount() / 2;
    toggle = !toggle;
    QElapsedTimer t;
    t.start();
    player->setFrame(target);
    player->setFrameReadyNotification(true);
    if (!s.until([&] { return drawn; }, 10000)) {
      state.SkipWithError("no frame at the new place after the seek");
      return;
    }
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    player->setFrameReadyNotification(false);
  }
}
BENCHMARK(SeekToMiddle)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ensureDisplay();
  zaviro::platform::QtDesktop::prepareProcess();
  {
    QGuiApplication application(argc, argv);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans Arabic"), 11));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stage.reset();
  }
  xvfb.stop();
  return 0;
}
