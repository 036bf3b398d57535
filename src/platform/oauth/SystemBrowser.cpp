#include "platform/oauth/SystemBrowser.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace zaviro::platform {

bool XdgOpenBrowser::open(const std::string& url) {
  // Only web addresses: never a local file or an option for xdg-open.
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  // Children are reaped by the system: the program never waits for the browser.
  static const bool reaping = [] {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    action.sa_flags = SA_NOCLDWAIT;
    return sigaction(SIGCHLD, &action, nullptr) == 0;
  }();
  (void)reaping;
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  return posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0;
}

}  // namespace zaviro::platform
