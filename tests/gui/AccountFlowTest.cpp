// A new account the way a person makes one, in the real window with real
// clicks and keys against the reference server: registration, the code from
// the server's outbox, the confirmation, sign-in, the module choice. Frames
// run on the virtual clock; Qt's own events between frames.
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
#include "support/TempFolder.h"

namespace zaviro::testsupport {
namespace {

namespace screens = core::screens;
using core::GlobalData;

// Steps for acting on the window as a person would: run frames until a screen is up, click to
// place the focus, send keys to whatever holds it, then wait for the next screen. The helpers
// return results instead of asserting, so each test decides whether a failure ends it.
class AccountFlow : public WithReferenceServer, public FlowFixture {
 protected:
  // Both bases are built before this body runs, so the server's address can be copied here, ahead
  // of client.start in each test.
  AccountFlow() {
    global.WebApiServerURL = server.baseUrl();
    deviceId = "gui-account-device";
  }

  // Runs frames until the named screen is current and returns false once the limit of 30 is used
  // up. Clicks and keys aimed at a screen have to come after it.
  bool onScreen(const std::string& name) {
    return framesUntil([&] { return desktop.screens().currentScreen() == name; }, 30);
  }
  // Key by key; letters beyond ASCII (Arabic) go as the text of their event.
  void type(const std::string& text) {
    // Walks UTF-16 units, one key event each, so a character that needs a surrogate pair would
    // arrive as two events. The Arabic name used here takes one unit per letter.
    for (QChar c : QString::fromStdString(text)) {
      QTest::sendKeyEvent(QTest::Click, &desktop.window(), Qt::Key_unknown, QString(c),
                          Qt::NoModifier);
    }
  }
  void key(Qt::Key k) { QTest::keyClick(&desktop.window(), k); }
  // What the screen shows, for a failure message.
  std::string state() {
    // Elements that the current screen lacks are skipped, so this can be called wherever a step
    // failed.
    std::string out = desktop.screens().currentScreen();
    for (const char* e : {"txtUserMessage", "txtFullName", "txtUserName", "txtVerifyUser"}) {
      if (auto* element = desktop.screens().find(e))
        out += std::string(" ") + e + "=" + element->text();
    }
    // "no dialog" means that the dialog exists but is hidden; when the screen has none, nothing is
    // added.
    if (auto* dialog = desktop.screens().find("MessageDialoge"))
      out += dialog->visible() ? " dialog shown" : " no dialog";
    if (auto* loader = desktop.screens().find("AsyncLoader"))
      out += loader->visible() ? " loader shown" : "";
    // There may be no focus item at all, which is a useful answer when typed keys went nowhere.
    auto* f = desktop.window().activeFocusItem();
    out += " focus=" + (f != nullptr
                            ? f->objectName().toStdString() + "/" + f->metaObject()->className()
                            : std::string("none"));
    for (const auto& line : server.logLines()) out += "\n  server: " + line;
    return out;
  }
  bool shot(const std::string& name) {
    return desktop.saveScreenshot(screenshotFolder() / ("AccountFlow-" + name + ".png"));
  }
};

TEST_F(AccountFlow, RegisterConfirmTheMailedCodeSignInAndChooseAModule) {
  const std::string email = "dana.window@zaviro.test";
  // The space, ampersand and hash need escaping in a URL or form body, so a mistake there would
  // show up as a failed sign-in.
  const std::string password = "Dana & #7 window";
  client.start(screens::Loading);
  ASSERT_TRUE(onScreen(screens::ZaviroLoginOptions)) << desktop.screens().currentScreen();
  ASSERT_TRUE(click("btnRegisterUser"));
  ASSERT_TRUE(onScreen(screens::RegisterUser));

  // Tab moves from the name on through the form, as a person fills it in.
  ASSERT_TRUE(click("txtFullName"));
  type("دانة الراشد");
  key(Qt::Key_Tab);
  type(email);
  key(Qt::Key_Tab);
  type(password);
  key(Qt::Key_Tab);
  type(password);
  // The choice shows only as a change of the radio button's picture, so the test waits for that
  // picture before it goes on.
  ASSERT_TRUE(click("FemaleOption"));
  ASSERT_TRUE(framesUntil(
      [&] { return desktop.screens().find("FemaleOption")->image() == "OnSprite_Radio_Button"; },
      2));
  // Reading the fields back shows that every key arrived and that each Tab led to the intended
  // field.
  EXPECT_EQ(text("txtFullName"), "دانة الراشد");
  EXPECT_EQ(text("txtUserName"), email);
  EXPECT_TRUE(shot("RegisterUser"));
  ASSERT_TRUE(click("btnRegister"));
  ASSERT_TRUE(onScreen(screens::VerifyUser)) << state();
  // The expected message goes through the same shaper as displayed text, since the display form
  // can differ from the stored constant.
  EXPECT_EQ(text("VerificationTitle"), shaper.display(GlobalData::AlmostDoneMessage));
  EXPECT_TRUE(shot("VerifyUser"));

  // The code, read from the mail; Enter sends it.
  const std::string code = server.mailedCode(email, "verify-email");
  // An empty code would mean that no mail was found; stopping here keeps that apart from a code
  // the server refused.
  ASSERT_FALSE(code.empty());
  ASSERT_TRUE(click("txtVerifyUser"));
  type(code);
  key(Qt::Key_Return);
  ASSERT_TRUE(onScreen(screens::VerifyUserSuccessful)) << state();
  EXPECT_EQ(text("VerificationSuccessfullMessage"),
            shaper.display(GlobalData::VerificationSuccessfulDetail));
  EXPECT_TRUE(shot("VerifyUserSuccessful"));

  ASSERT_TRUE(click("btnGoToLogin"));
  ASSERT_TRUE(onScreen(screens::zaviroLogin));
  ASSERT_TRUE(click("txtUserName"));
  type(email);
  key(Qt::Key_Tab);
  type(password);
  key(Qt::Key_Return);
  ASSERT_TRUE(onScreen(screens::ZaviroExams)) << state();
  // Must stop the test on null, because the next lines read through the pointer.
  ASSERT_NE(global.signedInLogin(), nullptr);
  EXPECT_EQ(global.signedInLogin()->Email, email);
  EXPECT_TRUE(global.signedInLogin()->IsVerified);
  EXPECT_TRUE(shot("ZaviroExams"));

  // Checked last, when the password has been through both registration and sign-in, so the entries
  // of both are covered.
  for (const auto& e : log.entries()) {
    EXPECT_EQ(e.text.find(password), std::string::npos) << e.text;
  }
}

// Uses the server's demo account, so no registration is needed first. A wrong code comes before
// the right one, which also shows that the form can be used again after the error dialog.
TEST_F(AccountFlow, ForgottenPasswordScreensWithTheServersAnswers) {
  client.start(screens::Loading);
  ASSERT_TRUE(onScreen(screens::ZaviroLoginOptions));
  ASSERT_TRUE(click("btnLoginWithEmail"));
  ASSERT_TRUE(onScreen(screens::zaviroLogin));
  ASSERT_TRUE(click("btnForgotPassword"));
  ASSERT_TRUE(onScreen(screens::ForgotPassword));
  ASSERT_TRUE(click("txtUserName"));
  type(server.options().demoEmail);
  EXPECT_TRUE(shot("ForgotPassword"));
  key(Qt::Key_Return);
  ASSERT_TRUE(onScreen(screens::ForgotPasswordVerifyCode));

  // A wrong code: the message in the dialog, which the keyboard can close.
  ASSERT_TRUE(click("txtVerifyAccessCode"));
  type("nope-1");
  key(Qt::Key_Return);
  // The screen name stays the same while a dialog opens, so the wait is on the dialog's visibility
  // rather than on onScreen.
  ASSERT_TRUE(framesUntil([&] { return desktop.screens().find("MessageDialoge")->visible(); }, 5));
  EXPECT_EQ(text("txtUserMessage"), shaper.display(GlobalData::InvalidCode));
  EXPECT_TRUE(shot("ForgotPasswordVerifyCode-WrongCode"));
  key(Qt::Key_Return);
  // The dialog has to be gone before typing resumes, as it takes the keyboard while it shows.
  ASSERT_TRUE(framesUntil([&] { return !desktop.screens().find("MessageDialoge")->visible(); }, 2));

  // Typing adds to what the field holds: without this the server would get "nope-1" followed by
  // the real code.
  desktop.screens().find("txtVerifyAccessCode")->setText("");
  ASSERT_TRUE(click("txtVerifyAccessCode"));
  type(server.mailedCode(server.options().demoEmail, "reset-password"));
  key(Qt::Key_Return);
  ASSERT_TRUE(onScreen(screens::CreateNewPassword)) << desktop.screens().currentScreen();
  ASSERT_TRUE(click("NewPassword"));
  type("window-new-pass");
  key(Qt::Key_Tab);
  type("window-new-pass");
  key(Qt::Key_Return);
  ASSERT_TRUE(framesUntil(
      [&] { return desktop.screens().find("PasswordChangeMessageDialoge")->visible(); }, 5))
      << state();
  EXPECT_EQ(text("PasswordChangeMessage"),
            shaper.display(GlobalData::Password_Changed_Successfully));
  EXPECT_TRUE(shot("CreateNewPassword-Changed"));
  // This Enter goes to the dialog, not the form, and closing it leads on to the exams without the
  // new password being typed again.
  key(Qt::Key_Return);
  ASSERT_TRUE(onScreen(screens::ZaviroExams)) << desktop.screens().currentScreen();
}

}  // namespace
}  // namespace zaviro::testsupport
