// The profile's password change: the checks in their order, the request it
// sends, and the way back.
#include <gtest/gtest.h>

#include "AccountScreens.h"
#include "core/ScreenNames.h"
#include "support/StubServer.h"
#include "wire/JsonMapper.h"

namespace zaviro::accounts::test {
namespace {

namespace screens = core::screens;
using core::GlobalData;
using testsupport::StubServer;

class ProfilePasswordTest : public ::testing::Test, public AccountScreens {
 protected:
  // Signs in account 12 in memory only. No row is written to the local database, so a test that
  // reads one back has to insert it first.
  ProfilePasswordTest() {
    app.global.WebApiServerURL = stub.baseUrl();
    app.global.LoggedInUserDetail = wire::AuthenticationResponse{};
    app.global.LoggedInUserDetail->UserLoginInfo = wire::UserLoginInfo{};
    app.global.LoggedInUserDetail->UserLoginInfo->Id = 12;
    app.global.LoggedInUserDetail->UserLoginInfo->AuthenticationType = 1;
  }
  void TearDown() override { expectNoPasswordLogged(); }
  // Fills in the form and taps the button but does not advance the app; the caller does that
  // before reading a dialog or a request.
  void change(const std::string& old, const std::string& fresh, const std::string& again) {
    type("OldPassword", old, true);
    type("NewPassword", fresh, true);
    type("ConfirmPassword", again, true);
    tap("btnChangePassword");
  }
  StubServer stub;
};

TEST_F(ProfilePasswordTest, ChecksStopAtTheFirstFailure) {
  struct Case {
    const char* old;
    const char* fresh;
    const char* again;
    const std::string& message;
  };
  // The order is current password, new password, confirmation, match, and last whether the new one
  // differs from the current one. The second row has a matching pair and is still asked for the
  // current password; only the "same" row gets as far as the last check.
  const Case cases[] = {
      {"", "", "", GlobalData::EnterCurrentPassword},
      {"", "new", "new", GlobalData::EnterCurrentPassword},
      {"old", "", "new", GlobalData::EnterNewPassword},
      {"old", "new", "", GlobalData::ReEnterNewPassword},
      {"old", "new", "new ", GlobalData::PasswordMisMatch},
      {"same", "same", "same", GlobalData::NewOldPasswordShouldDiff},
  };
  open(screens::ChangeProfilePassword);
  for (const auto& c : cases) {
    change(c.old, c.fresh, c.again);
    app.advance(0.2);
    EXPECT_EQ(dialog(), alert(c.message)) << c.old << "/" << c.fresh << "/" << c.again;
    closeDialog();
  }
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST_F(ProfilePasswordTest, APasswordDifferingOnlyInCaseIsSentWithTheCurrentOneToCheck) {
  stub.on("POST", "/user/CP/{CPR}", {200, R"({"Reason":8})"});
  open(screens::ChangeProfilePassword);
  // The check for a different password respects case, so "Secret" to "secret" is a real change and
  // is sent. Here the user does know the old password, so the request carries it and asks the
  // server to compare it, unlike the change after a forgotten password.
  change("Secret", "secret", "secret");
  app.advance(2);
  ASSERT_EQ(stub.requestCount(), 1u);
  auto sent = wire::fromJson<wire::ChangePasswordRequest>(stub.received()[0].body);
  ASSERT_TRUE(sent);
  EXPECT_TRUE(sent->CheckOldPassword);
  EXPECT_EQ(sent->OldPassword, "Secret");
  EXPECT_EQ(sent->NewPassword, "secret");
  EXPECT_EQ(sent->UserLoginInfoId, 12);
  EXPECT_EQ(dialog(), alert(GlobalData::InvalidOldPassword));
  EXPECT_EQ(text("OldPassword"), "Secret");
}

// After a change this account is the one signed in last, and the only one so
// marked, whichever account was marked before.
TEST_F(ProfilePasswordTest, AChangedPasswordLeavesThisAccountTheOnlyOneMarkedLastSignedIn) {
  db::DatabaseManager dm(app.headless.platform(), app.global);
  // This is a copy, so the edits below do not touch the login held in app.global.
  wire::UserLoginInfo mine = *app.global.signedInLogin();
  mine.Email = "mine@example.com";
  mine.Password = "Old-pass-12";
  mine.IsVerified = true;
  dm.insertUserLoginInfo(mine);
  wire::UserLoginInfo other;
  other.Id = 13;
  other.Email = "other@example.com";
  other.Password = "Other-pass-13";
  other.IsVerified = true;
  other.AuthenticationType = 1;
  dm.insertUserLoginInfo(other);
  // Inserting an account moves the last-login mark to it, so the account inserted second holds it
  // and the test starts from the opposite of its expected end. If two accounts were marked,
  // group_concat would return both ids and the comparison would fail.
  ASSERT_EQ(scalar("SELECT group_concat(Id) FROM UserLoginInfo WHERE IsLastLogin = 1"), "13");
  stub.on("POST", "/user/CP/{CPR}", {200, R"({"Status":1,"Reason":2})"});
  open(screens::ChangeProfilePassword);
  change("Old-pass-12", "New-pass-12", "New-pass-12");
  app.advance(2);
  ASSERT_TRUE(visible("PasswordChangeMessageDialoge")) << dialog();
  EXPECT_EQ(scalar("SELECT group_concat(Id) FROM UserLoginInfo WHERE IsLastLogin = 1"), "12");
  EXPECT_EQ(app.credentials.get("login/12").value_or(""), "New-pass-12");
  // The change must write only under the key of account 12; the password stored for the other
  // account when it was inserted stays.
  EXPECT_EQ(app.credentials.get("login/13").value_or(""), "Other-pass-13");
  EXPECT_EQ(autoLogin(), "1");
}

TEST_F(ProfilePasswordTest, BackReturnsWhereTheProfileWasOpenedFrom) {
  struct Case {
    std::optional<std::string> previous;
    const char* expected;
  };
  // A previous scene that is missing and one that is empty both fall back to the exam list; a
  // named one is returned to.
  for (const Case& c : {Case{std::nullopt, screens::ZaviroExams}, Case{"", screens::ZaviroExams},
                        Case{"QudratStages", screens::QudratStages}}) {
    // The back key and the button on the screen must lead to the same place, so each previous
    // scene is tried with both, every time in a new app.
    for (bool escape : {false, true}) {
      AccountScreens t;
      t.app.global.ProfilePreviousScene = c.previous;
      t.open(screens::ChangeProfilePassword);
      if (escape) {
        t.app.headless.screens.pressBack();
      } else {
        t.tap("btnBack");
      }
      t.app.advance(2);
      EXPECT_EQ(t.app.screen(), c.expected) << escape;
    }
  }
}

}  // namespace
}  // namespace zaviro::accounts::test
