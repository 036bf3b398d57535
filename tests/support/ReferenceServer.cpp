#include "support/ReferenceServer.h"

#include <stdexcept>

#include "OutboxPage.h"
#include "support/PrivatePostgres.h"

namespace zaviro::testsupport {

ReferenceServer::ReferenceServer()
    : log_([this](std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
      }) {
  devserver::ServerOptions options;
  options.port = 0;
  options.dataDir = data_.path();
  options.reducedPasswordCost = true;
  options.pregenerateVideos = false;
  options.threads = 16;
  options.database = testsupport::PrivatePostgres::suiteDatabase();
  server_ = std::make_unique<devserver::DevServer>(options, clock_, log_);
  std::string error;
  if (!server_->start(error))
    throw std::runtime_error("the reference server did not start: " + error);
}

void ReferenceServer::restart() {
  const int port = server_->port();
  server_->stop();
  devserver::ServerOptions options = server_->options();
  options.port = port;
  server_ = std::make_unique<devserver::DevServer>(options, clock_, log_);
  std::string error;
  if (!server_->start(error))
    throw std::runtime_error("the reference server did not start again: " + error);
}

ReferenceServer::~ReferenceServer() {
  server_->stop();
  const std::string database = server_->options().database;
  server_.reset();
  PrivatePostgres::dropSuiteDatabase(database);
}

std::string ReferenceServer::mailedCode(const std::string& to, const std::string& purpose) const {
  for (const auto& mail : devserver::OutboxPage::read(data_.path() / "outbox")) {
    if (mail.to == to && mail.purpose == purpose) return mail.code;  // newest first
  }
  return "";
}

std::vector<std::string> ReferenceServer::logLines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

}  // namespace zaviro::testsupport
