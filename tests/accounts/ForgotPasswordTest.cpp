// The forgotten password against a scripted server: the e-mail step, the
// access code, the new password in both of its forms, and answers no server
// should give.
#include <gtest/gtest.h>

#include <fstream>

#include "AccountScreens.h"
#include "core/ScreenNames.h"
#include "support/StubServer.h"
#include "support/TempFolder.h"
#include "wire/JsonMapper.h"

namespace zaviro::accounts::test {
namespace {

namespace screens = core::screens;
using core::GlobalData;
using testsupport::StubServer;

// Builds the account answer that the access code step expects on success. The profile id is ten
// times the login id, so account(6, true) gives login 6 and profile 60, and the two ids cannot
// pass for each other in a query or a check.
wire::AuthenticationResponse account(std::int64_t id, bool verified, int module = 2) {
  wire::AuthenticationResponse a;
  a.UserLoginInfo = wire::UserLoginInfo{};
  a.UserLoginInfo->Id = id;
  a.UserLoginInfo->UserProfileId = id * 10;
  a.UserLoginInfo->Email = "nora@zaviro.test";
  a.UserLoginInfo->IsVerified = verified;
  a.UserLoginInfo->CatExamModuleId = module;
  a.UserLoginInfo->AuthenticationType = 1;
  a.UserProfile = wire::UserProfile{};
  a.UserProfile->Id = id * 10;
  a.UserProfile->FullName = "نورة";
  a.Status = 1;
  a.Reason = 2;
  return a;
}

class ForgotPasswordTest : public ::testing::Test, public AccountScreens {
 protected:
  // The AccountScreens base and the stub member are both built before this body runs, so app and
  // the server's address exist here even though stub is declared further down.
  ForgotPasswordTest() { app.global.WebApiServerURL = stub.baseUrl(); }
  void TearDown() override { expectNoPasswordLogged(); }
  StubServer stub;
};

TEST_F(ForgotPasswordTest, EmailChecksBeforeAnyRequest) {
  struct Case {
    const char* email;
    const std::string& message;
  };
  open(screens::ForgotPassword);
  // Blank input counts as no e-mail, the same as an empty field, while an address whose domain has
  // no dot gets the separate message for an invalid one.
  for (const Case& c : {Case{"", GlobalData::User_Registration_Provide_Email},
                        Case{"  ", GlobalData::User_Registration_Provide_Email},
                        Case{"nora@zaviro", GlobalData::InvalidEmail}}) {
    type("txtUserName", c.email);
    tap("btnSendCode");
    app.advance(0.2);
    EXPECT_EQ(dialog(), alert(c.message)) << c.email;
    // The first two rows expect the same message, so a dialog left open would let the second row
    // pass without any check of its own having run.
    closeDialog();
  }
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST_F(ForgotPasswordTest, EmailStepAnswers) {
  struct Case {
    const char* name;
    StubServer::Reply reply;
    std::string dialog;
    const char* screen;
  };
  const std::string notAvailable =
      alert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
  // Each reply has HTTP status 200, so only the body and its content type tell the outcomes apart.
  // An empty dialog string means that none is shown. A Reason the client does not know, such as
  // 64, leaves the user on the screen without a message, while a body that cannot be mapped,
  // including a Reason sent as the string "2", is reported as the server not being available.
  const Case cases[] = {
      {"code mailed", {200, R"({"Status":1,"Reason":2})"}, "", screens::ForgotPasswordVerifyCode},
      {"unknown e-mail",
       {200, R"({"Reason":6})"},
       alert(GlobalData::InvalidEmail),
       screens::ForgotPassword},
      {"social account",
       {200, R"({"Reason":20})"},
       alert(GlobalData::SocialUserCannotUseForgotPassword),
       screens::ForgotPassword},
      {"error",
       {200, R"({"Reason":3})"},
       alert(GlobalData::ErrorOccurMessage),
       screens::ForgotPassword},
      {"database",
       {200, R"({"Reason":5})"},
       alert(GlobalData::SQLExceptionMessage),
       screens::ForgotPassword},
      {"unknown reason", {200, R"({"Reason":64})"}, "", screens::ForgotPassword},
      {"empty", {200, ""}, notAvailable, screens::ForgotPassword},
      {"html", {200, "<html/>", "text/html"}, notAvailable, screens::ForgotPassword},
      {"wrong type", {200, R"({"Reason":"2"})"}, notAvailable, screens::ForgotPassword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server and a new app for each row keep the request count at exactly one and make
    // received()[0] the request of this row.
    StubServer server;
    AccountScreens t;
    t.app.global.WebApiServerURL = server.baseUrl();
    // The route is registered with the address in plain form, while the target checked below is
    // the one sent on the wire, where + has become %2B and @ has become %40. An unescaped + could
    // be read as a space.
    server.on("GET", "/user/UFP/nora+1@zaviro.test/", c.reply);
    t.open(screens::ForgotPassword);
    // The spaces around the address must be gone from the request: the expected target ends in
    // "zaviro.test/" with nothing between.
    t.type("txtUserName", " nora+1@zaviro.test ");
    t.tap("btnSendCode");
    t.app.advance(2);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.received()[0].target, "/user/UFP/nora%2B1%40zaviro.test/");
    EXPECT_EQ(t.app.screen(), c.screen);
    EXPECT_EQ(t.dialog(), c.dialog);
    // Asking for a code must not create a local account, not even when the code was mailed; only
    // the access code step stores one.
    EXPECT_EQ(t.localAccounts(), 0);
  }
}

TEST_F(ForgotPasswordTest, HavingACodeSkipsTheEmailStep) {
  open(screens::ForgotPassword);
  // This button only changes the screen and sends nothing, yet it still needs a network: the
  // offline test at the end expects the no-connection message from it.
  tap("btnHaveCode");
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::ForgotPasswordVerifyCode);
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST_F(ForgotPasswordTest, AccessCodeChecksBeforeAnyRequest) {
  open(screens::ForgotPasswordVerifyCode);
  // The code becomes a path segment of the GET request, where a slash would begin another segment.
  // Codes with a dot or a slash are therefore refused on the device, with the same message as an
  // empty or blank one.
  for (const char* code : {"", "  ", "12.34", "12/34"}) {
    type("txtVerifyAccessCode", code);
    tap("btnConfirmCode");
    app.advance(0.2);
    EXPECT_EQ(dialog(), alert(GlobalData::InvalidCode)) << code;
    closeDialog();
  }
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST_F(ForgotPasswordTest, AccessCodeAnswers) {
  struct Case {
    const char* name;
    StubServer::Reply reply;
    std::string dialog;
    const char* screen;
    // One flag covers two effects that must go together: the login held in memory and the account
    // row in the local database. A row with false expects neither of them.
    bool signedInAndStored;
  };
  const std::string notAvailable =
      alert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
  // Both account rows sign the user in, but an unverified account goes to VerifyUser before it can
  // choose a password. Reason 3 gives InvalidCode here, unlike the e-mail step, where it gives the
  // general error. Status 1 with Reason 2 is not enough by itself: without UserLoginInfo the
  // answer is treated like an unreadable one.
  const Case cases[] = {
      {"verified account",
       {200, wire::toJson(account(6, true))},
       "",
       screens::CreateNewPassword,
       true},
      {"unverified account", {200, wire::toJson(account(6, false))}, "", screens::VerifyUser, true},
      {"wrong code",
       {200, R"({"Reason":11})"},
       alert(GlobalData::InvalidCode),
       screens::ForgotPasswordVerifyCode,
       false},
      {"error",
       {200, R"({"Reason":3})"},
       alert(GlobalData::InvalidCode),
       screens::ForgotPasswordVerifyCode,
       false},
      {"database",
       {200, R"({"Reason":5})"},
       alert(GlobalData::SQLExceptionMessage),
       screens::ForgotPasswordVerifyCode,
       false},
      {"unknown reason", {200, R"({"Reason":41})"}, "", screens::ForgotPasswordVerifyCode, false},
      {"success without the account",
       {200, R"({"Status":1,"Reason":2})"},
       notAvailable,
       screens::ForgotPasswordVerifyCode,
       false},
      {"empty", {200, ""}, notAvailable, screens::ForgotPasswordVerifyCode, false},
      {"html",
       {200, "<b>ok</b>", "text/html"},
       notAvailable,
       screens::ForgotPasswordVerifyCode,
       false},
      {"wrong type",
       {200, R"({"Reason":2,"UserLoginInfo":"nora"})"},
       notAvailable,
       screens::ForgotPasswordVerifyCode,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StubServer server;
    AccountScreens t;
    t.app.global.WebApiServerURL = server.baseUrl();
    server.on("GET", "/user/VACFP/ab-12-CD", c.reply);
    t.open(screens::ForgotPasswordVerifyCode);
    // Remember-me is switched on before the tap, so a "0" read afterwards can only come from the
    // step under test, and a "1" shows that the step left it alone.
    db::DatabaseManager(t.app.headless.platform(), t.app.global).UpdateRememberMe(true);
    t.type("txtVerifyAccessCode", " ab-12-CD ");
    t.tap("btnConfirmCode");
    t.app.advance(2);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(t.app.screen(), c.screen);
    EXPECT_EQ(t.dialog(), c.dialog);
    EXPECT_EQ(t.app.global.signedInLogin() != nullptr, c.signedInAndStored);
    EXPECT_EQ(t.localAccounts(), c.signedInAndStored ? 1 : 0);
    // Remember-me goes off only when the new password is next.
    EXPECT_EQ(t.autoLogin(), std::string(c.screen) == screens::CreateNewPassword ? "0" : "1");
    if (!c.signedInAndStored) {
      // Trimming applies to the request only: the server gets ab-12-CD, while the field keeps its
      // spaces, so the user can correct what was typed.
      EXPECT_EQ(t.text("txtVerifyAccessCode"), " ab-12-CD ");
    }
  }
}

// --- The new password -----------------------------------------------------------

// The state the access code step leaves: the account signed in and stored.
void signedInAfterTheCode(AccountScreens& t, int module = 2) {
  auto a = account(6, true, module);
  db::DatabaseManager dm(t.app.headless.platform(), t.app.global);
  dm.insertUserLoginInfo(*a.UserLoginInfo);
  dm.insertUserProfile(*a.UserProfile);
  // With remember-me off at the start, the "1" expected after an accepted change proves that the
  // change switched it on, and the "0" after a refusal proves that it did not.
  dm.UpdateRememberMe(false);
  t.app.global.LoggedInUserDetail = a;
}
std::optional<std::string> storedPassword(AccountScreens& t) {
  // The key is fixed to login 6, the id that signedInAfterTheCode uses; a test with another
  // account would need its own key.
  return t.app.credentials.get(db::DatabaseManager::passwordKey(6));
}

// Adds no state of its own; it gives these tests a suite name while keeping the stub, the server
// address and the log check of the base fixture.
class NewPasswordTest : public ForgotPasswordTest {};

TEST_F(NewPasswordTest, ChecksStopAtTheFirstFailure) {
  struct Case {
    const char* password;
    const char* confirmation;
    const std::string& message;
  };
  signedInAfterTheCode(*this);
  open(screens::CreateNewPassword);
  // The new password is looked at first, then the confirmation, then whether they match. With ""
  // and "confirm only" the user is therefore asked for the new password and not told of a
  // mismatch. The comparison is exact: a trailing space or a capital letter is a difference.
  for (const Case& c : {Case{"", "", GlobalData::EnterNewPassword},
                        Case{"", "confirm only", GlobalData::EnterNewPassword},
                        Case{"new pass", "", GlobalData::ReEnterNewPassword},
                        Case{"new pass", "new pass ", GlobalData::PasswordMisMatch},
                        Case{"new pass", "New pass", GlobalData::PasswordMisMatch}}) {
    type("NewPassword", c.password, true);
    type("ConfirmPassword", c.confirmation, true);
    tap("btnSavePassword");
    app.advance(0.2);
    EXPECT_EQ(dialog(), alert(c.message)) << c.password << " / " << c.confirmation;
    closeDialog();
  }
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST_F(NewPasswordTest, AcceptedChangeStoresThePasswordAndLeadsToTheModuleScreen) {
  struct Case {
    int module;
    const char* screen;
  };
  // The module of the signed-in account picks the screen after the change. Module 0, meaning none
  // chosen in this table, leads to the exam list, and 5 ends on the same screen as 2.
  for (const Case& c : {Case{0, screens::ZaviroExams}, Case{1, screens::TehsiliStages},
                        Case{2, screens::QudratStages}, Case{5, screens::QudratStages}}) {
    SCOPED_TRACE(c.module);
    StubServer server;
    AccountScreens t;
    t.app.global.WebApiServerURL = server.baseUrl();
    server.on("POST", "/user/CP/{CPR}", {200, R"({"Status":1,"Reason":2})"});
    signedInAfterTheCode(t, c.module);
    t.open(screens::CreateNewPassword);
    // The leading space and the ampersand must reach both the server and the credential store
    // unchanged, because this form does not trim; the inline form tested further down does.
    t.type("NewPassword", " fresh & new", true);
    t.type("ConfirmPassword", " fresh & new", true);
    t.tap("btnSavePassword");
    t.app.advance(2);
    ASSERT_EQ(server.requestCount(), 1u);
    auto sent = wire::fromJson<wire::ChangePasswordRequest>(server.received()[0].body);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->UserLoginInfoId, 6);
    // The user came here without knowing the old password, so the request leaves it empty and
    // tells the server not to compare it.
    EXPECT_FALSE(sent->CheckOldPassword);
    EXPECT_EQ(sent->NewPassword, " fresh & new");
    EXPECT_EQ(sent->OldPassword, "");
    EXPECT_EQ(server.received()[0].header("Content-Type"), "application/json");

    ASSERT_TRUE(t.visible("PasswordChangeMessageDialoge"));
    EXPECT_EQ(t.text("PasswordChangeMessage"), t.shape(GlobalData::Password_Changed_Successfully));
    EXPECT_EQ(t.text("txtPasswordChangeHeading"), t.shape(GlobalData::Alert_Dialog_Heading));
    // These checks run before Continue is tapped: the password, remember-me and the last-login
    // mark are saved when the answer arrives and do not depend on the user closing the dialog.
    EXPECT_EQ(storedPassword(t), " fresh & new");
    EXPECT_EQ(t.autoLogin(), "1");
    EXPECT_EQ(t.scalar("SELECT IsLastLogin FROM UserLoginInfo WHERE Id = 6"), "1");

    t.tap("btnPasswordChangeContinue");
    t.app.advance(2);
    EXPECT_EQ(t.app.screen(), c.screen);
    // TearDown looks only at the fixture's own app, so the log of this local one has to be checked
    // here.
    t.expectNoPasswordLogged();
  }
}

TEST_F(NewPasswordTest, RefusedOrBrokenAnswersChangeNothing) {
  struct Case {
    StubServer::Reply reply;
    std::string dialog;
  };
  const std::string notAvailable =
      alert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
  // Reason 5 shows nothing on this screen, although the two earlier steps report it as a database
  // error; it is handled like the unknown 99. The last row has a boolean Status and an object as
  // Reason, so it fails in the mapping and not in the handling of reasons.
  const Case cases[] = {
      {{200, R"({"Reason":3})"}, alert(GlobalData::PasswordNotChanged)},
      {{200, R"({"Reason":8})"}, alert(GlobalData::InvalidOldPassword)},
      {{200, R"({"Reason":5})"}, ""},
      {{200, R"({"Reason":99})"}, ""},
      {{200, ""}, notAvailable},
      {{200, "<html>", "text/html"}, notAvailable},
      {{200, R"({"Status":true,"Reason":{}})"}, notAvailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.body);
    StubServer server;
    AccountScreens t;
    t.app.global.WebApiServerURL = server.baseUrl();
    server.on("POST", "/user/CP/{CPR}", c.reply);
    signedInAfterTheCode(t);
    t.open(screens::CreateNewPassword);
    t.type("NewPassword", "fresh", true);
    t.type("ConfirmPassword", "fresh", true);
    t.tap("btnSavePassword");
    t.app.advance(2);
    EXPECT_EQ(t.dialog(), c.dialog);
    EXPECT_FALSE(t.visible("PasswordChangeMessageDialoge"));
    EXPECT_EQ(t.app.screen(), screens::CreateNewPassword);
    // Comparing with an optional lets the check hold both when no password is stored and when a
    // different one is.
    EXPECT_NE(storedPassword(t), std::optional<std::string>("fresh"));
    EXPECT_EQ(t.autoLogin(), "0");
    EXPECT_EQ(t.text("NewPassword"), "fresh");
  }
}

// Layouts written for these tests: a new-password screen without the success
// dialog, and one with the inline-error form.
class OtherNewPasswordForms : public ::testing::Test {
 protected:
  // May be called more than once in a test: the layouts are written over, the folder may already
  // exist, and app_ is replaced by a new app. The stub is not renewed, so its routes and its
  // request count carry on.
  void SetUp() override {
    std::filesystem::create_directories(ui_ / "screens");
    // The temporary stream is closed at the end of its statement, so the layout is complete on
    // disk before the app is created.
    std::ofstream(ui_ / "screens" / "CreateNewPassword.qml") << R"(
Item {
  Item { objectName: "MessageDialoge"; visible: false
    Text { objectName: "txtAlertHeading" } Text { objectName: "txtUserMessage" } }
  Input { objectName: "NewPassword" } Input { objectName: "ConfirmPassword" }
  Button { objectName: "btnSave"; action: "CreateNewPasswordAfterForgotPassword" }
})";
    std::ofstream(ui_ / "screens" / "ForgotPasswordVerifyCode.qml") << R"(
Item {
  Item { objectName: "MessageDialoge"; visible: false
    Text { objectName: "txtAlertHeading" } Text { objectName: "txtUserMessage" } }
  Input { objectName: "FPtxtNewPassword" } Text { objectName: "NewPasswordErrorMessage" }
  Input { objectName: "FPtxtConfirmPassword" } Text { objectName: "FPConfirmPasswordErrorMessage" }
  Text { objectName: "VerifyUserErrorMessage" }
  Button { objectName: "btnSave"; action: "FPChangePassword" }
})";
    for (const char* target : {"zaviroLogin", "ZaviroExams"})
      std::ofstream(ui_ / "screens" / (std::string(target) + ".qml")) << "Item {}";
    testsupport::TestApp::Options options;
    options.ui = ui_.path();
    app_ = std::make_unique<testsupport::TestApp>(options);
    app_->global.WebApiServerURL = stub_.baseUrl();
    auto a = account(6, true);
    db::DatabaseManager dm(app_->headless.platform(), app_->global);
    dm.insertUserLoginInfo(*a.UserLoginInfo);
    // Remember-me starts switched on here, the opposite of signedInAfterTheCode, so that signing
    // the user out has something to switch off.
    dm.UpdateRememberMe(true);
    app_->global.LoggedInUserDetail = a;
  }
  // The element must exist in the layout of the current screen, because the result is dereferenced
  // directly.
  bool visible(const char* e) { return app_->element(e)->visible(); }
  std::string text(const char* e) { return app_->element(e)->text(); }
  std::string shape(const std::string& t) { return app_->headless.shaper.display(t); }
  std::string autoLogin() {
    // Reads the preference from the database file over a connection of its own, so only what the
    // app has really written counts.
    testsupport::SqliteFile db(app_->data / "ZAVIRO.s3db");
    return db.scalar("SELECT Value FROM UserPreferences WHERE CatPreferenceId = 1");
  }

  // Members are destroyed in reverse order, so app_ goes first, while the layout folder and the
  // server it uses still exist.
  testsupport::TempFolder ui_;
  StubServer stub_;
  std::unique_ptr<testsupport::TestApp> app_;
};

TEST_F(OtherNewPasswordForms, WithoutTheSuccessDialogTheUserIsSignedOut) {
  stub_.on("POST", "/user/CP/{CPR}", {200, R"({"Status":1,"Reason":2})"});
  app_->start(screens::CreateNewPassword);
  app_->headless.screens.type("NewPassword", "fresh");
  app_->headless.screens.type("ConfirmPassword", "fresh");
  app_->headless.screens.tap("btnSave");
  app_->advance(2);
  EXPECT_EQ(app_->screen(), screens::zaviroLogin);
  EXPECT_FALSE(app_->global.LoggedInUserDetail.has_value());
  EXPECT_EQ(autoLogin(), "0");
  // Signing out clears the login in memory and remember-me, but the changed password stays in the
  // credential store.
  EXPECT_EQ(app_->credentials.get(db::DatabaseManager::passwordKey(6)), "fresh");
}

TEST_F(OtherNewPasswordForms, InlineFormChecksEverythingAndShowsItsLabels) {
  struct Case {
    const char* password;
    const char* confirmation;
    bool newError, confirmError;
    std::string newErrorText, confirmErrorText, newInput, confirmInput;
  };
  const std::string mismatch = shape(GlobalData::PasswordMisMatch);
  const std::string invalid = shape(GlobalData::InvalidPassword);
  // Unlike the other form, this one marks both fields at once. For "" and "abc" both labels show
  // the mismatch, the empty input is filled with the invalid-password text, and "abc" stays as
  // typed.
  const Case cases[] = {
      {"", "abc", true, true, mismatch, mismatch, invalid, "abc"},
      {"abc", "", true, true, mismatch, mismatch, "abc", invalid},
      {"abc", "abd", true, true, mismatch, mismatch, "abc", "abd"},
  };
  app_->start(screens::ForgotPasswordVerifyCode);
  for (const auto& c : cases) {
    // The rows expect the same label texts, so without clearing them a row could pass on what the
    // previous one left behind.
    app_->element("NewPasswordErrorMessage")->setText("");
    app_->element("FPConfirmPasswordErrorMessage")->setText("");
    app_->headless.screens.type("FPtxtNewPassword", c.password);
    app_->headless.screens.type("FPtxtConfirmPassword", c.confirmation);
    app_->headless.screens.tap("btnSave");
    app_->advance(0.5);
    EXPECT_EQ(visible("NewPasswordErrorMessage"), c.newError) << c.password;
    EXPECT_EQ(visible("FPConfirmPasswordErrorMessage"), c.confirmError) << c.password;
    EXPECT_EQ(text("NewPasswordErrorMessage"), c.newErrorText);
    EXPECT_EQ(text("FPConfirmPasswordErrorMessage"), c.confirmErrorText);
    EXPECT_EQ(text("FPtxtNewPassword"), c.newInput);
    EXPECT_EQ(text("FPtxtConfirmPassword"), c.confirmInput);
  }
  EXPECT_EQ(stub_.requestCount(), 0u);
}

TEST_F(OtherNewPasswordForms, InlineFormAnswers) {
  struct Case {
    const char* body;
    const char* inlineError;  // nullptr: hidden
    const char* screen;
  };
  // Success leads to ZaviroExams even though the account has module 2, which the other form sends
  // to QudratStages. Reason 8 leaves the inline label hidden.
  const Case cases[] = {
      {R"({"Status":1,"Reason":2})", nullptr, screens::ZaviroExams},
      {R"({"Reason":3})", "Password not changed.", screens::ForgotPasswordVerifyCode},
      {R"({"Reason":5})", "Reason(5) SQL Exception ", screens::ForgotPasswordVerifyCode},
      {R"({"Reason":8})", nullptr, screens::ForgotPasswordVerifyCode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    SetUp();
    // The stub also holds the requests of earlier rows, so this row is measured against the count
    // before it, and its own request is the last one received.
    const std::size_t before = stub_.requestCount();
    const auto storedBefore = app_->credentials.get(db::DatabaseManager::passwordKey(6));
    stub_.on("POST", "/user/CP/{CPR}", {200, c.body});
    app_->start(screens::ForgotPasswordVerifyCode);
    // The layout does not hide this label, so it has to be hidden here for the check that it stays
    // hidden to mean anything.
    app_->element("VerifyUserErrorMessage")->setVisible(false);
    // The two inputs differ only in the outer spaces. The request is sent with "fresh", so this
    // form trims before it compares.
    app_->headless.screens.type("FPtxtNewPassword", " fresh ");
    app_->headless.screens.type("FPtxtConfirmPassword", "fresh");
    app_->headless.screens.tap("btnSave");
    app_->advance(2);
    ASSERT_EQ(stub_.requestCount(), before + 1);
    auto sent = wire::fromJson<wire::ChangePasswordRequest>(stub_.received().back().body);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->NewPassword, "fresh");
    EXPECT_EQ(sent->OldPassword, "fresh");
    EXPECT_FALSE(sent->CheckOldPassword);
    EXPECT_EQ(app_->screen(), c.screen);
    // The label is looked up only while the form is still open: the ZaviroExams layout is an empty
    // item and has no such element.
    if (c.inlineError != nullptr) {
      EXPECT_TRUE(visible("VerifyUserErrorMessage"));
      EXPECT_EQ(text("VerifyUserErrorMessage"), c.inlineError);
    } else if (std::string(c.screen) != screens::ZaviroExams) {
      EXPECT_FALSE(visible("VerifyUserErrorMessage"));
    }
    // The stored password and the preferences stay as they were.
    EXPECT_EQ(app_->credentials.get(db::DatabaseManager::passwordKey(6)), storedBefore);
    EXPECT_EQ(autoLogin(), "1");
  }
}

// Without a network no account request starts: the message says so and the
// form stays as typed.
TEST(OfflineAccountScreens, EveryRequestStopsWithTheNoConnectionMessage) {
  struct Case {
    const char* screen;
    std::vector<std::pair<const char*, const char*>> inputs;
    const char* button;
  };
  // The rows without inputs belong to buttons that merely lead to another screen; they are refused
  // offline as well.
  const Case cases[] = {
      {screens::RegisterUser,
       {{"txtFullName", "سلمى"},
        {"txtUserName", "salma@zaviro.test"},
        {"Password", "salma-pass"},
        {"ConfirmPassword", "salma-pass"}},
       "btnRegister"},
      {screens::VerifyUser, {{"txtVerifyUser", "1234"}}, "btnVerify"},
      {screens::ForgotPassword, {{"txtUserName", "salma@zaviro.test"}}, "btnSendCode"},
      {screens::ForgotPassword, {}, "btnHaveCode"},
      {screens::ForgotPasswordVerifyCode, {{"txtVerifyAccessCode", "1234"}}, "btnConfirmCode"},
      {screens::zaviroLogin, {}, "btnForgotPassword"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " " + c.button);
    StubServer server;
    AccountScreens t;
    t.app.global.WebApiServerURL = server.baseUrl();
    t.open(c.screen);
    // The network goes away only after the screen is open, so the refusal comes from the button
    // and not from opening the screen.
    t.app.headless.device.setOnline(false);
    for (const auto& [element, value] : c.inputs) t.type(element, value);
    t.tap(c.button);
    t.app.advance(2);
    EXPECT_EQ(t.app.screen(), c.screen);
    EXPECT_EQ(t.dialog(), t.alert(GlobalData::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE));
    EXPECT_EQ(server.requestCount(), 0u);
    for (const auto& [element, value] : c.inputs) EXPECT_EQ(t.text(element), value);
  }
}

}  // namespace
}  // namespace zaviro::accounts::test
