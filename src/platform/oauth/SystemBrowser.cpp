/*
 * Starts xdg-open as a child process and learns later how it ended. open() records the pid;
 * reap(), run by both open() and failed(), collects ended children so that they do not pile up as
 * zombies.
 */
#include "platform/oauth/SystemBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

extern char** environ;

namespace zaviro::platform {

void XdgOpenBrowser::reap() {
  std::erase_if(running_, [this](int pid) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == 0) return false;  // still running
    // Older launchers are collected too, but only the latest decides failed(). Death by a signal
    // counts as a failure.
    if (pid == last_) lastFailed_ = ended < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    return true;
  });
}

bool XdgOpenBrowser::open(const std::string& url) {
  reap();
  last_ = 0;
  lastFailed_ = false;
  // Only web addresses: never a local file or an option for xdg-open.
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  last_ = pid;
  running_.push_back(pid);
  return true;
}

bool XdgOpenBrowser::failed() {
  reap();
  return lastFailed_;
}

}  // namespace zaviro::platform
