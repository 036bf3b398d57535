#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DevServer.h"
#include "ServerLog.h"
#include "ServerOptions.h"
#include "SystemClock.h"
#include "support/TempFolder.h"

namespace zaviro::testsupport {

// The reference server in this process, on 127.0.0.1 and a free port, with a
// data folder of its own and its seeded demo account. Passwords are hashed at
// the reduced cost and videos are not made ahead, so that it starts at once.
class ReferenceServer {
 public:
  ReferenceServer();
  ~ReferenceServer();
  ReferenceServer(const ReferenceServer&) = delete;
  ReferenceServer& operator=(const ReferenceServer&) = delete;

  // "http://127.0.0.1:PORT/"
  std::string baseUrl() const { return server_->baseUrl(); }
  const devserver::ServerOptions& options() const { return server_->options(); }
  void stop() { server_->stop(); }
  // Starts again on the same port with the same data, as after a restart.
  void restart();
  // As a restart of the server does: every session ends.
  void forgetSessions() { server_->forgetSessions(); }
  devserver::DevServer& server() { return *server_; }
  std::vector<std::string> logLines() const;

 private:
  TempFolder data_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  devserver::SystemClock clock_;
  devserver::ServerLog log_;
  std::unique_ptr<devserver::DevServer> server_;
};

}  // namespace zaviro::testsupport
