// Social sign-in the way a person does it: the Google button in the real
// window, the network's consent page in a real browser (headless Chromium
// takes its picture; the test then plays the person's choice over HTTP), the
// way back to the program's loopback address, the module choice.
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QQuickItem>
#include <fstream>
#include <thread>

#include "GuiFixture.h"
#include "IdentityProvider.h"
#include "api/SignedHttpClient.h"
#include "core/Application.h"
#include "core/FrameDriver.h"
#include "core/GlobalData.h"
#include "core/Scheduler.h"
#include "core/ScreenNames.h"
#include "game/GameScreens.h"
#include "game/desktop/DesktopPlatform.h"
#include "platform/Platform.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/ScriptedSocialSignIn.h"
#include "platform/oauth/DesktopSocialSignIn.h"
#include "platform/posix/FileCredentialStore.h"
#include "platform/posix/PosixFiles.h"
#include "support/ReferenceServer.h"
#include "support/TempFolder.h"

// POSIX leaves the declaration of this variable to the program. It is handed to posix_spawn so
// that Chromium runs in the test's own environment.
extern char** environ;

namespace zaviro::testsupport {
namespace {

namespace screens = core::screens;
using Provider = devserver::IdentityProvider;

// A picture of a web page by the system's Chromium; false when it cannot run.
bool chromiumPicture(const std::string& url, const std::filesystem::path& png) {
  // The picture's folder may not exist yet on a first run.
  std::filesystem::create_directories(png.parent_path());
  std::vector<std::string> args = {"/usr/bin/chromium",
                                   "--headless",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--hide-scrollbars",
                                   "--window-size=1280,800",
                                   "--screenshot=" + png.string(),
                                   url};
  // These pointers lead into the strings of args, so args must stay unchanged until the process
  // has been spawned. The null pointer ends the list, as exec requires.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn doesn't search PATH, which is why the first argument is a full path. It returns an
  // error number directly, with 0 for success.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // A normal exit with status 0 isn't enough; the picture must also be on disk.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(png);
}

// Takes the place of the system's browser: it opens nothing and keeps the addresses, so that a
// test can play the person's part with them. With starts set to false it reports that no browser
// could be started, yet still records the address.
class Browser final : public platform::SystemBrowser {
 public:
  bool open(const std::string& url) override {
    opened.push_back(url);
    return starts;
  }
  std::vector<std::string> opened;
  bool starts = true;
};

// Wires the whole client to a reference server that also plays the identity provider. Google takes
// the real authorization flow with only the browser replaced, while Facebook is scripted.
class SocialSignInFlow : public ::testing::Test {
 protected:
  SocialSignInFlow() {
    global.WebApiServerURL = server.baseUrl();
    global.webClientId = std::string(Provider::kGoogleClientId);
    desktop.screens().setListener(&client);
    game::registerGameScreens(client.registry());
    // Work finished by the web view and the two sign-ins is handed over at the start of a frame,
    // on the thread that runs the frames, so the client needn't expect it at any other moment.
    scheduler.addFrameStartHook([this] {
      desktop.webView().deliver();
      facebook.pump();
      google.pump();
    });
    desktop.show();
  }
  // The client is declared after the desktop and so is destroyed before it. Detaching it here
  // keeps the desktop from holding a pointer to a client that is gone.
  ~SocialSignInFlow() override { desktop.screens().setListener(nullptr); }

  bool framesUntil(const std::function<bool()>& done, double seconds) {
    return framesUntilWhileLoading(desktop, clock, frames, done, seconds);
  }
  bool onScreen(const std::string& name) {
    return framesUntil([&] { return desktop.screens().currentScreen() == name; }, 30);
  }
  bool click(const std::string& name) { return clickOn(desktop, name); }

  // The order of these members is part of the wiring: each is built from ones above it and
  // destroyed before them. The server comes first because google needs its address, curl comes
  // before http and flow, and wiring before client.
  ReferenceServer server;
  TempFolder data;
  platform::MemoryLog log;
  platform::VirtualClock clock;
  core::Scheduler scheduler{clock};
  core::GlobalData global;
  platform::PosixFiles files{data.path(), ZAVIRO_BUILD_ASSETS_DIR};
  platform::FileCredentialStore credentials{data.path(), log};
  platform::CurlHttpClient curl;
  api::SignedHttpClient http{curl, global, credentials};
  platform::QtDesktop desktop{{ZAVIRO_SOURCE_UI_DIR, ZAVIRO_BUILD_ASSETS_DIR}, log, clock};
  platform::ScriptedFacebookSdk facebook;
  Browser browser;
  platform::DesktopAuthorization flow{curl, browser};
  // The base address ends with a slash, so the paths are appended without one. The last argument
  // gives the system's real time in seconds, not the virtual clock's.
  platform::DesktopGoogleSignIn google{
      flow,
      {server.baseUrl() + "idp/google/authorize", server.baseUrl() + "idp/google/token",
       server.baseUrl() + "idp/google/userinfo", std::string(Provider::kGoogleClientId), ""},
      [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      }};
  // The server address is passed as a function, so each call reads the current value in global and
  // not a copy made at construction.
  game::DesktopPlatform wiring{
      desktop,
      {files, credentials, log, facebook, google, http, [this] { return global.WebApiServerURL; },
       [] { return std::string("gui-test-device"); }}};
  // References into wiring, valid only as long as it lives.
  platform::Platform& platform = wiring.platform();
  const platform::TextShaper& shaper = wiring.shaper();
  core::Application client{platform, scheduler, global};
  core::FrameDriver frames{clock, scheduler, &http};
};

TEST_F(SocialSignInFlow, GoogleThroughTheBrowserToTheModuleChoice) {
  client.start(screens::Loading);
  ASSERT_TRUE(onScreen(screens::ZaviroLoginOptions));
  ASSERT_TRUE(click("btnGoogle"));
  // Browser::open() fills the list once the program has built the address of the consent page.
  ASSERT_TRUE(framesUntil([&] { return !browser.opened.empty(); }, 2));
  // The program waits for the browser.
  EXPECT_TRUE(desktop.saveScreenshot(screenshotFolder() / "SocialSignIn-WaitingForTheBrowser.png"));

  const std::string url = browser.opened.back();
  EXPECT_TRUE(chromiumPicture(url, screenshotFolder() / "SocialSignIn-ConsentPage.png"));
  // The base address ends with a slash, and the minus one keeps that slash in the path. With a
  // base of 22 characters the cut is at index 21 and leaves /idp/google/authorize?...
  const std::string path = url.substr(server.baseUrl().size() - 1);
  const int port = server.server().port();
  // The person acts on a second thread, because this one has to go on running frames for the
  // program to take the answer. Path and port are copied into the thread.
  std::thread person([path, port] {
    httplib::Client c("127.0.0.1", port);
    // Does what the consent page's form would do: /idp/google/authorize becomes
    // /idp/google/consent, and the query after the question mark is sent as the form body with the
    // chosen identity added.
    auto chosen = c.Post((path.substr(0, path.find("/authorize")) + "/consent").c_str(),
                         path.substr(path.find('?') + 1) + "&identity=sara",
                         "application/x-www-form-urlencoded");
    // The client doesn't follow redirects by itself, which lets the test read the Location header.
    // On any other outcome the thread just ends, and the wait for the screen runs out.
    if (!chosen || chosen->status != 302) return;
    const std::string back = chosen->get_header_value("Location");
    const auto slash = back.find('/', 7);
    // Searching backwards from that slash finds the port's colon and not one later in the query.
    // With the slash at 22 and the colon at 16, stoi starts at 17 and stops at the slash, having
    // read five digits.
    httplib::Client loop("127.0.0.1", std::stoi(back.substr(back.rfind(':', slash) + 1)));
    loop.Get(back.substr(slash).c_str());
  });
  // The result is kept and checked only after join(). A failing ASSERT would return at once, and
  // destroying a thread that is still joinable ends the whole process.
  const bool arrived = onScreen(screens::ZaviroExams);
  person.join();
  ASSERT_TRUE(arrived) << desktop.screens().currentScreen();
  ASSERT_NE(global.signedInLogin(), nullptr);
  EXPECT_EQ(global.signedInLogin()->Email, "sara.g@zaviro.test");
  EXPECT_TRUE(desktop.saveScreenshot(screenshotFolder() / "SocialSignIn-ZaviroExams.png"));
}

// A network that refuses: the browser is left with a page that says so and
// why, the program shows the network's reason (Google, then Facebook).
TEST_F(SocialSignInFlow, ARefusalIsToldInTheBrowserAndInTheProgram) {
  client.start(screens::Loading);
  ASSERT_TRUE(onScreen(screens::ZaviroLoginOptions));
  ASSERT_TRUE(click("btnGoogle"));
  ASSERT_TRUE(framesUntil([&] { return !browser.opened.empty(); }, 2));
  const std::string url = browser.opened.back();
  const std::string path = url.substr(server.baseUrl().size() - 1);
  const int port = server.server().port();
  std::string leftPage;
  // The thread writes leftPage through a reference, so it may be read only after join().
  std::thread person([path, port, &leftPage] {
    httplib::Client c("127.0.0.1", port);
    auto chosen = c.Post((path.substr(0, path.find("/authorize")) + "/consent").c_str(),
                         path.substr(path.find('?') + 1) + "&identity=google-refused",
                         "application/x-www-form-urlencoded");
    // A refusal also comes back as a redirect; the program learns of it from the address it is
    // sent to.
    if (!chosen || chosen->status != 302) return;
    const std::string back = chosen->get_header_value("Location");
    const auto slash = back.find('/', 7);
    httplib::Client loop("127.0.0.1", std::stoi(back.substr(back.rfind(':', slash) + 1)));
    // An unanswered request leaves leftPage empty, and the check for the refusal text below then
    // fails.
    if (auto page = loop.Get(back.substr(slash).c_str())) leftPage = page->body;
  });
  // The element is looked up afresh on each frame and may be missing, hence the null check.
  const bool told = framesUntil(
      [&] {
        auto* dialog = desktop.screens().find("MessageDialoge");
        return dialog != nullptr && dialog->visible();
      },
      60);
  person.join();
  ASSERT_TRUE(told);
  EXPECT_NE(desktop.screens().find("txtUserMessage")->text().find("may not sign in now"),
            std::string::npos)
      << desktop.screens().find("txtUserMessage")->text();
  EXPECT_TRUE(desktop.saveScreenshot(screenshotFolder() / "SocialSignIn-Refused-Google.png"));
  // The page must not say that sign-in is done; the next check wants the Arabic text for "sign-in
  // was not completed".
  EXPECT_EQ(leftPage.find("تمّ تسجيل الدخول"), std::string::npos) << leftPage;
  EXPECT_NE(leftPage.find("لم يكتمل تسجيل الدخول"), std::string::npos) << leftPage;
  const auto page = data.path() / "refused.html";
  {
    // The inner block closes the stream, so the page is completely on disk before Chromium opens
    // it.
    std::ofstream out(page);
    out << leftPage;
  }
  EXPECT_TRUE(chromiumPicture("file://" + page.string(),
                              screenshotFolder() / "SocialSignIn-Refused-BrowserPage.png"));
  // The dialog has to go before the Facebook button can be used.
  ASSERT_TRUE(click("btnAlert"));

  // The scripted Facebook refuses with a reason holding the same phrase as Google's, so both
  // networks are checked for the same words in the dialog.
  facebook.script.logInSucceeds = false;
  facebook.script.refusal = "server_error: This account may not sign in now (code 12501)";
  ASSERT_TRUE(click("btnFacebook"));
  ASSERT_TRUE(framesUntil(
      [&] {
        auto* dialog = desktop.screens().find("MessageDialoge");
        return dialog != nullptr && dialog->visible();
      },
      10));
  EXPECT_NE(desktop.screens().find("txtUserMessage")->text().find("may not sign in now"),
            std::string::npos)
      << desktop.screens().find("txtUserMessage")->text();
  EXPECT_TRUE(desktop.saveScreenshot(screenshotFolder() / "SocialSignIn-Refused-Facebook.png"));
  EXPECT_EQ(desktop.screens().currentScreen(), screens::ZaviroLoginOptions);
}

// No browser: the wait shows the address to open by hand and a cancel
// button with an Arabic name; the button and Escape end it on every try.
TEST_F(SocialSignInFlow, WithoutABrowserTheWaitShowsTheAddressAndCancelsEveryTime) {
  // The program is told that no browser started, but the address is still recorded for comparison
  // with the one on the screen.
  browser.starts = false;
  client.start(screens::Loading);
  ASSERT_TRUE(onScreen(screens::ZaviroLoginOptions));
  // Counts a missing element as not shown, so it can be polled before the element exists.
  auto shown = [&](const char* name) {
    auto* e = desktop.screens().find(name);
    return e != nullptr && e->visible();
  };
  // Tries 1 and 3 end with the button, try 2 with Escape. Each new try also proves that the one
  // before left nothing behind that would block the Google button.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(click("btnGoogle"));
    ASSERT_TRUE(framesUntil([&] { return shown("txtOpenByHand"); }, 2));
    // The last recorded address is this try's own, so a text left over from an earlier one with
    // another address would fail.
    EXPECT_NE(desktop.screens().find("txtOpenByHand")->text().find(browser.opened.back()),
              std::string::npos);
    if (attempt == 1) {
      (void)framesUntil([] { return false; }, 0.5);  // half a second of frames: the card settles
      EXPECT_TRUE(
          desktop.saveScreenshot(screenshotFolder() / "SocialSignIn-NoBrowser-OpenByHand.png"));
      // The name for screen readers is a property of the Qt Quick item, so the item itself is
      // fetched. Once is enough, and the picture is also taken on the first try only.
      QQuickItem* cancel = itemOf(desktop, "btnCancelSignIn");
      ASSERT_NE(cancel, nullptr);
      EXPECT_EQ(cancel->property("accessibleName").toString(), QString::fromUtf8("إلغاء"));
    }
    if (attempt == 2)
      QTest::keyClick(&desktop.window(), Qt::Key_Escape);
    else
      ASSERT_TRUE(click("btnCancelSignIn"));
    // The end of the wait is seen by the loader disappearing. Cancelling is the person's own
    // choice, so no message dialog may follow and the sign-in options stay on screen.
    ASSERT_TRUE(framesUntil([&] { return !shown("AsyncLoader"); }, 2));
    EXPECT_FALSE(shown("MessageDialoge"));
    EXPECT_EQ(desktop.screens().currentScreen(), screens::ZaviroLoginOptions);
  }
}

}  // namespace
}  // namespace zaviro::testsupport
