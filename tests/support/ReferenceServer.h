#pragma once

#include <atomic>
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

// The machine's time, moved on by what a test asks for (codes that expire).
class ShiftableServerClock final : public devserver::Clock {
 public:
  std::int64_t nowMicros() const override { return system_.nowMicros() + shift_.load(); }
  void advanceSeconds(std::int64_t seconds) { shift_ += seconds * 1'000'000; }

 private:
  devserver::SystemClock system_;
  std::atomic<std::int64_t> shift_{0};
};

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
  // Every session ends, as an operator signing everyone out would (a restart
  // keeps them).
  void forgetSessions() { server_->forgetSessions(); }
  devserver::DevServer& server() { return *server_; }
  std::vector<std::string> logLines() const;

  // The code of the newest mail of `purpose` ("verify-email", "reset-password")
  // to `to`, read from the outbox folder; "" when there is none.
  std::string mailedCode(const std::string& to, const std::string& purpose) const;
  // Moves the server's time on, as if that much time had passed.
  void advanceClock(std::int64_t seconds) { clock_.advanceSeconds(seconds); }

 private:
  TempFolder data_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  ShiftableServerClock clock_;
  devserver::ServerLog log_;
  std::unique_ptr<devserver::DevServer> server_;
};

}  // namespace zaviro::testsupport
