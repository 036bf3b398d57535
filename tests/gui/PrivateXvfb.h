#pragma once

// A private X server for a process that has no display: Xvfb picks a free
// number itself (so parallel processes never collide), dies with the process
// however it ends, and never holds the process's output open (a test runner
// waits for that output to close). It does not reset when its last client
// leaves. Neither starting nor stopping it can hang the test: each waits a
// bounded real time for the server, then gives up with a message.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zaviro::testsupport {

class PrivateXvfb {
 public:
  PrivateXvfb() = default;
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;
  ~PrivateXvfb() { stop(); }

  // Starts the server and points DISPLAY at it; false when it cannot start.
  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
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
    bool complete = false;
    // A loaded machine may take long to start the server, but one that
    // never answers must not hold the test until the runner's timeout.
    for (char c; !complete;) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, kStartMs) <= 0) {
        std::fprintf(stderr, "Xvfb did not tell its display within %d ms\n", kStartMs);
        break;
      }
      if (read(fds[0], &c, 1) != 1) break;
      if (c == '\n') {
        complete = true;
      } else {
        number.push_back(c);
      }
    }
    close(fds[0]);
    if (!complete || number.empty()) {
      stop();
      return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }

  // Asks the server to end; one that does not within a bounded time is killed.
  void stop() {
    if (pid_ <= 0) return;
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    kill(pid_, SIGTERM);
    if (handle >= 0) {
      pollfd p{handle, POLLIN, 0};
      if (poll(&p, 1, kStopMs) <= 0) {
        std::fprintf(stderr, "Xvfb did not end within %d ms: killed\n", kStopMs);
        kill(pid_, SIGKILL);
      }
      close(handle);
    } else {
      kill(pid_, SIGKILL);
    }
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static constexpr int kStartMs = 60000;
  static constexpr int kStopMs = 10000;

  pid_t pid_ = -1;
};

}  // namespace zaviro::testsupport
