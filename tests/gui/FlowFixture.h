#pragma once

// The whole program in the real window, wired as app/main.cpp wires it on
// the desktop platform (scripted social sign-in), for the flow tests that
// drive it with real clicks and keys. Frames run on the virtual clock, Qt's
// own events between frames.
#include <QQuickWindow>
#include <functional>
#include <string>

#include "GuiFixture.h"
#include "api/SignedHttpClient.h"
#include "core/Application.h"
#include "core/FrameDriver.h"
#include "core/GlobalData.h"
#include "core/Scheduler.h"
#include "game/GameScreens.h"
#include "game/desktop/DesktopPlatform.h"
#include "platform/Platform.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/ScriptedSocialSignIn.h"
#include "platform/posix/FileCredentialStore.h"
#include "platform/posix/PosixFiles.h"
#include "support/ReferenceServer.h"
#include "support/TempFolder.h"

namespace zaviro::testsupport {

// The reference server, named as a flow fixture's first base: it is made
// before the client and outlives the client's connections.
struct WithReferenceServer {
  ReferenceServer server;
};

// The window shows from the start; a fixture points `global` at its server.
class FlowFixture : public ::testing::Test {
 protected:
  FlowFixture() {
    desktop.screens().setListener(&client);
    game::registerGameScreens(client.registry());
    // What the page, the player and the scripted networks have to say
    // reaches the program at the start of each frame.
    scheduler.addFrameStartHook([this] {
      desktop.webView().deliver();
      desktop.video().deliver();
      facebook.pump();
      google.pump();
    });
    QObject::connect(&desktop.window(), &QQuickWindow::frameSwapped, [this] { ++drawn; });
    desktop.show();
  }
  ~FlowFixture() override { desktop.screens().setListener(nullptr); }

  // Frames on the virtual clock while real events run, until `done` or
  // `seconds` of virtual time (a screen still loading does not use them up).
  bool framesUntil(const std::function<bool()>& done, double seconds) {
    return framesUntilWhileLoading(desktop, clock, frames, done, seconds);
  }
  // Real time for a page or a decoder, frames of a millisecond meanwhile.
  bool realUntil(const std::function<bool()>& done, int realMs = 20000) {
    return processUntil(
        [&] {
          frames.frame(1000);
          return done();
        },
        realMs);
  }
  QQuickItem* item(const std::string& name) { return itemOf(desktop, name); }
  bool click(const std::string& name) { return clickOn(desktop, name); }
  bool visible(const std::string& name) {
    auto* e = desktop.screens().find(name);
    return e != nullptr && e->visible();
  }
  std::string text(const std::string& name) {
    auto* e = desktop.screens().find(name);
    return e != nullptr ? e->text() : "<missing " + name + ">";
  }

  TempFolder data;
  platform::MemoryLog log;
  platform::VirtualClock clock;
  core::Scheduler scheduler{clock};
  core::GlobalData global;
  platform::PosixFiles files{data.path(), ZAVIRO_BUILD_ASSETS_DIR};
  platform::FileCredentialStore credentials{data.path(), log};
  platform::CurlHttpClient curl;
  // The program's signing layer: a user signed in behind its back is
  // refused once, and it signs in again by itself.
  api::SignedHttpClient http{curl, global, credentials};
  platform::QtDesktop desktop{{ZAVIRO_SOURCE_UI_DIR, ZAVIRO_BUILD_ASSETS_DIR}, log, clock};
  platform::ScriptedFacebookSdk facebook;
  platform::ScriptedGoogleSignIn google;
  std::string deviceId = "gui-test-device";  // asked for when a request needs it
  game::DesktopPlatform wiring{
      desktop,
      {files, credentials, log, facebook, google, http, [this] { return global.WebApiServerURL; },
       [this] { return deviceId; }}};
  platform::Platform& platform = wiring.platform();
  const platform::TextShaper& shaper = wiring.shaper();
  core::Application client{platform, scheduler, global};
  core::FrameDriver frames{clock, scheduler, &http};
  int drawn = 0;  // frames the window has drawn
};

}  // namespace zaviro::testsupport
