// Accounts as a person meets them against the reference server: a new
// account from the registration form to the module choice with the code from
// the outbox, the e-mail change, a forgotten password, the profile's password
// change, and the refusals the server gives.
#include <gtest/gtest.h>
#include <httplib.h>

#include "AccountScreens.h"
#include "IdentityProvider.h"
#include "core/ScreenNames.h"
#include "support/ReferenceServer.h"
#include "wire/JsonMapper.h"

namespace zaviro::accounts::test {
namespace {

namespace screens = core::screens;
using core::GlobalData;

// The server outlives the client, which would otherwise hold the server's stop
// up with an idle connection.
struct WithReferenceServer {
  testsupport::ReferenceServer server;
};

// Bases are built in the order listed and destroyed in reverse, so the server is listening before
// the screens exist and stops after they are gone. Swapping the last two bases would also break
// the constructor's reason for reading the server's address.
class ReferenceServerAccountsTest : public ::testing::Test,
                                    public WithReferenceServer,
                                    public AccountScreens {
 protected:
  // The server's address is known once its base is built, so it is handed to the app here, before
  // a test opens a screen that could send a request.
  ReferenceServerAccountsTest() { app.global.WebApiServerURL = server.baseUrl(); }
  // Runs after the test body, while the app and the server still exist, so both logs can be read.
  // A server line is searched for the strings in `passwords`; a password missing from that set
  // goes unnoticed, and an empty string in it would fail on every line, as find("") returns 0.
  void TearDown() override {
    expectNoPasswordLogged();
    for (const auto& line : server.logLines()) {
      for (const auto& password : passwords)
        EXPECT_EQ(line.find(password), std::string::npos) << "the server logged: " << line;
    }
  }

  // A failed ASSERT leaves this helper but not its caller, which is why the tests check the screen
  // again after registerAccount returns.
  void startAtTheLoginOptions(AccountScreens& t) {
    t.app.start(screens::Loading);
    t.app.advance(5);
    ASSERT_EQ(t.app.screen(), screens::ZaviroLoginOptions);
  }
  // Walks from the loading screen to the form as a person would, then submits it. The outcome is
  // left unchecked because accepted and refused registrations both come through here; the caller
  // looks at the screen or the dialog.
  void registerAccount(const std::string& name, const std::string& email,
                       const std::string& password) {
    startAtTheLoginOptions(*this);
    tap("btnRegisterUser");
    app.advance(1);
    ASSERT_EQ(app.screen(), screens::RegisterUser);
    type("txtFullName", name);
    type("txtUserName", email);
    type("Password", password, true);
    type("ConfirmPassword", password, true);
    tap("btnRegister");
    app.advance(2);
  }
  // Takes the screens as a parameter so that it works for the fixture itself and for a second
  // device. The sign-in screen must already be open. It does not judge the result, since tests
  // also use it with a password that must be refused.
  void signIn(AccountScreens& t, const std::string& email, const std::string& password) {
    ASSERT_EQ(t.app.screen(), screens::zaviroLogin);
    t.type("txtUserName", email);
    t.type("Password", password, true);
    t.tap("btnLogin");
    t.app.advance(3);
  }
  // Another device: nothing stored, the sign-in screen open.
  std::unique_ptr<AccountScreens> freshDevice() {
    // A separate AccountScreens has its own storage but talks to the same server, so what it can
    // do depends on what the server holds and not on what the first device remembers.
    auto t = std::make_unique<AccountScreens>();
    t->app.global.WebApiServerURL = server.baseUrl();
    t->open(screens::zaviroLogin);
    return t;
  }
};

TEST_F(ReferenceServerAccountsTest, NewAccountFromRegistrationToTheModuleChoice) {
  // The plus, hash, ampersand and spaces have meanings of their own in URLs and form data. The
  // sign-in further down succeeds only if both values reach the server unchanged in each request
  // that carries them.
  const std::string email = "hala+new@zaviro.test";
  const std::string password = "Hala #1 & 2";
  registerAccount("هالة السالم", email, password);
  ASSERT_EQ(app.screen(), screens::VerifyUser) << dialog();
  EXPECT_EQ(text("VerificationTitle"), shape(GlobalData::AlmostDoneMessage));
  // Registration by itself neither signs anybody in nor stores an account on the device; that
  // waits until the code is confirmed and the person signs in.
  EXPECT_FALSE(app.global.LoggedInUserDetail.has_value());
  EXPECT_EQ(localAccounts(), 0);
  // The outbox is searched by address and purpose. The check for an empty result matters because
  // an empty code is refused by the screen itself, with a different message, and would not reach
  // the server.
  const std::string code = server.mailedCode(email, "verify-email");
  ASSERT_FALSE(code.empty());

  // A wrong code first.
  type("txtVerifyUser", code == "000000" ? "111111" : "000000");
  // The typed code cannot match by chance: it is 000000 unless that is the mailed code, and then
  // it is 111111.
  tap("btnVerify");
  app.advance(2);
  EXPECT_EQ(dialog(), alert(GlobalData::Invalid_Verification_Code));
  closeDialog();

  // The spaces around the code must be trimmed before it is sent. This also shows that the failed
  // try above did not use up the real code.
  type("txtVerifyUser", " " + code + " ");
  tap("btnVerify");
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::VerifyUserSuccessful) << dialog();
  EXPECT_EQ(text("VerificationSuccessfullMessage"),
            shape(GlobalData::VerificationSuccessfulDetail));
  tap("btnGoToLogin");
  app.advance(1);
  signIn(*this, email, password);
  EXPECT_EQ(app.screen(), screens::ZaviroExams) << dialog();
  ASSERT_NE(app.global.signedInLogin(), nullptr);
  EXPECT_EQ(app.global.signedInLogin()->Email, email);
  EXPECT_TRUE(app.global.signedInLogin()->IsVerified);
  EXPECT_EQ(autoLogin(), "1");

  // The code was for one use only.
  auto other = freshDevice();
  // Nobody is signed in on this device, so the server has just the code to go by. A used code gets
  // the same answer as a wrong one.
  other->open(screens::VerifyUser);
  other->type("txtVerifyUser", code);
  other->tap("btnVerify");
  other->app.advance(2);
  EXPECT_EQ(other->dialog(), other->alert(GlobalData::Invalid_Verification_Code));
}

TEST_F(ReferenceServerAccountsTest, AnExpiredCodeIsRefused) {
  const std::string email = "late@zaviro.test";
  registerAccount("متأخر", email, "late pass");
  ASSERT_EQ(app.screen(), screens::VerifyUser) << dialog();
  const std::string code = server.mailedCode(email, "verify-email");
  ASSERT_FALSE(code.empty());
  // 25 * 3600 is 90000 seconds, or 25 hours, so the code must live for less than that. Just the
  // server's clock moves; the app learns of the expiry from the answer.
  server.advanceClock(25 * 3600);
  type("txtVerifyUser", code);
  tap("btnVerify");
  app.advance(2);
  EXPECT_EQ(app.screen(), screens::VerifyUser);
  EXPECT_EQ(dialog(), alert(GlobalData::Invalid_Verification_Code));
}

TEST_F(ReferenceServerAccountsTest, AnEmailAlreadyHeldIsNamedInTheMessage) {
  registerAccount("تجربة", server.options().demoEmail, "another pass");
  EXPECT_EQ(app.screen(), screens::RegisterUser);
  // The dialog text is heading, " | ", message. The message itself begins with a space before the
  // quoted address, hence the two spaces. The address is joined on as it is, while the fixed parts
  // go through shape().
  EXPECT_EQ(dialog(), shape(GlobalData::Error_Dialog_Heading) + " |  '" +
                          server.options().demoEmail + "' " + shape(GlobalData::UserEmailExists));
  EXPECT_EQ(text("txtUserName"), server.options().demoEmail);
  EXPECT_EQ(localAccounts(), 0);
}

// A typo in the e-mail: the owner reaches the account with a code sent to
// the typed address (here, the same person reads it), changes the address on
// the verification screen and confirms with the code sent there.
TEST_F(ReferenceServerAccountsTest, TheCodeGoesToTheChangedEmail) {
  // The last two letters before the end are swapped, yet the address is still well formed, so the
  // form accepts it and the account is created.
  const std::string typo = "amal@zaviro.tset";
  const std::string right = "amal@zaviro.test";
  const std::string password = "amal pass";
  registerAccount("أمل الفهد", typo, password);
  ASSERT_EQ(app.screen(), screens::VerifyUser);

  // Signed in through the forgotten-password code, as the e-mail change needs.
  open(screens::ForgotPassword);
  type("txtUserName", typo);
  tap("btnSendCode");
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::ForgotPasswordVerifyCode) << dialog();
  // Two codes have been mailed to this address by now, one from registering and one from the
  // forgotten-password screen. The purpose argument picks the second.
  type("txtVerifyAccessCode", server.mailedCode(typo, "reset-password"));
  tap("btnConfirmCode");
  app.advance(2);
  // The e-mail of this account is still unconfirmed, so the reset code leads to verification. For
  // the confirmed demo account the same step leads to the new-password screen. Either way the
  // person is now signed in, which the e-mail change requires.
  ASSERT_EQ(app.screen(), screens::VerifyUser) << dialog();
  ASSERT_NE(app.global.signedInLogin(), nullptr);

  type("txtUserName", right);
  tap("btnUpdateEmail");
  app.advance(2);
  EXPECT_EQ(app.screen(), screens::VerifyUser) << dialog();
  const std::string code = server.mailedCode(right, "verify-email");
  ASSERT_FALSE(code.empty());
  type("txtVerifyUser", code);
  tap("btnVerify");
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::VerifyUserSuccessful) << dialog();

  // The new address works with the password chosen at registration, so the change kept the same
  // account and its password.
  auto device = freshDevice();
  signIn(*device, right, password);
  EXPECT_EQ(device->app.screen(), screens::ZaviroExams) << device->dialog();
}

TEST_F(ReferenceServerAccountsTest, ForgottenPasswordFromTheMailedCodeToTheNewPassword) {
  const std::string email = server.options().demoEmail;
  const std::string oldPassword = server.options().demoPassword;
  const std::string newPassword = "a new & better one";
  // The old password is typed on another device only, so it is added here by hand for TearDown to
  // look for in the server's log.
  passwords.insert(oldPassword);
  open(screens::zaviroLogin);
  tap("btnForgotPassword");
  app.advance(1);
  ASSERT_EQ(app.screen(), screens::ForgotPassword);
  type("txtUserName", email);
  tap("btnSendCode");
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::ForgotPasswordVerifyCode) << dialog();
  const std::string code = server.mailedCode(email, "reset-password");
  ASSERT_FALSE(code.empty());

  // One character longer than the mailed code, so it cannot be equal to it. The refusal must leave
  // the real code usable for the next step.
  type("txtVerifyAccessCode", code + "9");
  tap("btnConfirmCode");
  app.advance(2);
  EXPECT_EQ(dialog(), alert(GlobalData::InvalidCode));
  closeDialog();

  type("txtVerifyAccessCode", code);
  tap("btnConfirmCode");
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::CreateNewPassword) << dialog();
  // Confirming the code stores the account on the device but leaves automatic sign-in off. It
  // turns to "1" after the new password is saved and the message is continued.
  EXPECT_EQ(autoLogin(), "0");
  EXPECT_EQ(localAccounts(), 1);
  type("NewPassword", newPassword, true);
  type("ConfirmPassword", newPassword, true);
  tap("btnSavePassword");
  app.advance(2);
  ASSERT_TRUE(visible("PasswordChangeMessageDialoge")) << dialog();
  tap("btnPasswordChangeContinue");
  app.advance(2);
  EXPECT_EQ(app.screen(), screens::ZaviroExams);
  EXPECT_EQ(autoLogin(), "1");

  // Another device: the new password signs in, the old one no longer does.
  auto withOld = freshDevice();
  signIn(*withOld, email, oldPassword);
  EXPECT_EQ(withOld->app.screen(), screens::zaviroLogin);
  EXPECT_EQ(withOld->dialog(), withOld->alert(GlobalData::Invalid_Email_Address));
  auto withNew = freshDevice();
  signIn(*withNew, email, newPassword);
  EXPECT_EQ(withNew->app.screen(), screens::ZaviroExams) << withNew->dialog();

  // The code was for one use only.
  auto again = freshDevice();
  // A device without an account is used, so the count of zero below proves that the spent code
  // stored nothing.
  again->open(screens::ForgotPasswordVerifyCode);
  again->type("txtVerifyAccessCode", code);
  again->tap("btnConfirmCode");
  again->app.advance(2);
  EXPECT_EQ(again->dialog(), again->alert(GlobalData::InvalidCode));
  EXPECT_EQ(again->localAccounts(), 0);
}

TEST_F(ReferenceServerAccountsTest, ForgottenPasswordRefusals) {
  // An account made through a social sign-in.
  wire::RegistrationRequest social;
  social.Email = "social@zaviro.test";
  social.Password = app.global.DefaultSocialLoginPassword;
  social.FullName = "حساب جوجل";
  social.IsVerify = true;
  social.AuthenticationType = 2;
  social.SocialType = 2;
  social.SocialUserId = "g-77";
  // baseUrl() is "http://127.0.0.1:PORT/".
  httplib::Client http("127.0.0.1", std::stoi(server.baseUrl().substr(17)));
  // The server takes a social registration only with the network's proof.
  const std::string proof =
      server.server().provider().idTokenFor({"", devserver::IdentityProvider::Network::Google,
                                             "g-77", social.FullName, social.Email, false, ""});
  // The account is posted straight to the server, past the app, so the device knows nothing of it.
  // The braces are a literal part of the path, not a placeholder to fill in.
  auto made = http.Post("/user/RS/{RR}", httplib::Headers{{"X-Provider-Token", proof}},
                        wire::toJson(social), "application/json");
  ASSERT_TRUE(made);
  ASSERT_EQ(wire::fromJson<wire::RegistrationResponse>(made->body)->Reason, 2) << made->body;

  // The message is held by reference, so it must be a string that outlives the loop, as the
  // GlobalData ones do.
  struct Case {
    const char* email;
    const std::string& message;
  };
  open(screens::ForgotPassword);
  for (const Case& c : {Case{"social@zaviro.test", GlobalData::SocialUserCannotUseForgotPassword},
                        Case{"nobody@zaviro.test", GlobalData::InvalidEmail}}) {
    type("txtUserName", c.email);
    tap("btnSendCode");
    app.advance(2);
    EXPECT_EQ(app.screen(), screens::ForgotPassword);
    EXPECT_EQ(dialog(), alert(c.message)) << c.email;
    // Closed before the next case, so that the dialog read there belongs to that case.
    closeDialog();
  }
}

TEST_F(ReferenceServerAccountsTest, ProfilePasswordChangeIsCheckedByTheServer) {
  const std::string email = server.options().demoEmail;
  const std::string current = server.options().demoPassword;
  const std::string fresh = "Demo-2 & more";
  open(screens::zaviroLogin);
  signIn(*this, email, current);
  ASSERT_EQ(app.screen(), screens::ZaviroExams) << dialog();
  tap("btnUserProfile");
  app.advance(1);
  ASSERT_EQ(app.screen(), screens::ChangeProfilePassword);

  type("OldPassword", "not the password", true);
  type("NewPassword", fresh, true);
  type("ConfirmPassword", fresh, true);
  tap("btnChangePassword");
  app.advance(2);
  EXPECT_EQ(dialog(), alert(GlobalData::InvalidOldPassword));
  closeDialog();

  // Just the old password is typed again: the refusal must have left the new password and its
  // confirmation in their fields.
  type("OldPassword", current, true);
  tap("btnChangePassword");
  app.advance(2);
  ASSERT_TRUE(visible("PasswordChangeMessageDialoge")) << dialog();
  tap("btnPasswordChangeContinue");
  app.advance(2);
  EXPECT_EQ(app.screen(), screens::ZaviroExams);

  // Signing in elsewhere with the new password proves that the server changed it, not just this
  // device.
  auto device = freshDevice();
  signIn(*device, email, fresh);
  EXPECT_EQ(device->app.screen(), screens::ZaviroExams) << device->dialog();
}

}  // namespace
}  // namespace zaviro::accounts::test
