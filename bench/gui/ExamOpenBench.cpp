// From opening the exam screen to its first question drawn in the page: the
// client's own pieces in the real window (Qt screen host, the exam page in Qt
// WebEngine, frame loop on the steady clock, libcurl, SQLite files), signed in
// to the reference server on loopback. Before each iteration a level is opened
// and started on the server and left in GlobalData and the database as the
// start screen leaves them; then the exam screen is opened and the clock runs
// until the page has drawn the question's options (a frame after they are in
// the page; asked every 5 ms). The first iteration pays for starting the web engine.
// Also: resident memory of this process with the exam page open, and the
// proportional set size with the web engine's helper processes; and this
// process's resident memory with the exam open for the second time and for
// the last time (twenty opens and closes: what reopening keeps).
// Runs under the display given, or a private Xvfb.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "api/SignedHttpClient.h"
#include "core/Application.h"
#include "core/GlobalData.h"
#include "core/Scheduler.h"
#include "core/ScreenNames.h"
#include "database/DatabaseManager.h"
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
#include "support/ExamTaker.h"
#include "support/ReferenceServer.h"
#include "support/SqliteFile.h"
#include "support/TempFolder.h"
#include "wire/JsonMapper.h"

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kGeometryLevel = 1001;

zaviro::testsupport::PrivateXvfb xvfb;

bool spin(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  return true;
}

std::map<std::string, std::string> shippedLabels() {
  std::map<std::string, std::string> labels;
  QFile file(
      QString::fromStdString((fs::path(ZAVIRO_BUILD_ASSETS_DIR) / "zavirodata_ar.json").string()));
  if (!file.open(QIODevice::ReadOnly)) return labels;
  const auto items = QJsonDocument::fromJson(file.readAll()).object().value("LocalizationItems");
  for (const auto& item : items.toArray()) {
    const auto object = item.toObject();
    labels.emplace(object.value("key").toString().toStdString(),
                   object.value("value").toString().toStdString());
  }
  return labels;
}

// Parent of every process, from /proc.
std::map<pid_t, pid_t> processParents() {
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    std::string line, key;
    while (std::getline(status, line)) {
      std::istringstream in(line);
      in >> key;
      if (key == "PPid:") in >> parents[std::stoi(name)];
    }
  }
  return parents;
}

// Sum of `field` in `file` ("status" or "smaps_rollup") of `root` and, with
// `descendants`, of its child processes, in MB.
double megabytes(pid_t root, bool descendants, const std::string& file, const std::string& field) {
  const auto parents = processParents();
  double total = 0;
  for (const auto& [pid, ppid] : parents) {
    bool mine = pid == root;
    for (pid_t p = ppid; descendants && !mine && p > 1;) {
      mine = p == root;
      auto up = parents.find(p);
      p = up == parents.end() ? 0 : up->second;
    }
    if (!mine) continue;
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line, key;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      words >> key;
      double kb = 0;
      if (key == field && words >> kb) total += kb;
    }
  }
  return total / 1024.0;
}

void OpenExamScreenToFirstQuestionDrawn(benchmark::State& state) {
  using namespace zaviro;
  // A fresh cache folder: the first openings pay for compiling as on a new
  // installation. Argument 1: warmed up as the program does while its
  // loading screen shows; 0: not.
  const bool warmed = state.range(0) == 1;
  zaviro::testsupport::TempFolder cache;
  qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.path().string()));
  testsupport::ReferenceServer server;
  testsupport::ExamTaker taker{server.baseUrl()};
  testsupport::TempFolder data;
  platform::MemoryLog log;
  platform::SteadyClock clock;
  core::Scheduler scheduler(clock);
  core::GlobalData global;
  global.WebApiServerURL = server.baseUrl();
  global.LoggedInUserDetail =
      taker.signIn(server.options().demoEmail, server.options().demoPassword);
  global.CatExamModuleId = testsupport::ExamTaker::module;
  global.localizedKeyValues = shippedLabels();
  platform::PosixFiles files(data.path(), ZAVIRO_BUILD_ASSETS_DIR);
  platform::FileCredentialStore credentials(data.path(), log);
  credentials.set(api::SignedHttpClient::tokenKey(taker.profileId()), taker.token());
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
  desktop.screens().setListener(&client);
  scheduler.addFrameStartHook([&] { desktop.webView().deliver(); });
  desktop.startFrames({[&] { client.frame(); },
                       [&] { return scheduler.wantsNextFrame() || http.inFlight() > 0; },
                       [&] { return scheduler.nextDue(); }});
  desktop.show();
  if (warmed) {
    desktop.warmUp();
    if (!spin([&] { return desktop.warm(); }, 30'000)) {
      state.SkipWithError("the warm-up did not finish");
      return;
    }
  }

  const int port = std::stoi(server.baseUrl().substr(server.baseUrl().rfind(':') + 1));
  httplib::Client api("127.0.0.1", port);
  api.set_default_headers({{"Authorization", "Bearer " + taker.token()}});
  // The level opened and its attempt started, as the start screen leaves them.
  // The level opened and its attempt started, as the start screen leaves
  // them; the attempt of the iteration before is finished first.
  std::int64_t scopeId = 0, attemptId = 0;
  auto startLevel = [&]() -> bool {
    if (scopeId == 0) {
      wire::UnLockLevelRequest unlock{taker.profileId(), kGeometryLevel,
                                      testsupport::ExamTaker::module};
      auto opened = api.Post("/Game/UL/{ULR}", wire::toJson(unlock), "application/json");
      auto scope = wire::fromJson<wire::UnlockLevelResponse>(opened ? opened->body : "");
      if (!scope || scope->Status != 1) return false;
      scopeId = scope->ExamScopeMainId;
    } else {
      wire::FinishExamRequest finish{attemptId, testsupport::ExamTaker::module, taker.profileId()};
      auto finished = api.Post("/Game/FE/{FER}", wire::toJson(finish), "application/json");
      if (!finished || finished->status != 200) return false;
    }
    auto started = api.Get(("/Game/SE/" + std::to_string(scopeId) + "/2/1").c_str());
    auto u = wire::fromJson<wire::UnlockLevelResponse>(started ? started->body : "");
    if (!u || !u->ExamQuestions || u->ExamQuestions->empty()) {
      std::fprintf(stderr, "start: %s\n", started ? started->body.substr(0, 300).c_str() : "");
      return false;
    }
    attemptId = u->ExamAttemptId;
    global.UnlockLevelResponse = *u;
    db::DatabaseManager dm(platform, global);
    dm.DumpExamAttemptDataWithAnswers(*u);
    testsupport::SqliteFile file(data.path() / "ZAVIRO.s3db");
    file.exec(
        "INSERT INTO UserAttempts (UserProfileId, RelationGameLevelandStageId, ExamAttemptId, "
        "ExamScopeMainId, MyScore, LevelStatus, ConsumedTimeMinutePart, "
        "ConsumedTimeSecondPart, AttemptedSection) VALUES (" +
        std::to_string(taker.profileId()) + ", " + std::to_string(kGeometryLevel) + ", " +
        std::to_string(u->ExamAttemptId) + ", " + std::to_string(u->ExamScopeMainId) +
        ", 0, 3, 0, 0, 0)");
    return true;
  };
  auto pageSaid = [&](const std::string& text) {
    for (const auto& e : log.entries())
      if (e.text.find(text) != std::string::npos) return true;
    return false;
  };
  // Asked until the options are in the page; answered a frame later.
  const std::string probe =
      "if (document.querySelectorAll('#options input').length > 0) "
      "requestAnimationFrame(function () { console.log('bench-question-drawn'); })";

  double firstMs = 0, laterTotalMs = 0, laterSlowestMs = 0;
  int later = 0, opens = 0;
  double rssSecondOpen = 0, rssLastOpen = 0;
  bool first = true;
  for (auto _ : state) {
    state.PauseTiming();
    if (!startLevel()) {
      state.SkipWithError("the level did not start on the server");
      return;
    }
    log.clear();
    state.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    desktop.screens().open("ExamConduction");
    desktop.wake();
    QElapsedTimer sinceProbe;
    sinceProbe.start();
    if (!spin(
            [&] {
              // Every 5 ms at most: a flood of scripts would slow the page.
              if (desktop.webView().isOpen() && sinceProbe.elapsed() >= 5) {
                desktop.webView().runScript(probe);
                sinceProbe.restart();
              }
              return pageSaid("bench-question-drawn");
            },
            30'000)) {
      state.SkipWithError("no question was drawn");
      return;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    state.SetIterationTime(took.count());
    if (!first) {
      ++later;
      laterTotalMs += took.count() * 1000;
      laterSlowestMs = std::max(laterSlowestMs, took.count() * 1000);
    }
    ++opens;
    if (opens == 2 || opens == static_cast<int>(state.max_iterations)) {
      spin([] { return false; }, 1000);
      (opens == 2 ? rssSecondOpen : rssLastOpen) = megabytes(getpid(), false, "status", "VmRSS:");
    }
    if (first) {
      firstMs = took.count() * 1000;
      first = false;
      spin([] { return false; }, 1000);
      state.counters["rss_mb_with_exam_page"] = megabytes(getpid(), false, "status", "VmRSS:");
      state.counters["pss_mb_with_exam_page_and_helpers"] =
          megabytes(getpid(), true, "smaps_rollup", "Pss:");
    }
    // Away from the exam, so the next iteration opens it afresh.
    desktop.screens().open(core::screens::ZaviroExams);
    desktop.wake();
    spin([&] { return !desktop.webView().isOpen(); }, 5'000);
    spin([] { return false; }, 100);
  }
  state.counters["first_open_ms"] = firstMs;
  state.counters["later_open_mean_ms"] = later > 0 ? laterTotalMs / later : 0;
  state.counters["later_open_slowest_ms"] = laterSlowestMs;
  state.counters["rss_mb_second_open"] = rssSecondOpen;
  state.counters["rss_mb_last_open"] = rssLastOpen;
  state.counters["rss_mb_growth_second_to_last"] = rssLastOpen - rssSecondOpen;
}
BENCHMARK(OpenExamScreenToFirstQuestionDrawn)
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
