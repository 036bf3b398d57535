#pragma once

// What the killed clients are made of: the game on the headless platform with
// real HTTP to the server, its database in a folder that outlives the
// process, frames on the virtual clock.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "api/SignedHttpClient.h"
#include "core/Application.h"
#include "core/FrameDriver.h"
#include "game/GameScreens.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/MemoryCredentialStore.h"
#include "platform/posix/PosixFiles.h"

namespace zaviro::testsupport {

struct ChildClient {
  ChildClient(const std::string& serverUrl, const std::filesystem::path& data)
      : files(data, ZAVIRO_BUILD_ASSETS_DIR) {
    scheduler.addFrameStartHook([this] { headless.deliver(); });
    game::registerGameScreens(app.registry());
    global.WebApiServerURL = serverUrl;
  }
  ChildClient(const ChildClient&) = delete;
  ChildClient& operator=(const ChildClient&) = delete;

  // The session of `user` as the credential store keeps it: the first line
  // of `sessionFile`.
  void keepSession(std::int64_t user, const std::filesystem::path& sessionFile) {
    std::ifstream in(sessionFile);
    std::string session;
    std::getline(in, session);
    credentials.set(api::SignedHttpClient::tokenKey(user), session);
  }

  platform::VirtualClock clock;
  core::Scheduler scheduler{clock};
  core::GlobalData global;
  platform::PosixFiles files;
  platform::MemoryCredentialStore credentials;
  platform::CurlHttpClient curl;
  api::SignedHttpClient http{curl, global, credentials};
  platform::HeadlessPlatform headless{platform::QmlScreenCatalog::load(ZAVIRO_SOURCE_UI_DIR), files,
                                      credentials, http};
  core::Application app{headless.platform(), scheduler, global};
  core::FrameDriver frames{clock, scheduler, &http, std::chrono::seconds(5)};
};

}  // namespace zaviro::testsupport
