// Figures of the desktop client on this machine:
//   FirstFrame        process start of `zaviro` to the first drawn frame of the
//                     loading screen (spawned program; its own report and the
//                     spawn-to-report time)
//   IdleCpu           CPU of the running program on the sign-in options screen
//   ResidentMemory    the window on "zaviroLogin", then with a web page open
//                     (this process, and with the web engine's helpers)
// Runs under the display given, or a private Xvfb.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QQuickView>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gui/PrivateXvfb.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/qt/QtDesktop.h"

// Measures two kinds of subject: a spawned copy of the program, observed through its log pipe and
// /proc, and a QtDesktop window built inside the benchmark process itself. ProgramHome supplies
// folders and settings, Program starts the executable and reads its log, and a matching log line
// tells a benchmark that the state to measure has been reached. The in-process cases pump Qt
// events with spin until a frame or page load is counted, then read memory from /proc. Results
// leave as manual iteration times or as named counters. A display must be settled before either
// kind starts, and a ProgramHome must outlive the Programs using it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A display for the program and the window when there is none.
zaviro::testsupport::PrivateXvfb xvfb;

void ensureDisplay() {
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as unset.
  if (display == nullptr || *display == '\0') xvfb.start();
}

// A temporary home for the spawned program: its own settings, data and caches.
struct ProgramHome {
  // The name holds only this process's id, so two homes alive at once in one process would share a
  // folder, and the first to go would delete it for both.
  fs::path root;
  explicit ProgramHome(const std::string& screenshots) {
    root = fs::temp_directory_path() / ("zaviro-bench-" + std::to_string(getpid()));
    fs::create_directories(root / "config" / "zaviro");
    fs::create_directories(root / "data");
    std::ofstream(root / "config" / "zaviro" / "settings.json")
        << "{\"ScreenshotFolder\": \"" << screenshots << "\"}\n";
  }
  ~ProgramHome() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// The program, running, with its log read line by line.
class Program {
 public:
  // If the pipe cannot be made, pid and fd_ both stay -1. If only the spawn fails, the pipe has no
  // writer left once the parent closes its end, so waitFor meets end of file and returns nothing
  // instead of using up its timeout.
  explicit Program(const ProgramHome& home) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both stderr and stdout go into the one pipe, so waitFor sees a log line whichever stream it
    // was written to. The child drops the read end, which only the parent uses.
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      // The home's own folders replace any given: a second entry of a name
      // would not be the one read.
      if (entry.starts_with("XDG_CONFIG_HOME=") || entry.starts_with("XDG_DATA_HOME=") ||
          entry.starts_with("XDG_CACHE_HOME="))
        continue;
      env.emplace_back(entry);
    }
    env.push_back("XDG_CONFIG_HOME=" + (home.root / "config").string());
    env.push_back("XDG_DATA_HOME=" + (home.root / "data").string());
    // The program's own caches (compiled QML, Qt's pipelines) start empty as
    // in a new home. The graphics driver's shader cache is the system's,
    // shared with every program: it stays where it is, since with the
    // software renderer here its first fill alone takes most of a second.
    if (std::getenv("MESA_SHADER_CACHE_DIR") == nullptr) {
      const char* cache = std::getenv("XDG_CACHE_HOME");
      const char* user = std::getenv("HOME");
      // Picks the folder the driver would use without the override below: with no XDG_CACHE_HOME
      // and HOME=/home/u the entry becomes /home/u/.cache/mesa_shader_cache. It reads the parent's
      // own environment, because the child's XDG_CACHE_HOME points into the temporary home.
      const fs::path driver = cache != nullptr && *cache != '\0' ? fs::path(cache)
                              : user != nullptr                  ? fs::path(user) / ".cache"
                                                                 : fs::temp_directory_path();
      env.push_back("MESA_SHADER_CACHE_DIR=" + (driver / "mesa_shader_cache").string());
    }
    env.push_back("XDG_CACHE_HOME=" + (home.root / "cache").string());
    // Pointers are taken only after the last push_back into env: growing the vector may move the
    // strings and leave earlier pointers dangling.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(ZAVIRO_PROGRAM), nullptr};
    // Taken before the spawn call, so the cost of creating the process is part of the first-frame
    // time.
    started = Clock::now();
    if (posix_spawn(&pid, ZAVIRO_PROGRAM, &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the write end, or read() would never report end of file
    // after the program exits.
    close(out[1]);
    fd_ = out[0];
  }
  ~Program() {
    // The guard matters beyond skipping a program that never started: kill() with -1 would signal
    // every process this user may signal. Waiting for the exit keeps runs from overlapping and
    // lets the home be removed after the program has gone.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  // The first log line matching `pattern`, within `timeout`.
  std::optional<std::smatch> waitFor(const std::regex& pattern, std::chrono::milliseconds timeout,
                                     std::string& line) {
    // Lines are consumed as they are tested, so a line passed over here cannot be found by a later
    // call, while those after the match stay in buffer_ for it. The caller supplies `line` because
    // the returned smatch holds iterators into that string: it must stay alive and unchanged while
    // the match is read. End of file and the deadline both give nullopt.
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      auto newline = buffer_.find('\n');
      if (newline != std::string::npos) {
        line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        std::smatch match;
        if (std::regex_search(line, match, pattern)) return match;
        continue;
      }
      pollfd p{fd_, POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // At least 1 ms is passed, since the remainder can round to 0 or fall below it, and a
      // negative timeout makes poll() wait without limit. A timeout or an interrupted call goes
      // back to the deadline check.
      if (poll(&p, 1, static_cast<int>(std::max<long long>(1, left.count()))) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    return std::nullopt;
  }

  // CPU seconds the program has used so far (user and system, all threads).
  double cpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name sits in parentheses and may itself contain spaces or brackets, so fields
    // are counted from the last ')'. Skipping two characters lands on field 3, the state, which is
    // why the loop starts at 3 and finds utime at 14 and stime at 15.
    const auto close = stat.rfind(')');
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    // The fields are in clock ticks: 200 user and 50 system ticks at 100 per second give 2.5
    // seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // -1 while no program is running.
  pid_t pid = -1;
  Clock::time_point started;

 private:
  int fd_ = -1;
  // Bytes read but not yet handed out as lines, including an unfinished last line, kept between
  // calls.
  std::string buffer_;
};

void FirstFrame(benchmark::State& state) {
  // One home serves every iteration, so only the first run finds its caches empty. That is why the
  // first report gets a counter apart from the mean: reports of 400, 300 and 200 ms give 400 and
  // 300.
  ProgramHome home("");
  std::vector<double> reported;
  for (auto _ : state) {
    Program program(home);
    std::string line;
    static const std::regex drawn(R"(First frame of Loading drawn (\d+) ms)");
    auto match = program.waitFor(drawn, std::chrono::seconds(20), line);
    const double seconds = std::chrono::duration<double>(Clock::now() - program.started).count();
    if (!match) {
      state.SkipWithError("the program did not report its first frame");
      break;
    }
    // Only spawn to report is timed; stopping the program at the end of the iteration is left out.
    state.SetIterationTime(seconds);
    reported.push_back(std::stod((*match)[1].str()));
  }
  if (!reported.empty()) {
    double sum = 0;
    for (double r : reported) sum += r;
    state.counters["reported_ms_first_run"] = reported.front();
    state.counters["reported_ms_mean"] = sum / static_cast<double>(reported.size());
  }
}
BENCHMARK(FirstFrame)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

// Declared ahead for IdleCpu without the default for `field`, which the definition adds, so calls
// above the definition must pass all three arguments.
double residentMegabytes(pid_t root, bool descendants, const std::string& field);

void IdleCpu(benchmark::State& state) {
  const fs::path shots =
      fs::temp_directory_path() / ("zaviro-bench-shots-" + std::to_string(getpid()));
  ProgramHome home(shots.string());
  for (auto _ : state) {
    Program program(home);
    std::string line;
    static const std::regex options(R"(Screenshot .*ZaviroLoginOptions\.png)");
    if (!program.waitFor(options, std::chrono::seconds(30), line)) {
      state.SkipWithError("the program did not reach the sign-in options");
      break;
    }
    // Settle after the change, then measure a quiet stretch.
    program.waitFor(std::regex("^$a"), std::chrono::seconds(2), line);
    const double before = program.cpuSeconds();
    const auto start = Clock::now();
    program.waitFor(std::regex("^$a"), std::chrono::seconds(10), line);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double used = program.cpuSeconds() - before;
    state.SetIterationTime(wall);
    // Relative to one core, so 0.3 s of CPU over 10 s is 3 percent, and several busy threads can
    // pass 100.
    state.counters["cpu_percent_of_a_core"] = 100.0 * used / wall;
    state.counters["rss_mb_program_on_login_options"] =
        residentMegabytes(program.pid, false, "VmRSS:");
    state.counters["anon_mb_program_on_login_options"] =
        residentMegabytes(program.pid, false, "RssAnon:");
  }
  std::error_code ec;
  fs::remove_all(shots, ec);
}
BENCHMARK(IdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Resident set of a process and, with `descendants`, of its child processes;
// `field` "VmRSS:" for everything, "RssAnon:" for its private memory alone
// (without the shared libraries mapped in).
double residentMegabytes(pid_t root, bool descendants, const std::string& field = "VmRSS:") {
  std::map<pid_t, pid_t> parents;
  std::map<pid_t, double> rss;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names in /proc are processes. One that ends before its status is read leaves
    // parent 0 and size 0, and so adds nothing.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    std::string key;
    pid_t ppid = 0;
    double kb = 0;
    std::string line;
    while (std::getline(status, line)) {
      std::istringstream in(line);
      in >> key;
      if (key == "PPid:") in >> ppid;
      if (key == field) in >> kb;
    }
    const pid_t pid = std::stoi(name);
    parents[pid] = ppid;
    rss[pid] = kb;
  }
  double total = rss[root];
  if (descendants) {
    for (const auto& [pid, kb] : rss) {
      // Climbs from each process through its parents until it meets root or runs out. With root
      // 100, child 101 and grandchild 102, the walk from 102 visits 101, then 100, and counts it.
      // Starting at the parent keeps root, already in the total, from being added twice. An
      // unknown parent reads as 0 and ends the climb.
      for (pid_t p = parents[pid]; p > 1; p = parents[p]) {
        if (p == root) {
          total += kb;
          break;
        }
      }
    }
  }
  // /proc gives kB, so 204800 becomes 200.
  return total / 1024.0;
}

// `done` is tested before the time, so a condition already met succeeds whatever the budget.
// Callers pass a condition that is never true to let the window run for a fixed time.
bool spin(const std::function<bool()>& done, int budgetMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > budgetMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

void ResidentMemory(benchmark::State& state) {
  zaviro::platform::MemoryLog log;
  zaviro::platform::SteadyClock clock;
  const fs::path assets =
      fs::temp_directory_path() / ("zaviro-bench-page-" + std::to_string(getpid()));
  fs::create_directories(assets / "Conduction");
  std::ofstream(assets / "Conduction" / "Page.html")
      << "<!doctype html><html><head><meta charset='utf-8'><script>function show(t){"
         "document.getElementById('q').textContent=t;send('shown');}</script></head>"
         "<body dir='rtl'><h1 id='q'>سؤال</h1><p>صفحة لقياس الذاكرة</p></body></html>";
  for (auto _ : state) {
    zaviro::platform::QtDesktop desktop({ZAVIRO_SOURCE_UI_DIR, assets}, log, clock);
    desktop.show();
    desktop.screens().open("zaviroLogin");
    desktop.screens().update();
    int drawn = 0;
    QObject::connect(&desktop.window(), &QQuickWindow::frameSwapped, [&] { ++drawn; });
    // Asks for a fresh frame, so that frameSwapped fires after the handler is connected even if
    // the screen has nothing new to draw.
    desktop.window().update();
    spin([&] { return drawn > 0; }, 10'000);
    // Half a second more of events lets work that follows the first frame finish before memory is
    // read.
    spin([] { return false; }, 500);
    state.counters["rss_mb_zaviroLogin"] = residentMegabytes(getpid(), false);
    state.counters["anon_mb_zaviroLogin"] = residentMegabytes(getpid(), false, "RssAnon:");

    int loaded = 0;
    desktop.webView().setLoadedHandler([&] { ++loaded; });
    desktop.webView().open("/Conduction/Page.html");
    spin(
        [&] {
          desktop.webView().deliver();
          return loaded > 0;
        },
        20'000);
    // Calls the function defined in the page written above, so it has to come after the load.
    desktop.webView().runScript("show('٢ + ٣ = ؟')");
    spin([] { return false; }, 1000);
    state.counters["rss_mb_with_page"] = residentMegabytes(getpid(), false);
    state.counters["rss_mb_with_page_and_helpers"] = residentMegabytes(getpid(), true);
    state.counters["anon_mb_with_page_and_helpers"] = residentMegabytes(getpid(), true, "RssAnon:");
    desktop.webView().close();
  }
  std::error_code ec;
  fs::remove_all(assets, ec);
}
// No manual time here: the iteration time includes the deliberate pauses, and the counters carry
// the result.
BENCHMARK(ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Proportional set size (shared pages divided among their users) of a
// process and its descendants, from smaps_rollup.
double proportionalMegabytes(pid_t root) {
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
  double total = 0;
  for (const auto& [pid, ppid] : parents) {
    bool mine = pid == root;
    // parents[p] may insert an entry while the map is being iterated; std::map keeps its iterators
    // valid through that.
    for (pid_t p = ppid; !mine && p > 1; p = parents[p]) mine = p == root;
    if (!mine) continue;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line, key;
    while (std::getline(rollup, line)) {
      std::istringstream in(line);
      in >> key;
      double kb = 0;
      if (key == "Pss:" && in >> kb) total += kb;
    }
  }
  return total / 1024.0;
}

// The program's window with the real exam page open and a question drawn.
void ExamPageMemory(benchmark::State& state) {
  zaviro::platform::MemoryLog log;
  zaviro::platform::SteadyClock clock;
  for (auto _ : state) {
    zaviro::platform::QtDesktop desktop({ZAVIRO_SOURCE_UI_DIR, ZAVIRO_BUILD_ASSETS_DIR}, log,
                                        clock);
    desktop.show();
    desktop.screens().open("ExamConduction");
    desktop.screens().update();
    int loaded = 0;
    desktop.webView().setLoadedHandler([&] { ++loaded; });
    desktop.webView().open("/Conduction/ExamConduction.html");
    spin(
        [&] {
          desktop.webView().deliver();
          return loaded > 0;
        },
        20'000);
    desktop.webView().runScript(
        "updateQSrNo(1,1,3);displayItemSingle({\"nAssessmentItemId\":1,\"nAssessmentQuestion\":"
        "{\"Id\":1,\"RtfQuestion\":\"<p>ما ناتج ٢ + ٣؟</p>\"},\"nAssessmentItemOption\":["
        "{\"Id\":11,\"OptionRtfText\":\"٤\"},{\"Id\":12,\"OptionRtfText\":\"٥\"}]},0,0);"
        "updateQTMinSec(10,20,0,20)");
    spin([] { return false; }, 1500);
    // The resident figure covers this process alone, while the proportional one covers the helpers
    // too, so the two do not differ by the helpers' size only.
    state.counters["rss_mb_main_with_exam_page"] = residentMegabytes(getpid(), false);
    state.counters["pss_mb_with_exam_page_and_helpers"] = proportionalMegabytes(getpid());
    desktop.webView().close();
  }
}
BENCHMARK(ExamPageMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ensureDisplay();
  zaviro::platform::QtDesktop::prepareProcess();
  {
    // The inner scope destroys the application, and with it the connection to the display, before
    // the private server is stopped. Building it ahead of benchmark::Initialize lets Qt remove its
    // own options from argv first.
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
