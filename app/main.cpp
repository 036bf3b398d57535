// zaviro: the desktop program. The client logic on the Qt platform in one
// landscape window; settings from the packaged defaults and the user's
// settings file; a log in the user's state folder.
#include <QFont>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "CommandLine.h"
#include "ConsoleLog.h"
#include "ProcessAge.h"
#include "TerminationSignals.h"
#include "api/SignedHttpClient.h"
#include "core/Application.h"
#include "core/GlobalData.h"
#include "core/Scheduler.h"
#include "core/ScreenNames.h"
#include "core/SessionEnd.h"
#include "core/Settings.h"
#include "game/GameScreens.h"
#include "game/desktop/DesktopPlatform.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/oauth/DesktopSocialSignIn.h"
#include "platform/posix/DataFolderLock.h"
#include "platform/posix/FileCredentialStore.h"
#include "platform/posix/MachineDeviceIdentity.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/ProgramFolders.h"
#include "platform/posix/RotatingFileLog.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/SecretServiceCredentialStore.h"

namespace {

std::filesystem::path standardFolder(QStandardPaths::StandardLocation location) {
  return QStandardPaths::writableLocation(location).toStdString();
}

// $XDG_STATE_HOME/zaviro, which Qt 6.4 has no name for.
std::filesystem::path stateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::filesystem::path(state) / "zaviro";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "/tmp") / ".local" / "state" / "zaviro";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zaviro;
  const auto commandLine = app::CommandLine::parse(argc, argv);
  if (!commandLine.error.empty()) {
    std::cerr << "zaviro: " << commandLine.error << "\n" << app::CommandLine::usage();
    return 2;
  }
  if (commandLine.help) {
    std::cout << app::CommandLine::usage();
    return 0;
  }
  if (commandLine.version) {
    std::cout << "zaviro " << ZAVIRO_VERSION << "\n";
    return 0;
  }
  platform::QtDesktop::prepareProcess();
  QGuiApplication::setApplicationName(QStringLiteral("zaviro"));
  QGuiApplication application(argc, argv);
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans Arabic"), 11));

  app::ConsoleLog log;
  platform::RotatingFileLog logFile(stateFolder() / "zaviro.log");
  if (logFile.isOpen()) log.alsoTo(&logFile);
  const auto folders =
      platform::ProgramFolders::locate(ZAVIRO_BUILD_ASSETS_DIR, ZAVIRO_SOURCE_UI_DIR);
  const std::filesystem::path assets = folders.assets;
  const std::filesystem::path ui = folders.ui;
  const auto userSettings = standardFolder(QStandardPaths::AppConfigLocation) / "settings.json";
  const auto dataFolder = standardFolder(QStandardPaths::AppDataLocation);
  if (commandLine.server) {
    std::string error;
    if (!core::Settings::store(
            userSettings,
            {{"WebApiServerURL", *commandLine.server},
             {"VideoServerPath", *commandLine.server + "ContentAuthorization/UpLoadFile/"}},
            error)) {
      std::cerr << "zaviro: " << error << "\n";
      return 1;
    }
    log.line("The game server is now " + *commandLine.server + " (kept in " +
             userSettings.string() + ")");
  }

  core::GlobalData global;
  core::Settings::load(global, assets, userSettings, log);
  auto setting = [&](const std::string& key) {
    if (auto value = core::Settings::extra(userSettings, key)) return *value;
    return core::Settings::extra(assets / "settings.json", key).value_or("");
  };

  // One program per data folder: a second one says so in its own window and
  // ends before it reads, writes or synchronises anything there.
  std::error_code folderError;
  std::filesystem::create_directories(dataFolder, folderError);
  platform::DataFolderLock folderLock(dataFolder);
  if (!folderLock.held()) {
    log.warning(folderLock.heldElsewhere() ? "The game is already open on this data folder"
                                           : "The data folder cannot be locked");
    return platform::QtDesktop::showAlreadyOpen(ui, setting("ScreenshotFolder"), log);
  }

  platform::PosixFiles files(dataFolder, assets);
  std::unique_ptr<platform::CredentialStore> credentials =
      platform::SecretServiceCredentialStore::connect(log);
  // Without a Secret Service the file keeps session tokens only, never a password.
  if (!credentials) {
    credentials = std::make_unique<platform::FileCredentialStore>(
        dataFolder, log, &api::SignedHttpClient::isTokenKey);
  }
  platform::CurlHttpClient::Options httpOptions;
  httpOptions.extraCertificateAuthorities = setting("ExtraCertificateAuthorityFile");
  if (!httpOptions.extraCertificateAuthorities.empty())
    log.line("Trusting the certificate authority in " + httpOptions.extraCertificateAuthorities +
             " beside the system's");
  platform::CurlHttpClient curl(httpOptions);
  api::SignedHttpClient http(curl, global, *credentials);
  platform::MachineDeviceIdentity identity(files, log);
  // No vendor SDK on the desktop: social sign-in goes through the user's
  // browser to the networks' own pages (the authorization-code flow), with
  // addresses and client ids from the settings. Unset addresses point at the
  // reference server's stand-in networks.
  auto endpoint = [&](const std::string& key, const std::string& path) {
    const std::string value = setting(key);
    return value.empty() ? global.WebApiServerURL + path : value;
  };
  platform::XdgOpenBrowser browser;
  auto wallSeconds = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  platform::DesktopAuthorization googleFlow(curl, browser, wallSeconds),
      facebookFlow(curl, browser, wallSeconds);
  platform::DesktopGoogleSignIn google(
      googleFlow,
      {endpoint("GoogleAuthorizationEndpoint", "idp/google/authorize"),
       endpoint("GoogleTokenEndpoint", "idp/google/token"),
       endpoint("GoogleUserInfoEndpoint", "idp/google/userinfo"), global.webClientId, ""},
      wallSeconds);
  platform::DesktopFacebookSdk facebook(
      curl, facebookFlow,
      {endpoint("FacebookAuthorizationEndpoint", "idp/facebook/authorize"),
       endpoint("FacebookTokenEndpoint", "idp/facebook/token"),
       endpoint("FacebookGraphEndpoint", "idp/facebook/me?fields=email,name"),
       setting("FacebookAppId"), ""});

  platform::SteadyClock clock;
  core::Scheduler scheduler(clock);
  platform::QtDesktop desktop({ui, assets}, log, clock);
  game::DesktopPlatform wiring(
      desktop, {files, *credentials, log, facebook, google, http,
                [&] { return global.WebApiServerURL; }, [&] { return identity.id(); }});
  scheduler.addFrameStartHook([&] {
    facebook.pump();
    google.pump();
  });

  // While the Google pages in the browser cover the program, game time
  // stands still (Facebook's service is told the same at its start).
  google.setVisibilityObserver([&](bool shown) { scheduler.holdTime(!shown); });
  // A social account without a stored password renews a forgotten session
  // through its network.
  http.useSocialSignIn(google, facebook, [&](bool shown) { scheduler.holdTime(!shown); });

  core::Application client(wiring.platform(), scheduler, global);
  game::registerGameScreens(client.registry());
  core::SessionEnd::watch(http, client);

  if (const auto size = setting("TextSize"); !size.empty()) {
    // "1", "1.25" or "1.5"; anything unreadable keeps the usual size.
    char* end = nullptr;
    const double scale = std::strtod(size.c_str(), &end);
    if (end != size.c_str() && scale >= 1.0 && scale <= 2.0)
      desktop.setTextScale(scale);
    else
      log.line("TextSize \"" + size + "\" is not a text size between 1 and 2; kept at 1");
  }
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
    // Once the first screen shows, the loading screen and sign-in give the
    // time to make first openings fast.
    QTimer::singleShot(0, &desktop, [&desktop] { desktop.warmUp(); });
  });
  app::TerminationSignals signals([] { QGuiApplication::quit(); });

  desktop.startFrames({[&] { client.frame(); },
                       [&] {
                         // A social sign-in waits for the browser's return
                         // on the loopback address, which frames poll.
                         return scheduler.wantsNextFrame() || http.inFlight() > 0 ||
                                google.busy() || facebook.busy();
                       },
                       [&] { return scheduler.nextDue(); }});
  desktop.webView().setContentServer(global.WebApiServerURL);
  client.start(core::screens::Loading);
  desktop.show();
  const int status = QGuiApplication::exec();
  log.line("Closing");
  return status;
}
