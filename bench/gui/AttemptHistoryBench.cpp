// The attempt history with 10, 1,000, 10,000 and 100,000 attempts, answered
// by a scripted server on loopback, in the real window: the time from opening
// the screen to the first frame drawn with its lines, the resident memory that
// adds, the longest pause of the interface thread and between two frames
// meanwhile, and the time from
// leaving to the next screen's first frame. Each size runs in a process of its
// own, so one size's heap does not colour the next. What it checks (printed at
// the end): 10,000 attempts within 150 ms and 20 MB of 10 attempts.
// Runs under the display given, or a private Xvfb.
//
//   bench_AttemptHistoryBench [--ui_folder=DIR] [benchmark flags]
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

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
#include "platform/qt/QtElement.h"
#include "support/StubServer.h"
#include "support/TempFolder.h"
#include "wire/JsonMapper.h"

namespace {

namespace screens = zaviro::core::screens;
using Steady = std::chrono::steady_clock;

zaviro::testsupport::PrivateXvfb xvfb;
std::string uiFolder = ZAVIRO_SOURCE_UI_DIR;  // another folder compares two layouts

struct Figures {
  double openMs = -1, rssMb = 0, longestFrameGapMs = 0, longestStallMs = 0, leaveMs = -1;
};
std::map<long, Figures> figures;

double residentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

bool spin(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

std::string historyOf(long count) {
  zaviro::wire::AllExamAttemptsResponse history;
  history.Status = 1;
  history.Reason = 2;
  history.AttemptList.emplace();
  for (long i = 0; i < count; ++i) {
    zaviro::wire::AttemptList a;
    a.ExamAttemptId = 70000 + i;
    a.TitleSLang = "جبر - المستوى ١";
    a.AttemptDateString = "24/12/2026 10:15";
    a.TotalQuestions = 20;
    a.CorrectQuestions = static_cast<std::int32_t>((i * 7) % 21);
    history.AttemptList->push_back(a);
  }
  return zaviro::wire::toJson(history);
}

// In the child: the whole client on the history screen once.
Figures measure(long count, int argc, char** argv) {
  using namespace zaviro;
  Figures out;
  QGuiApplication application(argc, argv);
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans Arabic"), 11));
  testsupport::StubServer stub;
  const std::string body = historyOf(count);
  stub.on("POST", "/Game/GAA/{GAAR}", {200, body});

  testsupport::TempFolder data;
  platform::MemoryLog log;
  platform::SteadyClock clock;
  core::Scheduler scheduler(clock);
  core::GlobalData global;
  global.WebApiServerURL = stub.baseUrl();
  global.RelationGameLevelandStageId = 1021;
  global.LevelResultToDisplay = true;
  platform::PosixFiles files(data.path(), ZAVIRO_BUILD_ASSETS_DIR);
  platform::FileCredentialStore credentials(data.path(), log);
  platform::CurlHttpClient curl;
  api::SignedHttpClient http(curl, global, credentials);
  platform::QtDesktop desktop({uiFolder, ZAVIRO_BUILD_ASSETS_DIR}, log, clock);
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
  auto& host = desktop.screens();
  // Frames are drawn on the render thread: the state of a frame is read
  // while it is synchronised (the interface thread waits meanwhile), its
  // time taken when it is swapped.
  std::atomic<bool> watching{false}, linesSynced{false};
  std::atomic<std::int64_t> linesSwappedNs{0};
  Steady::time_point lastSwap{};
  double longestGap = 0;  // render thread only, read once it is quiet
  // Found on the interface thread once the screen is there.
  std::atomic<QQuickItem*> panel{nullptr};
  auto findPanel = [&] {
    if (panel != nullptr || host.currentScreen() != screens::AllAttempts) return;
    if (auto* e = dynamic_cast<platform::QtElement*>(host.find("AllAttemptContentPanel")))
      panel = qobject_cast<QQuickItem*>(e->object());
  };
  auto linesShown = [&] {
    QQuickItem* list = panel;
    if (list == nullptr) return false;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* child : (content != nullptr ? content : list)->childItems()) {
      if (child->objectName().startsWith("AllAttempts_PreFeb_Controller#") && child->isVisible() &&
          child->height() > 0)
        return true;
    }
    return false;
  };
  QObject::connect(
      &desktop.window(), &QQuickWindow::afterSynchronizing, &desktop.window(),
      [&] {
        if (watching && !linesSynced && linesShown()) linesSynced = true;
      },
      Qt::DirectConnection);
  QObject::connect(
      &desktop.window(), &QQuickWindow::frameSwapped, &desktop.window(),
      [&] {
        const auto now = Steady::now();
        if (watching && lastSwap != Steady::time_point{})
          longestGap = std::max(longestGap,
                                std::chrono::duration<double, std::milli>(now - lastSwap).count());
        lastSwap = now;
        if (linesSynced && linesSwappedNs == 0)
          linesSwappedNs =
              std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
      },
      Qt::DirectConnection);
  desktop.show();
  // The screen the history is reached from, drawn and settled.
  client.start(screens::ExamResultLevel);
  if (!spin([&] { return drawn == screens::ExamResultLevel; }, 120'000)) {
    std::fprintf(stderr, "%ld attempts: the result screen was not drawn\n", count);
    return out;
  }
  // The interface thread's longest pause: a timer due every 5 ms that the
  // event loop could not serve (frames are drawn only when something
  // changes, so the gap between frames alone says nothing).
  double longestStall = 0;
  Steady::time_point lastTick{};
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const auto now = Steady::now();
    if (watching && lastTick != Steady::time_point{})
      longestStall =
          std::max(longestStall, std::chrono::duration<double, std::milli>(now - lastTick).count());
    lastTick = now;
  });
  ticker.start();
  spin([] { return false; }, 300);

  const double rssBefore = residentMb();
  const auto opened = Steady::now();
  lastSwap = opened;
  watching = true;
  host.open(screens::AllAttempts);
  desktop.wake();
  if (!spin(
          [&] {
            findPanel();
            return linesSwappedNs != 0;
          },
          120'000)) {
    std::fprintf(stderr, "%ld attempts: no line was drawn\n", count);
    return out;
  }
  out.openMs = std::chrono::duration<double, std::milli>(
                   std::chrono::nanoseconds(linesSwappedNs.load()) - opened.time_since_epoch())
                   .count();
  // Whatever the screen still does in its first seconds, then its memory.
  spin([] { return false; }, 1500);
  watching = false;
  spin([] { return false; }, 50);
  out.longestFrameGapMs = longestGap;
  out.longestStallMs = longestStall;
  out.rssMb = residentMb() - rssBefore;

  drawn.clear();
  const auto leaving = Steady::now();
  client.invoke("BackToExamResultPage", {});
  desktop.wake();
  if (spin([&] { return drawn == screens::ExamResultLevel; }, 120'000))
    out.leaveMs = std::chrono::duration<double, std::milli>(Steady::now() - leaving).count();
  return out;
}

Figures inChild(long count, int argc, char** argv) {
  Figures f;
  int channel[2];
  if (::pipe(channel) != 0) return f;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    const Figures mine = measure(count, argc, argv);
    (void)!::write(channel[1], &mine, sizeof mine);
    ::_exit(0);
  }
  ::close(channel[1]);
  if (::read(channel[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) f = Figures{};
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return f;
}

void AttemptHistory(benchmark::State& state, int argc, char** argv) {
  const long count = state.range(0);
  for (auto _ : state) {
    // A child that could not start (the private display still coming up) is
    // tried once more.
    Figures f;
    for (int attempt = 0; attempt < 2 && f.openMs < 0; ++attempt) f = inChild(count, argc, argv);
    if (f.openMs < 0) {
      state.SkipWithError("the history was not drawn");
      return;
    }
    figures[count] = f;
    state.SetIterationTime(f.openMs / 1000);
    state.counters["first_frame_ms"] = f.openMs;
    state.counters["added_rss_mb"] = f.rssMb;
    state.counters["longest_frame_gap_ms"] = f.longestFrameGapMs;
    state.counters["longest_stall_ms"] = f.longestStallMs;
    state.counters["leave_ms"] = f.leaveMs;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') xvfb.start();
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--ui_folder=", 12) == 0) {
      uiFolder = argv[i] + 12;
    } else {
      rest.push_back(argv[i]);
    }
  }
  argc = static_cast<int>(rest.size());
  argv = rest.data();
  zaviro::platform::QtDesktop::prepareProcess();
  for (long n : {10L, 1'000L, 10'000L, 100'000L}) {
    benchmark::RegisterBenchmark("AttemptHistory", AttemptHistory, argc, argv)
        ->Arg(n)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  xvfb.stop();
  if (figures.count(10) == 0 || figures.count(10'000) == 0) return 0;  // filtered
  const Figures& few = figures[10];
  const Figures& many = figures[10'000];
  const bool ok = many.openMs - few.openMs <= 150 && many.rssMb - few.rssMb <= 20;
  std::printf(
      "\n10,000 attempts: first frame %+.0f ms, memory %+.1f MB against 10 (needs <= 150 "
      "ms, <= 20 MB): %s\n",
      many.openMs - few.openMs, many.rssMb - few.rssMb, ok ? "met" : "NOT MET");
  return ok ? 0 : 1;
}
