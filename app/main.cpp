// zaviro: the desktop program. The client logic on the Qt platform in one
// landscape window; settings from the packaged defaults and the user's
// settings file; no command-line options of its own.
#include <QFont>
#include <QGuiApplication>
#include <QStandardPaths>

#include "ConsoleLog.h"
#include "ProcessAge.h"
#include "TerminationSignals.h"
#include "core/Application.h"
#include "core/Clock.h"
#include "core/GlobalData.h"
#include "core/Scheduler.h"
#include "core/ScreenNames.h"
#include "core/Settings.h"
#include "game/GameScreens.h"
#include "platform/Platform.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/ScriptedSocialSignIn.h"
#include "platform/posix/FileCredentialStore.h"
#include "platform/posix/MachineDeviceIdentity.h"
#include "platform/posix/PosixFiles.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtDevice.h"
#include "platform/qt/QtListItemPool.h"
#include "platform/qt/SecretServiceCredentialStore.h"

namespace {

std::filesystem::path standardFolder(QStandardPaths::StandardLocation location) {
  return QStandardPaths::writableLocation(location).toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zaviro;
  platform::QtDesktop::prepareProcess();
  QGuiApplication::setApplicationName(QStringLiteral("zaviro"));
  QGuiApplication application(argc, argv);
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans Arabic"), 11));

  app::ConsoleLog log;
  const std::filesystem::path assets = ZAVIRO_BUILD_ASSETS_DIR;
  const std::filesystem::path ui = ZAVIRO_SOURCE_UI_DIR;
  const auto userSettings = standardFolder(QStandardPaths::AppConfigLocation) / "settings.json";
  const auto dataFolder = standardFolder(QStandardPaths::AppDataLocation);

  core::GlobalData global;
  core::Settings::load(global, assets, userSettings, log);
  auto setting = [&](const std::string& key) {
    if (auto value = core::Settings::extra(userSettings, key)) return *value;
    return core::Settings::extra(assets / "settings.json", key).value_or("");
  };

  platform::PosixFiles files(dataFolder, assets);
  std::unique_ptr<platform::CredentialStore> credentials =
      platform::SecretServiceCredentialStore::connect(log);
  if (!credentials) credentials = std::make_unique<platform::FileCredentialStore>(dataFolder, log);
  platform::CurlHttpClient http;
  platform::MachineDeviceIdentity identity(files, log);
  platform::QtDevice device([&] { return global.WebApiServerURL; }, [&] { return identity.id(); },
                            log);
  platform::LogicalOrderShaper shaper;
  // No vendor SDK on the desktop: the stand-ins answer as scripted.
  platform::ScriptedFacebookSdk facebook;
  platform::ScriptedGoogleSignIn google;

  core::SteadyClock clock;
  core::Scheduler scheduler(clock);
  platform::QtDesktop desktop({ui, assets}, log, clock);
  platform::QtListItemPool listItems(desktop.screens(), log);
  platform::Platform platform{desktop.screens(),
                              files,
                              device,
                              *credentials,
                              log,
                              shaper,
                              desktop.webView(),
                              desktop.video(),
                              desktop.audio(),
                              listItems,
                              facebook,
                              google,
                              http};
  scheduler.addFrameStartHook([&] {
    facebook.pump();
    google.pump();
  });

  core::Application client(platform, scheduler, global);
  game::registerGameScreens(client.registry());

  if (const auto folder = setting("ScreenshotFolder"); !folder.empty()) {
    desktop.setScreenshotFolder(folder);
    log.line("Saving a picture of every screen in " + folder);
  }
  bool firstDrawn = false;
  QObject::connect(&desktop, &platform::QtDesktop::screenDrawn, [&](const QString& name) {
    if (firstDrawn) return;
    firstDrawn = true;
    log.line("First frame of " + name.toStdString() + " drawn " +
             std::to_string(static_cast<long>(app::ProcessAge::milliseconds())) +
             " ms after the process started");
  });
  app::TerminationSignals signals([] { QGuiApplication::quit(); });

  desktop.startFrames({[&] { client.frame(); },
                       [&] { return scheduler.wantsNextFrame() || http.inFlight() > 0; },
                       [&] { return scheduler.nextDue(); }});
  client.start(core::screens::Loading);
  desktop.show();
  const int status = QGuiApplication::exec();
  log.line("Closing");
  return status;
}
