#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "api/SignedHttpClient.h"
#include "core/Application.h"
#include "core/FrameDriver.h"
#include "game/GameScreens.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/MemoryCredentialStore.h"
#include "platform/posix/PosixFiles.h"
#include "support/TempFolder.h"

namespace zaviro::testsupport {

// The whole client on the headless platform with a fresh data folder, the
// build's packaged assets and the repository's screens, on a virtual clock.
class TestApp {
 public:
  struct Options {
    std::filesystem::path assets = ZAVIRO_BUILD_ASSETS_DIR;
    std::filesystem::path ui = ZAVIRO_SOURCE_UI_DIR;
    std::chrono::milliseconds ioWait = std::chrono::seconds(5);
  };

  TestApp() : TestApp(Options{}) {}
  explicit TestApp(const Options& options)
      : files(data.path(), options.assets),
        headless(platform::QmlScreenCatalog::load(options.ui), files, credentials, http),
        app(headless.platform(), scheduler, global),
        frames(clock, scheduler, &http, options.ioWait) {
    scheduler.addFrameStartHook([&h = headless] { h.deliver(); });
    http.useSocialSignIn(headless.google, headless.facebook);
    game::registerGameScreens(app.registry());
  }

  void start(const std::string& screen) {
    app.start(screen);
    frames.frame(0);
  }
  void advance(double seconds) { frames.advance(seconds); }
  std::string screen() const { return headless.screens.currentScreen(); }
  platform::Element* element(const std::string& name) { return headless.screens.find(name); }
  const platform::MemoryLog& log() const { return headless.log; }

  TempFolder data;
  platform::VirtualClock clock;
  core::Scheduler scheduler{clock};
  core::GlobalData global;
  platform::PosixFiles files;
  platform::MemoryCredentialStore credentials;
  platform::CurlHttpClient curl;
  api::SignedHttpClient http{curl, global, credentials};
  platform::HeadlessPlatform headless;
  core::Application app;
  core::FrameDriver frames;
};

}  // namespace zaviro::testsupport
