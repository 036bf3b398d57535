// Account passwords in a real Secret Service: a private session bus with a
// gnome-keyring daemon on it, both started (and stopped) by the test itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Log.h"
#include "platform/qt/SecretServiceCredentialStore.h"

namespace zaviro::testsupport {
namespace {

// The shell does the lookup: command -v exits with 0 when it can resolve the name, and its output
// is thrown away because only the exit status counts. The name goes into the shell line as it
// stands, so it has to be a plain command name.
bool haveCommand(const char* name) {
  const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

// Gives each test a temporary folder, an environment pointing into it and a running bus. The
// keyring is left to the test: one that calls startKeyring() has a Secret Service, one that
// doesn't has a bus without any.
class SessionBus : public ::testing::Test {
 protected:
  // The order matters: the folders exist before the bus listens in one of them, and the
  // environment is set before fork() so that both daemons inherit it. A failed ASSERT leaves SetUp
  // early and skips the test body, but TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(haveCommand("dbus-daemon") && haveCommand("gnome-keyring-daemon"))
        << "dbus and gnome-keyring are installed by scripts/setup.sh";
    folder_ =
        std::filesystem::temp_directory_path() / ("zaviro-keyring-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_ / "data");
    std::filesystem::create_directories(folder_ / "run");
    ::chmod((folder_ / "run").c_str(), 0700);
    // These three variables keep the keyring's files in the temporary folder, away from the
    // keyring of the person running the tests.
    setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
    setenv("HOME", folder_.c_str(), 1);

    // A bus of our own without service files: nothing starts on it by
    // activation, only what the test starts.
    const auto config = folder_ / "bus.conf";
    // If the file can't be written, the daemon has no configuration to start from, prints no
    // address, and the check on address below fails.
    if (FILE* f = std::fopen(config.c_str(), "w")) {
      std::fprintf(f,
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=%s</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n",
                   (folder_ / "run").c_str());
      std::fclose(f);
    }
    // Our own child, so that the test can wait for it when it stops.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    busPid_ = fork();
    if (busPid_ == 0) {
      close(out[0]);
      // The daemon writes its address to the pipe's write end, whose number survives exec. If
      // pipe() gave 5 and 6, the argument is --print-address=6.
      const std::string fd = "--print-address=" + std::to_string(out[1]);
      const std::string file = "--config-file=" + config.string();
      // With --nofork the daemon stays the very process that fork() returned, so busPid_ is the
      // right one to signal and wait for.
      execlp("dbus-daemon", "dbus-daemon", file.c_str(), "--nofork", fd.c_str(),
             static_cast<char*>(nullptr));
      // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
      // the test process.
      _exit(127);
    }
    // While the parent held a write end, the read loop below could never see end of file if the
    // daemon died without printing an address.
    close(out[1]);
    std::string address;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') address.push_back(c);
    close(out[0]);
    ASSERT_FALSE(address.empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }

  void startKeyring() {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    keyringPid_ = fork();
    if (keyringPid_ == 0) {
      // The daemon takes the unlocking password from standard input, so the pipe's read end
      // becomes descriptor 0.
      dup2(input[0], 0);
      close(input[0]);
      close(input[1]);
      execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--unlock",
             "--components=secrets", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    const char password[] = "keyring-test-password\n";
    // The size less one drops the terminating null byte but keeps the newline: the array has 23
    // bytes, 22 are sent.
    [[maybe_unused]] auto written = write(input[1], password, sizeof password - 1);
    close(input[1]);
  }

  // The service appears on the bus a little after the daemon starts.
  std::unique_ptr<platform::SecretServiceCredentialStore> connectWithin(int budgetMs) {
    QElapsedTimer timer;
    timer.start();
    // The budget is checked between tries, so the last try may run past it. With 10,000 ms and 50
    // ms pauses there are at most about 200 tries.
    while (timer.elapsed() < budgetMs) {
      if (auto store = platform::SecretServiceCredentialStore::connect(log)) return store;
      usleep(50'000);
    }
    return nullptr;
  }

  void TearDown() override {
    // The keyring is a client of the bus, so it stops first. Waiting for each process means
    // neither is still using the folder when it is removed.
    for (pid_t* pid : {&keyringPid_, &busPid_}) {
      if (*pid > 0) {
        kill(*pid, SIGTERM);
        waitpid(*pid, nullptr, 0);
        *pid = -1;
      }
    }
    // The error_code overload doesn't throw, so a file that can't be deleted doesn't fail the
    // test.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  platform::MemoryLog log;
  std::filesystem::path folder_;
  // -1 means not started. TearDown signals positive ids only, since kill() with -1 would address
  // every process it may signal.
  pid_t busPid_ = -1;
  pid_t keyringPid_ = -1;
};

TEST_F(SessionBus, KeyringStoresReadsReplacesAndRemovesPasswords) {
  startKeyring();
  auto store = connectWithin(10'000);
  ASSERT_NE(store, nullptr) << ::testing::PrintToString(log.entries().size());
  EXPECT_TRUE(store->set("login-1", "Pl@ss w0rd#&+"));
  EXPECT_TRUE(store->set("login-2", "كلمة-سر"));
  EXPECT_EQ(store->get("login-1"), "Pl@ss w0rd#&+");
  EXPECT_EQ(store->get("login-2"), "كلمة-سر");
  EXPECT_TRUE(store->set("login-1", "changed"));
  EXPECT_EQ(store->get("login-1"), "changed");
  EXPECT_TRUE(store->remove("login-1"));
  EXPECT_EQ(store->get("login-1"), std::nullopt);
  EXPECT_EQ(store->get("login-2"), "كلمة-سر");
  // Removing a login that was never stored counts as success, so callers needn't look it up first.
  EXPECT_TRUE(store->remove("login-never-stored"));
  EXPECT_EQ(store->get("login-never-stored"), std::nullopt);
  for (const auto& e : log.entries()) {
    EXPECT_EQ(e.text.find("changed"), std::string::npos) << "a password reached the log";
  }
}

TEST_F(SessionBus, BusWithoutASecretServiceMeansTheFileStore) {
  // The bus answers here, but startKeyring() wasn't called and the bus can't activate a service,
  // so connect() has to give up and log the fallback.
  EXPECT_EQ(platform::SecretServiceCredentialStore::connect(log), nullptr);
  EXPECT_TRUE(log.contains("file store"));
}

TEST(NoSessionBus, MeansTheFileStore) {
  const auto empty =
      std::filesystem::temp_directory_path() / ("zaviro-nobus-" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  // Unsetting the address isn't enough: D-Bus clients also look for a socket in the runtime
  // folder, so that is pointed at an empty one.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", empty.c_str(), 1);
  platform::MemoryLog log;
  EXPECT_EQ(platform::SecretServiceCredentialStore::connect(log), nullptr);
  EXPECT_TRUE(log.contains("No session bus"));
  std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace zaviro::testsupport
