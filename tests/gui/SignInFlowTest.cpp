// Sign-in the way a person does it: the whole client on the Qt platform in
// its real window, real clicks and typing, the real files, credential store
// and HTTP client, a server on loopback. Frames run on the virtual clock, so
// the loading bar's seconds pass at once; Qt's own events are processed
// between frames.
//
// The server is the scripted stub, or the reference server with its seeded
// demo account.
#include <QQuickItem>

#include "FlowFixture.h"
#include "GuiFixture.h"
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
#include "platform/posix/FileCredentialStore.h"
#include "platform/posix/PosixFiles.h"
#include "support/ReferenceServer.h"
#include "support/StubServer.h"
#include "support/TempFolder.h"
#include "wire/JsonMapper.h"

namespace zaviro::testsupport {
namespace {

namespace screens = core::screens;

// The canned reply to the client's second request to the stub, the one with sud in its query.
constexpr const char* kSameDevice = R"({"Status":1,"Reason":17})";

// Builds the stub's answer to a sign-in as JSON. The profile's Id repeats UserProfileId (70) so
// that the two parts agree. The caller picks the module: with 0 the test below ends on the module
// choice.
std::string verifiedAccount(const std::string& email, int module) {
  wire::AuthenticationResponse a;
  a.UserLoginInfo = wire::UserLoginInfo{};
  a.UserLoginInfo->Id = 7;
  a.UserLoginInfo->UserProfileId = 70;
  a.UserLoginInfo->Email = email;
  // Differs from the password the test types, so the typed one can't be mistaken for something the
  // server returned.
  a.UserLoginInfo->Password = "not-sent-back";
  a.UserLoginInfo->IsVerified = true;
  a.UserLoginInfo->CatExamModuleId = module;
  a.UserLoginInfo->AuthenticationType = 1;
  a.UserProfile = wire::UserProfile{};
  a.UserProfile->Id = 70;
  a.UserProfile->FullName = "سارة";
  a.Status = 1;
  a.Reason = 2;
  return wire::toJson(a);
}

// Adds a stub server and two short helpers to the shared fixture. The client asks the stub unless
// a test puts another address into global before client.start().
class SignInFlow : public FlowFixture {
 protected:
  // The stub is a member, so it is already constructed when this body asks for its address.
  SignInFlow() { global.WebApiServerURL = stub.baseUrl(); }

  // Runs frames until the named screen is current and returns true, or false once 30 seconds have
  // passed on the frames' clock. Callers print currentScreen() on failure to show where the client
  // got stuck.
  bool onScreen(const std::string& name) {
    return framesUntil([&] { return desktop.screens().currentScreen() == name; }, 30);
  }

  void type(const std::string& text) { typeKeys(desktop, text); }

  testsupport::StubServer stub;
};

TEST_F(SignInFlow, FromTheLoadingScreenToTheModuleChoice) {
  // The plus sign here, and the space, # and & in the password, have a meaning of their own in a
  // query string. They arrive intact only if the client escapes them.
  const std::string email = "sara+map@zaviro.test";
  const std::string password = "Kanz #1 & more";
  // Both replies are registered before the client starts, so no request can come before its
  // answer.
  stub.on("GET", "/user/?u", {200, verifiedAccount(email, 0)});
  stub.on("GET", "/user/?sud", {200, kSameDevice});

  client.start(screens::Loading);
  ASSERT_TRUE(onScreen(screens::ZaviroLoginOptions)) << desktop.screens().currentScreen();

  ASSERT_TRUE(click("btnLoginWithEmail"));
  ASSERT_TRUE(onScreen(screens::zaviroLogin));

  ASSERT_TRUE(click("txtUserName"));
  type(email);
  ASSERT_TRUE(click("Password"));
  type(password);
  ASSERT_TRUE(click("chkFillLoginCheckBox"));
  // The tick is checked through the name of the picture the box shows.
  EXPECT_EQ(desktop.screens().find("chkFillLoginCheckBox")->image(), "OnSprite_CheckBox");
  ASSERT_TRUE(click("btnLogin"));

  ASSERT_TRUE(onScreen(screens::ZaviroExams)) << desktop.screens().currentScreen();
  // ASSERT rather than EXPECT, because the next line dereferences the pointer.
  ASSERT_NE(global.signedInLogin(), nullptr);
  EXPECT_EQ(global.signedInLogin()->Email, email);
  EXPECT_TRUE(desktop.saveScreenshot(screenshotFolder() / "SignInFlow-ZaviroExams.png"));

  // The form's values reached the server unchanged; the password, nowhere else.
  bool asked = false;
  // Requests without a u value are other calls and are passed over. The asked flag keeps the loop
  // from passing when no sign-in request came at all.
  for (const auto& r : stub.received()) {
    if (r.queryValue("u")) {
      asked = true;
      EXPECT_EQ(r.queryValue("u"), email);
      EXPECT_EQ(r.queryValue("p"), password);
    }
  }
  EXPECT_TRUE(asked);
  // Searches the log for the password as typed, the form a careless log line would contain.
  for (const auto& e : log.entries()) {
    EXPECT_EQ(e.text.find(password), std::string::npos) << e.text;
  }
}

TEST_F(SignInFlow, DemoAccountAgainstTheReferenceServer) {
  ReferenceServer server;
  // Replaces the stub's address set by the constructor. This must come before start() so that the
  // whole run talks to the reference server.
  global.WebApiServerURL = server.baseUrl();
  client.start(screens::Loading);
  ASSERT_TRUE(onScreen(screens::ZaviroLoginOptions)) << desktop.screens().currentScreen();
  ASSERT_TRUE(click("btnLoginWithEmail"));
  ASSERT_TRUE(onScreen(screens::zaviroLogin));

  // A wrong password first: the message shows as a dialog on the screen.
  ASSERT_TRUE(click("txtUserName"));
  type(server.options().demoEmail);
  ASSERT_TRUE(click("Password"));
  type("wrong password");
  ASSERT_TRUE(click("btnLogin"));
  // The dialog belongs to the current screen, so the wait is for its visibility and not for a
  // change of screen.
  ASSERT_TRUE(framesUntil([&] { return desktop.screens().find("MessageDialoge")->visible(); }, 5));
  // The element holds text already prepared for display, so the expected message goes through the
  // same shaper before the comparison.
  EXPECT_EQ(desktop.screens().find("txtUserMessage")->text(),
            shaper.display(core::GlobalData::Invalid_Email_Address));
  EXPECT_TRUE(desktop.saveScreenshot(screenshotFolder() / "SignInFlow-WrongPassword.png"));
  // Closes the dialog so that the form beneath it can be clicked again.
  ASSERT_TRUE(click("btnAlert"));

  // Then the demo account's own password.
  desktop.screens().find("Password")->setText("");
  // The field was emptied just above, since keys typed now could otherwise join the wrong password
  // still in it.
  ASSERT_TRUE(click("Password"));
  type(server.options().demoPassword);
  ASSERT_TRUE(click("btnLogin"));
  ASSERT_TRUE(onScreen(screens::ZaviroExams)) << desktop.screens().currentScreen();
  ASSERT_NE(global.signedInLogin(), nullptr);
  // The signed-in login must be the server's demo account, which shows that the second try went
  // through after the first was refused.
  EXPECT_EQ(global.signedInLogin()->Email, server.options().demoEmail);
  EXPECT_TRUE(desktop.saveScreenshot(screenshotFolder() / "SignInFlow-ReferenceServer.png"));
}

TEST_F(SignInFlow, StoppedServerShowsTheErrorDialog) {
  ReferenceServer server;
  global.WebApiServerURL = server.baseUrl();
  // Stopped only after its address was read, so the client has a well-formed address where nothing
  // listens. The client still has to get from the loading screen to the sign-in form without a
  // server.
  server.stop();
  client.start(screens::Loading);
  ASSERT_TRUE(onScreen(screens::ZaviroLoginOptions));
  ASSERT_TRUE(click("btnLoginWithEmail"));
  ASSERT_TRUE(onScreen(screens::zaviroLogin));
  ASSERT_TRUE(click("txtUserName"));
  type("demo@zaviro.test");
  ASSERT_TRUE(click("Password"));
  type("zaviro-demo");
  ASSERT_TRUE(click("btnLogin"));
  ASSERT_TRUE(framesUntil([&] { return desktop.screens().find("MessageDialoge")->visible(); }, 5));
  EXPECT_EQ(desktop.screens().find("txtAlertHeading")->text(),
            shaper.display(core::GlobalData::Error_Dialog_Heading));
  // Heading and message are both compared, because the connection error must not look like the
  // wrong-password message of the test above.
  EXPECT_EQ(
      desktop.screens().find("txtUserMessage")->text(),
      shaper.display(core::GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE));
  EXPECT_TRUE(desktop.saveScreenshot(screenshotFolder() / "SignInFlow-ServerStopped.png"));
}

}  // namespace
}  // namespace zaviro::testsupport
