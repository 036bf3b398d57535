// Registration, the conversion of a social account and e-mail verification
// against a scripted server: the form checks, every answer the server can
// give, and answers no server should give.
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

struct Form {
  std::string fullName, email, password, confirmation;
};

class RegistrationTest : public ::testing::Test, public AccountScreens {
 protected:
  // The stub is a member and so is already built when this body runs, which makes its address
  // available.
  RegistrationTest() { app.global.WebApiServerURL = stub.baseUrl(); }
  void TearDown() override { expectNoPasswordLogged(); }

  // Types all four fields, empty values included, so nothing from an earlier case stays in the
  // form.
  void fill(const Form& f) {
    type("txtFullName", f.fullName);
    type("txtUserName", f.email);
    type("Password", f.password, true);
    type("ConfirmPassword", f.confirmation, true);
  }
  // Picks out the requests to the registration path, so other traffic does not disturb the count.
  // The result is a copy and does not follow later requests.
  std::vector<StubServer::Received> registrations() {
    std::vector<StubServer::Received> out;
    for (const auto& r : stub.received())
      if (r.path == "/user/RS/{RR}") out.push_back(r);
    return out;
  }

  StubServer stub;
};

// The double space inside the name and the spaces, hash and ampersand in the password must come
// through unchanged; the conversion test compares the sent values with these.
const Form kGood{"سارة  عبدالله", "sara@zaviro.test", "Kanz #1 & more", "Kanz #1 & more"};

TEST_F(RegistrationTest, FormChecksEndWithTheLastFailingOneAndSendNothing) {
  struct Case {
    Form form;
    const std::string& message;
  };
  // The rows fix the order of the checks as well as the messages. With everything empty the name
  // is reported, so it is checked after the e-mail. Two empty passwords ask for one to be given,
  // while "pw" against "" is a mismatch, and "Secret" against "secret" shows that case counts. A
  // dot or an apostrophe makes a name invalid, and a blank name counts as missing.
  const Case cases[] = {
      {{"", "", "", ""}, GlobalData::User_Registration_Provide_Fullname},
      {{"سارة", "", "pw", "pw"}, GlobalData::InvalidEmail},
      {{"سارة", "sara@zaviro", "pw", "pw"}, GlobalData::InvalidEmail},
      {{"سارة", "sara@zaviro.test", "", ""}, GlobalData::User_Registration_Confirm_Password},
      {{"سارة", "sara@zaviro.test", "pw", ""}, GlobalData::PasswordMisMatch},
      {{"سارة", "sara@zaviro.test", "Secret", "secret"}, GlobalData::PasswordMisMatch},
      {{"", "sara@zaviro.test", "pw", "pw"}, GlobalData::User_Registration_Provide_Fullname},
      {{"   ", "sara@zaviro.test", "pw", "pw"}, GlobalData::User_Registration_Provide_Fullname},
      {{"S. Ali", "sara@zaviro.test", "pw", "pw"},
       GlobalData::Invalid_User_Registration_Fullname_Entered},
      {{"O'Neil", "sara@zaviro.test", "pw", "pw"},
       GlobalData::Invalid_User_Registration_Fullname_Entered},
      // A later failing check wins over an earlier one.
      {{"S. Ali", "", "pw", "other"}, GlobalData::Invalid_User_Registration_Fullname_Entered},
  };
  open(screens::RegisterUser);
  for (const auto& c : cases) {
    fill(c.form);
    tap("btnRegister");
    // A short wait is enough, because these answers come from the form and not from a server.
    app.advance(0.2);
    EXPECT_EQ(dialog(), alert(c.message)) << c.form.fullName << " / " << c.form.email;
    EXPECT_EQ(app.screen(), screens::RegisterUser);
    closeDialog();
  }
  // The cases share one stub, so this single count covers them together.
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST_F(RegistrationTest, AcceptedRegistrationSendsTheFormAndOpensVerification) {
  stub.on("POST", "/user/RS/{RR}", {200, R"({"Status":1,"Reason":2,"UserProfileId":31})"});
  app.global.CurrentSocialType = 2;  // left over from an abandoned social sign-in
  app.global.CurrentSocialUserId = "g-1";
  open(screens::RegisterUser);
  // The two options exclude each other: choosing one must switch the other's picture off.
  tap("FemaleOption");  // the gender is never sent
  EXPECT_EQ(app.element("FemaleOption")->image(), "OnSprite_Radio_Button");
  EXPECT_EQ(app.element("MaleOption")->image(), "OffSprite_Radio_Button");
  // Name and e-mail are trimmed, the password is not: " lead space" must arrive with its leading
  // space, or the account would get a different password from the one typed.
  fill({"  سارة عبدالله ", " sara+new@zaviro.test ", " lead space", " lead space"});
  tap("btnRegister");
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::VerifyUser) << dialog();

  ASSERT_EQ(registrations().size(), 1u);
  auto sent = wire::fromJson<wire::RegistrationRequest>(registrations()[0].body);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->Email, "sara+new@zaviro.test");
  EXPECT_EQ(sent->FullName, "سارة عبدالله");
  EXPECT_EQ(sent->Password, " lead space");
  // The value is -1 although the female option was chosen above.
  EXPECT_EQ(sent->Gender, -1);
  EXPECT_FALSE(sent->IsVerify);
  EXPECT_EQ(sent->AuthenticationType, 1);
  // The social type and user id set before the form was opened must not leak into an e-mail
  // registration: they go out as 0 and "", and are cleared in the app's state as well.
  EXPECT_EQ(sent->SocialType, 0);
  EXPECT_EQ(sent->SocialUserId, "");
  EXPECT_FALSE(sent->UpdateSocailAccountPrifileInfo);
  EXPECT_EQ(registrations()[0].header("Content-Type"), "application/json");

  // Nobody is signed in and nothing is stored until the code is confirmed.
  EXPECT_EQ(app.global.CurrentSocialType, 0);
  EXPECT_EQ(app.global.CurrentSocialUserId, "");
  EXPECT_FALSE(app.global.LoggedInUserDetail.has_value());
  EXPECT_EQ(localAccounts(), 0);
  EXPECT_EQ(text("VerificationTitle"), shape(GlobalData::AlmostDoneMessage));
  EXPECT_EQ(text("VerificationTitleDetail"), shape(GlobalData::AlmostDoneMessageDetail));
}

// Reason decides the outcome. An answer with Status 1 but no Reason is not taken as accepted, and
// a Reason the app does not know leaves the form as it is without a message.
TEST_F(RegistrationTest, RefusalsAndBrokenAnswersKeepTheFormAndStoreNothing) {
  struct Case {
    const char* name;
    StubServer::Reply reply;
    // Held by value, unlike the messages in other tables, because some expected texts are put
    // together from several pieces.
    std::string dialog;  // "" when nothing is shown
  };
  const std::string notAvailable =
      alert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
  // A 200 answer that cannot be read as the expected object gives the not-available message under
  // the alert heading; a 503 gives the same message under the error heading. The text "2" is not
  // accepted in place of the number 2, so that row counts as unreadable and not as success.
  const Case cases[] = {
      {"e-mail account holds it",
       {200, R"({"Status":0,"Reason":4,"ExistingUserAuthenticationType":1})"},
       app.headless.shaper.display(GlobalData::Error_Dialog_Heading) + " |  'sara@zaviro.test' " +
           shape(GlobalData::UserEmailExists)},
      {"error", {200, R"({"Status":0,"Reason":3})"}, error(GlobalData::ErrorOccurMessage)},
      {"database", {200, R"({"Status":0,"Reason":5})"}, error(GlobalData::SQLExceptionMessage)},
      {"unknown reason", {200, R"({"Status":0,"Reason":77})"}, ""},
      {"reason missing", {200, R"({"Status":1})"}, ""},
      {"social kind unknown",
       {200, R"({"Reason":4,"ExistingUserAuthenticationType":2,"ExistingUserSocialType":9})"},
       ""},
      {"empty body", {200, ""}, notAvailable},
      {"blank body", {200, " \n "}, notAvailable},
      {"html", {200, "<html><body>Service Unavailable</body></html>", "text/html"}, notAvailable},
      {"wrong type", {200, R"({"Status":"ok","Reason":"2"})"}, notAvailable},
      {"not an object", {200, R"([2])"}, notAvailable},
      {"server error page",
       {503, "<h1>busy</h1>", "text/html"},
       error(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server and new screens for each case keep the request count at one and stop a dialog
    // or stored value from reaching the next case.
    StubServer server;
    AccountScreens t;
    t.app.global.WebApiServerURL = server.baseUrl();
    server.on("POST", "/user/RS/{RR}", c.reply);
    t.open(screens::RegisterUser);
    t.type("txtFullName", kGood.fullName);
    t.type("txtUserName", kGood.email);
    t.type("Password", kGood.password, true);
    t.type("ConfirmPassword", kGood.confirmation, true);
    t.tap("btnRegister");
    t.app.advance(2);
    // Exactly one request: a failed answer, the 503 included, is not retried without the person
    // asking.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(t.app.screen(), screens::RegisterUser);
    EXPECT_EQ(t.dialog(), c.dialog);
    // The loading panel must go away on failure too, or it would stay over the form the person has
    // to correct.
    EXPECT_FALSE(t.visible("AsyncLoader"));
    EXPECT_FALSE(t.visible("ConfirmationMessageDialoge"));
    EXPECT_EQ(t.text("txtUserName"), kGood.email);
    // Both passwords stay in the form along with the other fields, so trying again takes one tap.
    EXPECT_EQ(t.text("Password"), kGood.password);
    EXPECT_EQ(t.text("ConfirmPassword"), kGood.confirmation);
    EXPECT_EQ(t.text("txtFullName"), kGood.fullName);
    EXPECT_FALSE(t.app.global.LoggedInUserDetail.has_value());
    EXPECT_EQ(t.localAccounts(), 0);
    t.expectNoPasswordLogged();
  }
}

// A social sign-in with no account yet registers one; a refusal of that
// registration is told as the e-mail form tells it.
TEST_F(RegistrationTest, ARefusedSocialRegistrationIsToldAsTheFormTellsIt) {
  struct Case {
    const char* name;
    std::string answer;
    std::string dialog;  // "" when nothing is shown
    bool conversion;     // the conversion confirmation shows
  };
  // The Facebook row shows no message but the conversion question instead. The dialog text and the
  // conversion flag are checked separately because they belong to different panels.
  const Case cases[] = {
      {"e-mail account holds it", R"({"Status":0,"Reason":4,"ExistingUserAuthenticationType":1})",
       shape(GlobalData::Error_Dialog_Heading) + " |  'sara@zaviro.test' " +
           shape(GlobalData::UserEmailExists),
       false},
      {"facebook account holds it",
       R"({"Status":0,"Reason":4,"ExistingUserAuthenticationType":2,"ExistingUserSocialType":1})",
       "", true},
      {"error", R"({"Status":0,"Reason":3})", error(GlobalData::ErrorOccurMessage), false},
      {"database", R"({"Status":0,"Reason":5})", error(GlobalData::SQLExceptionMessage), false},
      {"unknown reason", R"({"Status":0,"Reason":77})", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StubServer server;
    AccountScreens t;
    t.app.global.WebApiServerURL = server.baseUrl();
    // No account for this network's user yet, so it is registered.
    server.on("GET", "/user/?ud", {200, R"({"Status":0,"Reason":3})"});
    // The lookup above finds no account, so the app goes on to this request, and the answer under
    // test is given here.
    server.on("POST", "/user/RS/{RR}", {200, c.answer});
    platform::GoogleSignIn::Outcome signedIn;
    signedIn.kind = platform::GoogleSignIn::Outcome::Kind::Succeeded;
    // The address given here is the one the first case expects to see quoted in its message. The
    // last value has the three dot-separated parts of a JSON Web Token.
    signedIn.user = {"sara@zaviro.test", "g-31415", "سارة", "header.claims.signature"};
    t.app.headless.google.nextOutcome = signedIn;
    t.open(screens::ZaviroLoginOptions);
    t.tap("btnGoogle");
    t.app.advance(3);
    std::size_t registrations = 0;
    // The comparison adds 1 for a registration and 0 for other requests, so the account lookup is
    // not counted.
    for (const auto& r : server.received()) registrations += r.path == "/user/RS/{RR}";
    // Without this a missing dialog could pass for the "nothing is shown" rows when the
    // registration was not even sent.
    ASSERT_EQ(registrations, 1u);
    EXPECT_EQ(t.dialog(), c.dialog);
    EXPECT_EQ(t.visible("ConfirmationMessageDialoge"), c.conversion);
    EXPECT_FALSE(t.visible("AsyncLoader"));
    EXPECT_FALSE(t.app.global.LoggedInUserDetail.has_value());
  }
}

// A Facebook log-in the network refuses says why; a cancelled one says nothing.
TEST_F(RegistrationTest, ARefusedFacebookLogInShowsTheNetworksReason) {
  // An empty refusal stands for a log-in the person cancelled; any other text is appended to the
  // fixed message as the network gave it.
  const struct {
    const char* refusal;
    std::string dialog;
  } cases[] = {
      {"server_error: This account may not sign in now",
       error(GlobalData::SocialSignInRefusedMessage +
             "server_error: This account may not sign in now")},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    AccountScreens t;
    t.app.global.WebApiServerURL = stub.baseUrl();
    t.app.headless.facebook.script.logInSucceeds = false;
    t.app.headless.facebook.script.refusal = c.refusal;
    t.open(screens::ZaviroLoginOptions);
    t.tap("btnFacebook");
    t.app.advance(3);
    EXPECT_EQ(t.dialog(), c.dialog);
    EXPECT_FALSE(t.visible("AsyncLoader"));
    EXPECT_EQ(t.app.screen(), screens::ZaviroLoginOptions);
  }
  // One stub serves both cases, so this shows that neither failed log-in reached the game's
  // server.
  EXPECT_EQ(stub.requestCount(), 0u);
}

// A Facebook log-in whose profile query fails tells the student so.
TEST_F(RegistrationTest, AFailedFacebookProfileQueryShowsTheNotAvailableMessage) {
  app.headless.facebook.script.userId = "16180339";
  // The profile is empty and carries an error text. That text is not shown to the person; the
  // general not-available message takes its place.
  app.headless.facebook.script.profile = {{}, "The profile query failed"};
  open(screens::ZaviroLoginOptions);
  tap("btnFacebook");
  app.advance(3);
  EXPECT_EQ(dialog(), error(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE));
  EXPECT_FALSE(visible("AsyncLoader"));
  EXPECT_EQ(app.screen(), screens::ZaviroLoginOptions);
  // Without a profile there is nothing to look an account up with, so the server must not be
  // asked.
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST_F(RegistrationTest, ASocialAccountHoldingTheEmailIsConvertedAfterConfirmation) {
  struct Case {
    int socialType;
    const std::string& first;
    const std::string& second;
  };
  // Social type 2 selects the Google texts and 1 the Facebook ones. Each kind has two lines, shown
  // in separate fields of the confirmation panel.
  for (const Case c : {Case{2, GlobalData::UserEmailExistsOnGoogleMessage1,
                            GlobalData::UserEmailExistsOnGoogleMessage2},
                       Case{1, GlobalData::UserEmailExistsOnFacebookMessage1,
                            GlobalData::UserEmailExistsOnFacebookMessage2}}) {
    SCOPED_TRACE(c.socialType);
    StubServer server;
    AccountScreens t;
    t.app.global.WebApiServerURL = server.baseUrl();
    // The number is joined into the JSON text, so type 1 ends the answer with
    // "ExistingUserSocialType":1}. Reason 4 with authentication type 2 is what opens the question
    // in place of the e-mail-exists message.
    server.on("POST", "/user/RS/{RR}",
              {200, R"({"Status":0,"Reason":4,"ExistingUserAuthenticationType":2,)"
                    R"("ExistingUserSocialType":)" +
                        std::to_string(c.socialType) + "}"});
    t.open(screens::RegisterUser);
    t.type("txtFullName", kGood.fullName);
    t.type("txtUserName", kGood.email);
    t.type("Password", kGood.password, true);
    t.type("ConfirmPassword", kGood.confirmation, true);
    t.tap("btnRegister");
    t.app.advance(1);
    ASSERT_TRUE(t.visible("ConfirmationMessageDialoge"));
    EXPECT_EQ(t.text("UpdateAccountUserMessage1"), t.shape(c.first));
    EXPECT_EQ(t.text("UpdateAccountUserMessage2"), t.shape(c.second));
    // The question has a panel of its own, so the ordinary message dialog must stay closed.
    EXPECT_EQ(t.dialog(), "");

    // Continuing sends the same details as a conversion; success signs out.
    server.on("POST", "/user/RS/{RR}",
              {200, R"({"Status":1,"Reason":2,"PasswordToUseForSocialLogin":"given-9"})"});
    // The reply for this path was replaced only after the first answer had been shown. Set
    // earlier, it would have accepted the first request and no question would have appeared.
    t.tap("btnConvertContinue");
    t.app.advance(2);
    EXPECT_EQ(t.app.screen(), screens::zaviroLogin);
    ASSERT_EQ(server.requestCount(), 2u);
    // Index 1 is the second request, the conversion; index 0 is the registration that was refused.
    auto sent = wire::fromJson<wire::RegistrationRequest>(server.received()[1].body);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Email, kGood.email);
    EXPECT_EQ(sent->Password, kGood.password);
    EXPECT_EQ(sent->FullName, kGood.fullName);
    // A conversion sends 1 here, while an ordinary registration sends -1.
    EXPECT_EQ(sent->Gender, 1);
    EXPECT_EQ(sent->AuthenticationType, 1);
    // This flag tells the conversion from the first request, which goes to the same path with the
    // same e-mail, name and password.
    EXPECT_TRUE(sent->UpdateSocailAccountPrifileInfo);
    // The password for social log-ins is taken from the answer and replaces the app's default.
    EXPECT_EQ(t.app.global.DefaultSocialLoginPassword, "given-9");
    EXPECT_FALSE(t.app.global.LoggedInUserDetail.has_value());
    // The person has to sign in again with the typed password, so the next start must not do it
    // for them.
    EXPECT_EQ(t.autoLogin(), "0");
  }
}

TEST_F(RegistrationTest, CancellingTheConversionSendsNothingMore) {
  stub.on("POST", "/user/RS/{RR}",
          {200, R"({"Reason":4,"ExistingUserAuthenticationType":2,"ExistingUserSocialType":2})"});
  open(screens::RegisterUser);
  fill(kGood);
  tap("btnRegister");
  app.advance(1);
  ASSERT_TRUE(visible("ConfirmationMessageDialoge"));
  tap("btnConvertCancel");
  app.advance(1);
  EXPECT_FALSE(visible("ConfirmationMessageDialoge"));
  EXPECT_EQ(app.screen(), screens::RegisterUser);
  // Still the one request from the refused registration.
  EXPECT_EQ(stub.requestCount(), 1u);
}

// After a social sign-in there are no typed form values: converting then
// would give the account an empty password, so nothing is sent.
TEST_F(RegistrationTest, ConversionWithoutTypedDetailsSendsNothingAndShowsSignIn) {
  // The stub would accept a conversion, so the zero count below comes from the app holding back
  // and not from the server turning it away.
  stub.on("POST", "/user/RS/{RR}", {200, R"({"Status":1,"Reason":2})"});
  open(screens::RegisterUser);
  // The handler is called by name without the form having been submitted, which leaves it no typed
  // details to send.
  ASSERT_TRUE(app.app.invoke("UpdatesocialAccountInformation", {}));
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::zaviroLogin);
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST_F(RegistrationTest, BackGoesToTheReferringScreenOrSignIn) {
  struct Case {
    std::optional<std::string> referral;
    const char* expected;
  };
  // A blank name of a referring screen counts as none at all, so both lead to sign-in.
  for (const Case& c : {Case{std::nullopt, screens::zaviroLogin}, Case{"   ", screens::zaviroLogin},
                        Case{"ZaviroLoginOptions", screens::ZaviroLoginOptions}}) {
    AccountScreens t;
    t.app.global.RegisterSceneReferralScene = c.referral;
    t.open(screens::RegisterUser);
    t.tap("btnBack");
    t.app.advance(1);
    EXPECT_EQ(t.app.screen(), c.expected);
    // Escape (the back key) does the same.
    AccountScreens k;
    k.app.global.RegisterSceneReferralScene = c.referral;
    // A second set of screens is needed because the first has already left the registration
    // screen.
    k.open(screens::RegisterUser);
    k.app.headless.screens.pressBack();
    k.app.advance(1);
    EXPECT_EQ(k.app.screen(), c.expected);
  }
}

// Whichever way registration was reached, its back key returns there, even
// after an earlier visit came from elsewhere.
TEST_F(RegistrationTest, BackReturnsToTheScreenRegistrationWasOpenedFrom) {
  struct Case {
    const char* from;
    const char* button;
  };
  // The button "btnRegister" on the sign-in screen opens the form, while the one of the same name
  // on the form submits it; what a tap does depends on the open screen.
  for (const Case& c : {Case{screens::ZaviroLoginOptions, "btnRegisterUser"},
                        Case{screens::zaviroLogin, "btnRegister"},
                        Case{screens::RegisterUserOptions, "btnRegisterWithEmail"}}) {
    AccountScreens t;
    // Opening the form must overwrite this value. If it stayed, the back key would lead to the
    // verification screen and the last check would fail.
    t.app.global.RegisterSceneReferralScene = "VerifyUser";  // a stale earlier visit
    t.open(c.from);
    t.tap(c.button);
    t.app.advance(1);
    ASSERT_EQ(t.app.screen(), screens::RegisterUser) << c.from;
    t.app.headless.screens.pressBack();
    t.app.advance(1);
    EXPECT_EQ(t.app.screen(), c.from);
  }
}

// --- Verification ------------------------------------------------------------

class VerificationTest : public RegistrationTest {};

TEST_F(VerificationTest, CodeChecksBeforeAnyRequest) {
  struct Case {
    const char* code;
    const std::string& message;
  };
  // Three spaces count as an empty code. A slash or a dot is refused on the device: the code
  // becomes the last part of the request path, where a slash would split it in two.
  const Case cases[] = {{"", GlobalData::Enter_Verification_Code},
                        {"   ", GlobalData::Enter_Verification_Code},
                        {"ab/12", GlobalData::Invalid_Verification_Code},
                        {"ab.12", GlobalData::Invalid_Verification_Code}};
  open(screens::VerifyUser);
  for (const auto& c : cases) {
    type("txtVerifyUser", c.code);
    tap("btnVerify");
    app.advance(0.2);
    EXPECT_EQ(dialog(), alert(c.message)) << c.code;
    closeDialog();
  }
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST_F(VerificationTest, AnswersOfTheServer) {
  struct Case {
    const char* name;
    StubServer::Reply reply;
    std::string dialog;
    const char* screen;
  };
  const std::string notAvailable =
      alert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
  // Reason 3 means a refused code here, while registration answers it with the general error. The
  // messages on this screen use the alert heading, the database one included.
  const Case cases[] = {
      {"accepted", {200, R"({"Status":1,"Reason":2})"}, "", screens::VerifyUserSuccessful},
      {"wrong or expired",
       {200, R"({"Status":0,"Reason":3})"},
       alert(GlobalData::Invalid_Verification_Code),
       screens::VerifyUser},
      {"database",
       {200, R"({"Status":0,"Reason":5})"},
       alert(GlobalData::SQLExceptionMessage),
       screens::VerifyUser},
      {"unknown reason", {200, R"({"Status":0,"Reason":12})"}, "", screens::VerifyUser},
      {"empty", {200, ""}, notAvailable, screens::VerifyUser},
      {"html", {200, "<html>oops</html>", "text/html"}, notAvailable, screens::VerifyUser},
      {"wrong type", {200, R"({"Reason":[2]})"}, notAvailable, screens::VerifyUser},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StubServer server;
    AccountScreens t;
    t.app.global.WebApiServerURL = server.baseUrl();
    // The path is registered in its decoded form, with the inner space as it is and the outer
    // spaces gone.
    server.on("GET", "/user/UV/Ab-12 x", c.reply);
    t.open(screens::VerifyUser);
    t.type("txtVerifyUser", " Ab-12 x ");
    t.tap("btnVerify");
    t.app.advance(2);
    ASSERT_EQ(server.requestCount(), 1u);
    // The raw target shows the encoding: " Ab-12 x " is trimmed to "Ab-12 x" and its inner space
    // becomes %20.
    EXPECT_EQ(server.received()[0].target, "/user/UV/Ab-12%20x");
    EXPECT_EQ(t.app.screen(), c.screen);
    EXPECT_EQ(t.dialog(), c.dialog);
    // Turned into a string so that the text is compared and not the addresses of two character
    // arrays.
    if (std::string(c.screen) == screens::VerifyUser) {
      // The field keeps what was typed, outer spaces included; trimming applies to what is sent.
      EXPECT_EQ(t.text("txtVerifyUser"), " Ab-12 x ");
    } else {
      EXPECT_EQ(t.text("VerificationSuccessfullMessage"),
                t.shape(GlobalData::VerificationSuccessfulDetail));
    }
  }
}

TEST_F(VerificationTest, AcceptedCodeMarksTheSignedInLocalAccountVerified) {
  // Id and UserProfileId differ on purpose of the check at the end, which looks the row up by Id
  // 5; an update that used 50 as the key would leave that row unverified.
  wire::UserLoginInfo login;
  login.Id = 5;
  login.UserProfileId = 50;
  login.Email = "waiting@zaviro.test";
  login.Password = "pw-waiting";
  login.IsVerified = false;
  login.AuthenticationType = 1;
  // This password is not typed on a screen here, so it is added by hand for the log check in
  // TearDown.
  passwords.insert(login.Password);
  // The row must be in the database first, and the signed-in user below must carry the same Id, as
  // confirming the code updates a stored account and this test expects that very row to change.
  db::DatabaseManager(app.headless.platform(), app.global).insertUserLoginInfo(login);
  app.global.LoggedInUserDetail = wire::AuthenticationResponse{};
  app.global.LoggedInUserDetail->UserLoginInfo = login;
  stub.on("GET", "/user/UV/777", {200, R"({"Status":1,"Reason":2})"});
  open(screens::VerifyUser);
  type("txtVerifyUser", "777");
  tap("btnVerify");
  app.advance(2);
  EXPECT_EQ(app.screen(), screens::VerifyUserSuccessful);
  // Read from the database itself, because the flag must outlast the running app.
  EXPECT_EQ(scalar("SELECT IsVerified FROM UserLoginInfo WHERE Id = 5"), "1");
}

TEST_F(VerificationTest, EmailChangeNeedsASignedInUserAndAValidEmail) {
  stub.on("POST", "/user/RS/{USEL}", {200, R"({"Status":1,"Reason":2})"});
  open(screens::VerifyUser);
  // The address is valid, so the missing user is the one reason left for sending nothing.
  type("txtUserName", "right@zaviro.test");
  tap("btnUpdateEmail");
  app.advance(1);
  EXPECT_EQ(stub.requestCount(), 0u) << "nobody is signed in";

  app.global.LoggedInUserDetail = wire::AuthenticationResponse{};
  app.global.LoggedInUserDetail->UserLoginInfo = wire::UserLoginInfo{};
  app.global.LoggedInUserDetail->UserLoginInfo->Id = 8;
  app.global.LoggedInUserDetail->UserLoginInfo->FullName = "ليلى";
  struct Case {
    const char* email;
    const std::string& message;
  };
  for (const Case& c :
       {Case{"", GlobalData::InvalidEmail}, Case{"right@zaviro", GlobalData::InvalidEmail}}) {
    type("txtUserName", c.email);
    tap("btnUpdateEmail");
    app.advance(0.2);
    EXPECT_EQ(dialog(), alert(c.message)) << c.email;
    closeDialog();
  }
  EXPECT_EQ(stub.requestCount(), 0u);

  // The outer spaces must be gone from the request, as the comparison with the sent e-mail shows.
  type("txtUserName", " right@zaviro.test ");
  tap("btnUpdateEmail");
  app.advance(2);
  ASSERT_EQ(stub.requestCount(), 1u);
  auto sent = wire::fromJson<wire::RegistrationRequest>(stub.received()[0].body);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->Email, "right@zaviro.test");
  // The name comes from the signed-in user, since the verification screen is given just the new
  // address. The password goes out empty and the authentication type as 0.
  EXPECT_EQ(sent->FullName, "ليلى");
  EXPECT_EQ(sent->Password, "");
  EXPECT_EQ(sent->AuthenticationType, 0);
  EXPECT_EQ(app.screen(), screens::VerifyUser);
  EXPECT_EQ(dialog(), "");
}

TEST_F(VerificationTest, EmailChangeRefusalsAndBrokenAnswers) {
  struct Case {
    StubServer::Reply reply;
    std::string dialog;
  };
  // Reason 4 shows nothing here, whereas registration answers it with a message or the conversion
  // question. Refusals use the error heading, and unreadable answers the alert heading.
  const Case cases[] = {
      {{200, R"({"Reason":3})"}, error(GlobalData::ErrorOccurMessage)},
      {{200, R"({"Reason":5})"}, error(GlobalData::SQLExceptionMessage)},
      {{200, R"({"Reason":4})"}, ""},
      {{200, ""}, alert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE)},
      {{200, "<p>", "text/html"},
       alert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE)},
  };
  for (const auto& c : cases) {
    StubServer server;
    AccountScreens t;
    t.app.global.WebApiServerURL = server.baseUrl();
    // A signed-in user is needed in each case: without one the request is not sent and the
    // prepared answer would go unused.
    t.app.global.LoggedInUserDetail = wire::AuthenticationResponse{};
    t.app.global.LoggedInUserDetail->UserLoginInfo = wire::UserLoginInfo{};
    t.app.global.LoggedInUserDetail->UserLoginInfo->FullName = "ليلى";
    server.on("POST", "/user/RS/{USEL}", c.reply);
    t.open(screens::VerifyUser);
    t.type("txtUserName", "right@zaviro.test");
    t.tap("btnUpdateEmail");
    t.app.advance(2);
    EXPECT_EQ(t.dialog(), c.dialog) << c.reply.body;
    // The typed address stays in the field after a failure, so it can be corrected or sent again.
    EXPECT_EQ(t.text("txtUserName"), "right@zaviro.test");
  }
}

}  // namespace
}  // namespace zaviro::accounts::test
