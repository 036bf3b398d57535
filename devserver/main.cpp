// zaviro-devserver: the reference web API and content server on 127.0.0.1.

#include <signal.h>

#include <cstdio>
#include <iostream>
#include <string_view>

#include "DevServer.h"
#include "ServerLog.h"
#include "ServerOptions.h"
#include "SystemClock.h"
#include "content/ContentReport.h"

using namespace zaviro::devserver;

int main(int argc, char** argv) {
  // A check of the bank files, nothing started.
  if (argc >= 2 && std::string_view(argv[1]) == "--check-content") {
    if (argc != 3) {
      std::cerr << "zaviro-devserver: --check-content takes the bank folder and nothing else\n";
      return 2;
    }
    std::string report;
    const int status = ContentReport::check(argv[2], report);
    (status == 0 ? std::cout : std::cerr) << report;
    return status;
  }
  std::string error;
  bool help = false;
  auto options = ServerOptions::parse(argc, argv, error, help);
  if (help) {
    std::cout << ServerOptions::usage();
    return 0;
  }
  if (!options) {
    std::cerr << "zaviro-devserver: " << error << "\n" << ServerOptions::usage();
    return 2;
  }
  // SIGINT and SIGTERM are taken by sigwait below; every thread made from
  // here on inherits the mask, so none of them is interrupted.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // Start-up lines wait until the listening line is out: it comes first.
  ServerLog log;
  log.hold();
  SystemClock clock;
  DevServer server(*options, clock, log);
  if (!server.start(error)) {
    log.release("");
    std::cerr << "zaviro-devserver: " << error << "\n";
    return 1;
  }
  log.release("listening " + server.baseUrl());

  int signal = 0;
  sigwait(&stopSignals, &signal);
  log.line(std::string("stopping (") + (signal == SIGTERM ? "SIGTERM" : "SIGINT") + ")");
  server.stop();
  log.line("stopped");
  return 0;
}
