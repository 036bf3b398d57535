// The GUI tests run against real Qt: under the display they are given, or,
// with none, under a private Xvfb started here (its number chosen by Xvfb,
// so parallel test processes never collide).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFont>
#include <QGuiApplication>
#include <cstdlib>
#include <string>
#include "platform/qt/QtDesktop.h"

namespace {

pid_t xvfb = -1;

void stopXvfb() {
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    xvfb = -1;
  }
}

bool startXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  xvfb = fork();
  if (xvfb == 0) {
    // The server goes with this process however it ends, and never holds the
    // test's output open (the test runner waits for that output to close).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
    }
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (number.empty()) {
    stopXvfb();
    return false;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  const char* display = std::getenv("DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if ((display == nullptr || *display == '\0') && (platform == nullptr || *platform == '\0')) {
    if (!startXvfb()) {
      std::fprintf(stderr, "No display and Xvfb could not start: using offscreen\n");
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
  }
  zaviro::platform::QtDesktop::prepareProcess();
  int result = 0;
  {
    QGuiApplication application(argc, argv);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans Arabic"), 11));
    result = RUN_ALL_TESTS();
  }
  stopXvfb();
  return result;
}
