// From the tap on a subject to the first drawn frame of its thirty-level
// list: the client's own pieces in the real window (Qt screen host, Qt list
// item pool, frame loop on the steady clock, libcurl, SQLite files), signed
// in to the reference server on loopback, which holds a played start stage
// and levels of the subject in every state. Each iteration goes back to the
// subject screen and taps again; the pool's count of item objects made shows
// that later fills reuse the first fill's items (and, warmed up, that the
// first fill reuses the items the warm-up made).
// Runs under the display given, or a private Xvfb.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "api/SignedHttpClient.h"
#include "core/Application.h"
#include "core/GlobalData.h"
#include "core/Scheduler.h"
#include "core/ScreenNames.h"
#include "game/GameScreens.h"
#include "game/desktop/DesktopPlatform.h"
#include "gui/PrivateXvfb.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/ScriptedSocialSignIn.h"
#include "platform/posix/FileCredentialStore.h"
#include "platform/posix/PosixFiles.h"
#include "platform/qt/QtDesktop.h"
#include "stages/ServerSide.h"
#include "support/ReferenceServer.h"
#include "support/TempFolder.h"

namespace {

namespace screens = zaviro::core::screens;
using zaviro::stages::testing::levelId;

zaviro::testsupport::PrivateXvfb xvfb;

// Runs Qt's events until `done`, at most `ms` of real time.
bool spin(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

void TapSubjectToFirstFrameOfItsLevels(benchmark::State& state) {
  using namespace zaviro;
  // A fresh cache folder: the first openings pay for compiling as on a new
  // installation. Argument 1: warmed up as the program does while its
  // loading screen shows; 0: not.
  const bool warmed = state.range(0) == 1;
  zaviro::testsupport::TempFolder cache;
  qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.path().string()));
  testsupport::ReferenceServer server;
  {
    // Another device of the user: start stage done, geometry under way.
    stages::testing::ServerSide elsewhere(server.baseUrl(), server.options().demoEmail,
                                          server.options().demoPassword);
    elsewhere.chooseQudrat();
    elsewhere.play(core::GlobalData::QudratStartRealationGameStageId, true);
    for (int n = 1; n <= 6; ++n) elsewhere.play(levelId(6, n));
    elsewhere.play(levelId(6, 7), false, false);
    elsewhere.openLevel(levelId(6, 8));
  }

  testsupport::TempFolder data;
  platform::MemoryLog log;
  platform::SteadyClock clock;
  core::Scheduler scheduler(clock);
  core::GlobalData global;
  global.WebApiServerURL = server.baseUrl();
  platform::PosixFiles files(data.path(), ZAVIRO_BUILD_ASSETS_DIR);
  platform::FileCredentialStore credentials(data.path(), log);
  platform::CurlHttpClient curl;
  api::SignedHttpClient http(curl, global, credentials);
  platform::QtDesktop desktop({ZAVIRO_SOURCE_UI_DIR, ZAVIRO_BUILD_ASSETS_DIR}, log, clock);
  platform::ScriptedFacebookSdk facebook;
  platform::ScriptedGoogleSignIn google;
  game::DesktopPlatform wiring(desktop, {files, credentials, log, facebook, google, http,
                                         [&] { return global.WebApiServerURL; },
                                         [] { return std::string("bench-device"); }});
  platform::Platform& platform = wiring.platform();
  core::Application client(platform, scheduler, global);
  game::registerGameScreens(client.registry());
  desktop.startFrames({[&] { client.frame(); },
                       [&] { return scheduler.wantsNextFrame() || http.inFlight() > 0; },
                       [&] { return scheduler.nextDue(); }});
  std::string drawn;
  QObject::connect(&desktop, &platform::QtDesktop::screenDrawn,
                   [&](const QString& name) { drawn = name.toStdString(); });
  desktop.show();
  if (warmed) {
    desktop.warmUp();
    if (!spin([&] { return desktop.warm(); }, 30'000)) {
      state.SkipWithError("the warm-up did not finish");
      return;
    }
  }

  // Signed in through the sign-in screen; the sync brings the levels.
  client.start(screens::zaviroLogin);
  auto& host = desktop.screens();
  if (!spin([&] { return host.currentScreen() == screens::zaviroLogin; }, 20'000)) {
    state.SkipWithError("no sign-in screen");
    return;
  }
  host.find("txtUserName")->setText(server.options().demoEmail);
  host.find("Password")->setText(server.options().demoPassword);
  client.invoke("AuthenticateUser", {});
  desktop.wake();
  if (!spin([&] { return host.currentScreen() == screens::QudratStages; }, 20'000)) {
    state.SkipWithError("no map");
    return;
  }

  // The warm-up makes the level items ahead: the first fill then makes none.
  const std::size_t madeAhead = desktop.listItems().created();
  std::size_t madeByFirstFill = 0;
  double firstFillMs = 0;
  bool first = true;
  for (auto _ : state) {
    host.open(screens::Qudrat_Quantitative_Subjects);
    desktop.wake();
    if (!spin(
            [&] {
              return host.currentScreen() == screens::Qudrat_Quantitative_Subjects &&
                     drawn == screens::Qudrat_Quantitative_Subjects;
            },
            20'000)) {
      state.SkipWithError("no subject screen");
      return;
    }
    spin([] { return false; }, 50);
    drawn.clear();
    const auto started = std::chrono::steady_clock::now();
    // What a tap on the subject's card does.
    host.tapped(QStringLiteral("btnSubjectGeometry"),
                QStringLiteral("Navigate_To_QudratNumberSubjectLevels"), {});
    if (!spin([&] { return drawn == screens::QudratSubjectLevels; }, 20'000)) {
      state.SkipWithError("the level list was not drawn");
      return;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    state.SetIterationTime(took.count());
    if (first) {
      firstFillMs = took.count() * 1000;
      madeByFirstFill = desktop.listItems().created() - madeAhead;
      first = false;
    }
  }
  // The first fill makes the items (and compiles the item's component).
  state.counters["first_fill_ms"] = firstFillMs;
  state.counters["items_made_ahead"] = static_cast<double>(madeAhead);
  state.counters["items_made_by_first_fill"] = static_cast<double>(madeByFirstFill);
  state.counters["items_made_by_later_fills"] =
      static_cast<double>(desktop.listItems().created() - madeAhead - madeByFirstFill);
  state.counters["items_in_use"] = static_cast<double>(desktop.listItems().inUse());
}
BENCHMARK(TapSubjectToFirstFrameOfItsLevels)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') xvfb.start();
  zaviro::platform::QtDesktop::prepareProcess();
  {
    QGuiApplication application(argc, argv);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans Arabic"), 11));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  xvfb.stop();
  return 0;
}
