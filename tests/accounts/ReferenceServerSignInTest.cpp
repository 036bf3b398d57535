// Sign-in against the reference server, as a person trying the game would:
// the seeded demo account, a wrong password, a server that has stopped.

#include <gtest/gtest.h>

#include "core/ScreenNames.h"
#include "support/ReferenceServer.h"
#include "support/SqliteFile.h"
#include "support/TestApp.h"

namespace zaviro::accounts {
namespace {

namespace screens = core::screens;
using core::GlobalData;

class ReferenceServerSignInTest : public ::testing::Test {
 protected:
  void SetUp() override { app.global.WebApiServerURL = server.baseUrl(); }

  // Needs a device with no stored account: with one, the loading screen goes on to the module
  // choice and the first screen check here fails. The outcome is left to the caller.
  void signIn(const std::string& email, const std::string& password) {
    app.start(screens::Loading);
    app.advance(5);
    ASSERT_EQ(app.screen(), screens::ZaviroLoginOptions);
    ASSERT_TRUE(app.headless.screens.tap("btnLoginWithEmail"));
    app.advance(0.5);
    ASSERT_EQ(app.screen(), screens::zaviroLogin);
    app.headless.screens.type("txtUserName", email);
    app.headless.screens.type("Password", password);
    ASSERT_TRUE(app.headless.screens.tap("btnLogin"));
    app.advance(2);
  }

  // Gives "" when the panel is absent or hidden, so leftover text in a closed dialog is not
  // mistaken for a message.
  std::string dialog(testsupport::TestApp& t) {
    auto* panel = t.element("MessageDialoge");
    if (panel == nullptr || !panel->visible()) return "";
    return t.element("txtAlertHeading")->text() + " | " + t.element("txtUserMessage")->text();
  }
  // The screen holds text as the shaper returns it, so the expected heading and message go through
  // the same shaper before they are compared.
  std::string shown(const std::string& heading, const std::string& text) {
    return app.headless.shaper.display(heading) + " | " + app.headless.shaper.display(text);
  }

  // Declared before the app so that it is destroyed after it; the app's connection is then gone
  // when the server stops.
  testsupport::ReferenceServer server;
  testsupport::TestApp app;
};

TEST_F(ReferenceServerSignInTest, DemoAccountReachesTheModuleChoiceAndTheNextStartSignsInByItself) {
  const auto& options = server.options();
  signIn(options.demoEmail, options.demoPassword);
  EXPECT_EQ(app.screen(), screens::ZaviroExams) << dialog(app);
  ASSERT_NE(app.global.signedInLogin(), nullptr);
  EXPECT_EQ(app.global.signedInLogin()->Email, options.demoEmail);
  EXPECT_TRUE(app.global.signedInLogin()->IsVerified);
  EXPECT_EQ(app.global.signedInLogin()->CatExamModuleId, 0);

  // Stored on the device: the next start signs the same user in by itself.
  testsupport::TestApp next;
  // A stored sign-in has two halves: the row in the database file and the password kept in the
  // credential store under "login/" and the account's Id, so Id 7 is "login/7". Both must be in
  // place before the next app starts, because its loading screen uses them.
  std::filesystem::copy_file(app.data / "ZAVIRO.s3db", next.data / "ZAVIRO.s3db");
  next.credentials.set(
      "login/" + std::to_string(app.global.signedInLogin()->Id),
      *app.credentials.get("login/" + std::to_string(app.global.signedInLogin()->Id)));
  next.global.WebApiServerURL = server.baseUrl();
  next.start(screens::Loading);
  next.advance(5);
  EXPECT_EQ(next.screen(), screens::ZaviroExams);
  ASSERT_NE(next.global.signedInLogin(), nullptr);
  EXPECT_EQ(next.global.signedInLogin()->Email, options.demoEmail);

  // The server never logged the password.
  for (const auto& line : server.logLines()) {
    EXPECT_EQ(line.find(options.demoPassword), std::string::npos) << line;
  }
}

TEST_F(ReferenceServerSignInTest, WrongPasswordIsRefusedWithTheSignInMessage) {
  signIn(server.options().demoEmail, "not the password");
  EXPECT_EQ(app.screen(), screens::zaviroLogin);
  EXPECT_EQ(dialog(app),
            shown(GlobalData::Alert_Dialog_Heading, GlobalData::Invalid_Email_Address));
  // The refusal leaves no signed-in user behind in memory.
  EXPECT_FALSE(app.global.LoggedInUserDetail.has_value());
}

TEST_F(ReferenceServerSignInTest, StoppedServerIsReportedUnderTheErrorHeading) {
  // Stopped before the first request. The app keeps the address from SetUp, so the request finds
  // nobody listening, and this failure is told under the error heading, while a wrong password
  // uses the alert heading.
  server.stop();
  signIn(server.options().demoEmail, server.options().demoPassword);
  EXPECT_EQ(app.screen(), screens::zaviroLogin);
  EXPECT_EQ(dialog(app), shown(GlobalData::Error_Dialog_Heading,
                               GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE));
}

}  // namespace
}  // namespace zaviro::accounts
