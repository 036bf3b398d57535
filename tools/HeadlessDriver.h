#pragma once

#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Application.h"
#include "core/FrameDriver.h"
#include "core/GlobalData.h"
#include "core/Scheduler.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessPlatform.h"

namespace zaviro::tools {

struct HeadlessOptions {
  std::filesystem::path assets;  // packaged assets folder
  std::filesystem::path ui;      // the QML screens
  std::filesystem::path data;    // persistent data folder
  std::optional<std::string> server;
  bool offline = false;
  std::chrono::milliseconds ioWait = std::chrono::seconds(5);
};

// The whole client logic on the headless platform, driven by JSON-line
// commands and reporting JSON-line events (see tools/README.md).
class HeadlessDriver {
 public:
  using Emit = std::function<void(const std::string& jsonLine)>;

  HeadlessDriver(const HeadlessOptions& options, Emit emit);
  ~HeadlessDriver();

  void start();
  // Runs one command line; false after "quit".
  bool command(const std::string& line);

  core::GlobalData& global() { return global_; }
  platform::HeadlessPlatform& headless() { return *headless_; }
  core::Application& application() { return *app_; }
  core::FrameDriver& frames() { return *frames_; }
  double seconds() const { return platform::microsToSeconds(clock_.now()); }

 private:
  // The command itself; `id` is set to the command's "id" when it has one.
  bool carryOut(const std::string& line, std::optional<boost::json::value>& id);
  void emitEvent(boost::json::object event);
  void afterStep();  // reports dialogs that appeared or changed
  void dump();
  // What the next social sign-in ends with.
  void scriptGoogle(const boost::json::object& cmd);
  void scriptFacebook(const boost::json::object& cmd);

  // The credential store is made (and reads its file) before the log it
  // writes to: its lines are kept until the log is connected, then passed on.
  struct ForwardingLog final : platform::Log {
    void write(bool warning, std::string_view text) override {
      if (target_ != nullptr) {
        target_->write(warning, text);
      } else {
        pending_.emplace_back(warning, std::string(text));
      }
    }
    void connect(platform::Log& target) {
      target_ = &target;
      for (const auto& [warning, text] : pending_) target_->write(warning, text);
      pending_.clear();
    }

   private:
    platform::Log* target_ = nullptr;
    std::vector<std::pair<bool, std::string>> pending_;
  };

  Emit emit_;
  ForwardingLog credentialLog_;
  platform::VirtualClock clock_;
  core::Scheduler scheduler_{clock_};
  core::GlobalData global_;
  std::unique_ptr<platform::Files> files_;
  std::unique_ptr<platform::CredentialStore> credentials_;
  std::unique_ptr<platform::HttpClient> curl_;
  std::unique_ptr<platform::HttpClient> http_;
  std::unique_ptr<platform::HeadlessPlatform> headless_;
  std::unique_ptr<core::Application> app_;
  std::unique_ptr<core::FrameDriver> frames_;
  std::string lastDialog_;
  std::string lastConfirmation_;
};

}  // namespace zaviro::tools
