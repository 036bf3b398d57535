// Sign-out in each of its forms, the confirmation before it, and what the
// next start and the sign-in form see afterwards.
#include <gtest/gtest.h>

#include "AccountScreens.h"
#include "core/ScreenNames.h"
#include "support/StubServer.h"

namespace zaviro::accounts::test {
namespace {

namespace screens = core::screens;
using core::GlobalData;

constexpr const char* kEmail = "reem@zaviro.test";
// The space, & and # make it a string that is unlikely to turn up in a log line by chance.
constexpr const char* kPassword = "Reem & #1";

// A signed-in user of the map, with every trace a sign-out may or may not
// clear: result-display fields, a Google user, a Facebook log-in.
void signedIn(AccountScreens& t, bool fillLogin) {
  // The ids have to agree: UserProfileId 30 points to the profile with Id 30, and the checks later
  // look up account 3 by number.
  wire::AuthenticationResponse a;
  a.UserLoginInfo = wire::UserLoginInfo{};
  a.UserLoginInfo->Id = 3;
  a.UserLoginInfo->UserProfileId = 30;
  a.UserLoginInfo->Email = kEmail;
  a.UserLoginInfo->Password = kPassword;
  a.UserLoginInfo->IsVerified = true;
  a.UserLoginInfo->AuthenticationType = 1;
  a.UserProfile = wire::UserProfile{};
  a.UserProfile->Id = 30;
  t.passwords.insert(kPassword);
  db::DatabaseManager dm(t.app.headless.platform(), t.app.global);
  dm.insertUserLoginInfo(*a.UserLoginInfo);
  dm.insertUserProfile(*a.UserProfile);
  // Marks row 3, so it must follow the insert. Sign-out is expected to leave this mark alone.
  dm.SetLAstLoginFlagByUserLoginInfoId(3);
  // Starts on, so that a later "0" can only come from the sign-out.
  dm.UpdateRememberMe(true);
  dm.UpdateFillLogin(fillLogin);
  GlobalData& g = t.app.global;
  g.LoggedInUserDetail = a;
  // Set away from their cleared values, true, 7 and true, so that a reset to false, 0 and false
  // can be seen.
  g.CoursetWiseResultDisplay = true;
  g.CourseIdToDisplayResult = 7;
  g.LevelResultToDisplay = true;
  g.googlesigninuser = platform::GoogleSignIn::User{"reem@gmail.test", "g-3", "ريم"};
  g.googlesignInconfiguration = platform::GoogleSignIn::Configuration{};
  t.app.headless.facebook.logInWithPublishPermissions({}, {});
  // The log-in has to be complete before the test goes on, because some forms of sign-out are
  // expected to leave it in place.
  t.app.headless.facebook.pump();
  g.fbResult = platform::FacebookSdk::GraphResult{};
}

TEST(SignOutTest, AnsweringNoChangesNothing) {
  AccountScreens t;
  signedIn(t, true);
  t.open(screens::ZaviroExams);
  t.tap("btnLogout");
  ASSERT_TRUE(t.visible("ConfirmationMessageDialoge"));
  EXPECT_EQ(t.text("ConfirmationUserMessage"), t.shape(GlobalData::ApplicationLogOutMessage));
  EXPECT_EQ(t.app.global.CurrentConfirmationTypes, 1);
  t.tap("btnConfirmNo");
  // Leaves time for a delayed sign-out to show itself before the state is checked.
  t.app.advance(2);
  EXPECT_FALSE(t.visible("ConfirmationMessageDialoge"));
  EXPECT_EQ(t.app.screen(), screens::ZaviroExams);
  EXPECT_TRUE(t.app.global.LoggedInUserDetail.has_value());
  EXPECT_EQ(t.autoLogin(), "1");
  EXPECT_TRUE(t.app.global.CoursetWiseResultDisplay);
}

TEST(SignOutTest, EachFormClearsWhatItShould) {
  struct Case {
    const char* form;
    const char* screen;  // where it is used
    std::function<void(AccountScreens&)> run;
    // Each flag is checked both ways: true means the trace must be gone, false means it must still
    // be there.
    bool resetsResults, signsOutOfGoogle, logsOutOfFacebook;
    const char* endsOn;
  };
  // The forms differ in what they clear. Confirming in the top bar resets the result fields but
  // keeps the Google and Facebook log-ins, the account screens' own does the reverse, and the top
  // bar's own clears all of them. The last form clears the sign-in without leaving its screen.
  const Case cases[] = {
      {"confirmed in the top bar", screens::ZaviroExams,
       [](AccountScreens& t) {
         t.tap("btnLogout");
         t.tap("btnConfirmYes");
       },
       true, false, false, screens::zaviroLogin},
      {"the top bar's own", screens::ZaviroExams,
       [](AccountScreens& t) { ASSERT_TRUE(t.app.app.invoke("Topbar_Controller.LogoutUser")); },
       true, true, true, screens::zaviroLogin},
      {"the account screens' own", screens::VerifyUser,
       [](AccountScreens& t) { ASSERT_TRUE(t.app.app.invoke("LogoutUser")); }, false, true, true,
       screens::zaviroLogin},
      {"clearing the sign-in on an account screen", screens::RegisterUser,
       [](AccountScreens& t) { ASSERT_TRUE(t.app.app.invoke("DeleteUserDatainCaseofLogin")); },
       true, false, false, screens::RegisterUser},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    // A new app for each form, so that what one clears can't hide what another leaves behind.
    AccountScreens t;
    signedIn(t, false);
    t.open(c.screen);
    c.run(t);
    t.app.advance(3);
    const GlobalData& g = t.app.global;
    EXPECT_EQ(t.app.screen(), c.endsOn);
    EXPECT_FALSE(g.LoggedInUserDetail.has_value());
    EXPECT_EQ(t.autoLogin(), "0");
    // True only when all three fields are cleared. A form that should not reset them therefore
    // passes as long as at least one keeps its value.
    EXPECT_EQ(
        !g.CoursetWiseResultDisplay && g.CourseIdToDisplayResult == 0 && !g.LevelResultToDisplay,
        c.resetsResults);
    EXPECT_EQ(!g.googlesigninuser.has_value(), c.signsOutOfGoogle);
    EXPECT_EQ(!t.app.headless.facebook.isLoggedIn(), c.logsOutOfFacebook);
    EXPECT_EQ(!g.fbResult.has_value(), c.logsOutOfFacebook);
    // The local account, its password and the last-login mark stay.
    EXPECT_EQ(t.localAccounts(), 1);
    EXPECT_EQ(t.scalar("SELECT IsLastLogin FROM UserLoginInfo WHERE Id = 3"), "1");
    EXPECT_EQ(t.app.credentials.get(db::DatabaseManager::passwordKey(3)), kPassword);
    t.expectNoPasswordLogged();
  }
}

TEST(SignOutTest, TheSignInFormIsFilledOnlyWithFillLogin) {
  // Both runs sign out in the same way, so the difference in the form comes from the fill-login
  // row alone. The filled case also shows that the stored password is still readable after
  // sign-out.
  for (bool fill : {true, false}) {
    SCOPED_TRACE(fill);
    AccountScreens t;
    signedIn(t, fill);
    t.open(screens::ZaviroExams);
    t.tap("btnLogout");
    t.tap("btnConfirmYes");
    t.app.advance(3);
    ASSERT_EQ(t.app.screen(), screens::zaviroLogin);
    EXPECT_EQ(t.text("txtUserName"), fill ? kEmail : "");
    EXPECT_EQ(t.text("Password"), fill ? kPassword : "");
    EXPECT_EQ(t.app.element("chkFillLoginCheckBox")->image(),
              fill ? "OnSprite_CheckBox" : "OffSprite_CheckBox");
    t.expectNoPasswordLogged();
  }
}

TEST(SignOutTest, TheNextStartOpensTheSignInScreens) {
  AccountScreens t;
  // Fill-login is on here, to show that it fills the form but does not sign the user in at the
  // next start.
  signedIn(t, true);
  t.open(screens::ZaviroExams);
  t.tap("btnLogout");
  t.tap("btnConfirmYes");
  t.app.advance(3);
  ASSERT_EQ(t.app.screen(), screens::zaviroLogin);

  // The same device started again: its database and credentials.
  testsupport::StubServer server;
  testsupport::TestApp next;
  next.global.WebApiServerURL = server.baseUrl();
  std::filesystem::copy_file(t.app.data / "ZAVIRO.s3db", next.data / "ZAVIRO.s3db");
  // Dereferencing is possible because sign-out keeps the stored password. With account, password
  // and last-login mark all carried over, it is remember-me being off that keeps the user out.
  next.credentials.set(db::DatabaseManager::passwordKey(3),
                       *t.app.credentials.get(db::DatabaseManager::passwordKey(3)));
  next.start(screens::Loading);
  next.advance(5);
  // A new start lands on the choice of ways to sign in, not on the e-mail form where the sign-out
  // itself ended.
  EXPECT_EQ(next.screen(), screens::ZaviroLoginOptions);
  EXPECT_FALSE(next.global.LoggedInUserDetail.has_value());
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(SignOutTest, SigningOutWithNobodySignedInStillTurnsRememberMeOff) {
  AccountScreens t;
  // The temporary DatabaseManager is gone at the end of this statement, before a screen opens.
  // Setting the row on first makes the final "0" the work of the sign-out.
  db::DatabaseManager(t.app.headless.platform(), t.app.global).UpdateRememberMe(true);
  t.open(screens::VerifyUser);
  ASSERT_TRUE(t.app.app.invoke("LogoutUser"));
  t.app.advance(3);
  EXPECT_EQ(t.app.screen(), screens::zaviroLogin);
  EXPECT_EQ(t.autoLogin(), "0");
}

}  // namespace
}  // namespace zaviro::accounts::test
