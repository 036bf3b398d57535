/*
 * Drives the sign-in form of a headless app against a scripted server and checks what the user
 * sees, what reaches the server and what is left in the database file. A typed e-mail and password
 * first pass the form checks, then are compared with the local accounts, and go to the server as a
 * "u" request only when no local account matches. A verified account then triggers a second, "sud"
 * request, whose answer decides whether the module screen opens. Tests prepare accounts and
 * preferences before the app starts, then type, tap and call advance(), because results are read
 * only after the app has been moved on.
 */
#include <gtest/gtest.h>

#include <set>

#include "api/Endpoints.h"
#include "core/ScreenNames.h"
#include "database/DatabaseManager.h"
#include "support/ClosedPort.h"
#include "support/SqliteFile.h"
#include "support/StubServer.h"
#include "support/TestApp.h"
#include "wire/JsonMapper.h"

namespace zaviro::accounts {
namespace {

namespace screens = core::screens;
using core::GlobalData;
using testsupport::StubServer;

// The "sud" answer used wherever a test just needs the sync step to succeed: with it, the sign-in
// goes on to the module screen.
constexpr const char* kSameDevice = R"({"Status":1,"Reason":17})";

// Builds the same structure for two uses: inserted as a local account, or turned into JSON as the
// server's answer. The profile id is derived from the account id, so account 4 gets profile 40 on
// both sides of the link. Status follows from the reason: the default 2 gives 1, any other value
// gives 0.
wire::AuthenticationResponse account(std::int64_t id, const std::string& email,
                                     const std::string& password, bool verified, int module,
                                     std::int32_t reason = 2) {
  wire::AuthenticationResponse a;
  a.UserLoginInfo = wire::UserLoginInfo{};
  a.UserLoginInfo->Id = id;
  a.UserLoginInfo->UserProfileId = id * 10;
  a.UserLoginInfo->Email = email;
  a.UserLoginInfo->Password = password;
  a.UserLoginInfo->IsVerified = verified;
  a.UserLoginInfo->CatExamModuleId = module;
  a.UserLoginInfo->AuthenticationType = 1;
  a.UserProfile = wire::UserProfile{};
  a.UserProfile->Id = id * 10;
  a.UserProfile->FullName = "طالب " + std::to_string(id);
  a.Status = reason == 2 ? 1 : 0;
  a.Reason = reason;
  return a;
}

// The sign-in screen of the program, talking to a scripted server. Every
// password a test uses is looked for in every log line afterwards.
class SignInTest : public ::testing::Test {
 protected:
  // The wait has to be known while app is being constructed, so it arrives as a constructor
  // argument and not through SetUp(). The server address is set in the body, when both members
  // exist and before a test starts the app.
  explicit SignInTest(std::chrono::milliseconds ioWait = std::chrono::seconds(5))
      : app(options(ioWait)) {
    app.global.WebApiServerURL = stub.baseUrl();
  }

  // Static because it runs inside the member initializer list, before app exists.
  static testsupport::TestApp::Options options(std::chrono::milliseconds ioWait) {
    testsupport::TestApp::Options o;
    o.ioWait = ioWait;
    return o;
  }

  // Runs after the test body, even when an ASSERT ended it early. It reads the log of the member
  // app only, so a test that creates another TestApp has to look through that log itself.
  void TearDown() override {
    for (const auto& password : passwords) {
      for (const auto& entry : app.log().entries()) {
        EXPECT_EQ(entry.text.find(password), std::string::npos)
            << "a log line shows a password: " << entry.text;
      }
    }
  }

  // A local account as an earlier online sign-in would have stored it.
  void storeLocal(const wire::AuthenticationResponse& a) {
    passwords.insert(a.UserLoginInfo->Password);
    db::DatabaseManager dm(app.headless.platform(), app.global);
    dm.insertUserLoginInfo(*a.UserLoginInfo);
    dm.insertUserProfile(*a.UserProfile);
  }

  // The ASSERT ends this helper and not the calling test, so a failure here is followed by further
  // failures in the caller.
  void openSignIn() {
    app.start(screens::zaviroLogin);
    ASSERT_EQ(app.screen(), screens::zaviroLogin);
  }

  // Returns right after the tap. The outcome is not there yet: callers must call advance() before
  // they look at the dialog, the screen or the requests.
  void signIn(const std::string& email, const std::string& password) {
    passwords.insert(password);
    ASSERT_TRUE(app.headless.screens.type("txtUserName", email));
    ASSERT_TRUE(app.headless.screens.type("Password", password));
    ASSERT_TRUE(app.headless.screens.tap("btnLogin"));
  }

  // The message dialog's heading and text, or "" when it is hidden.
  std::string dialog() {
    auto* panel = app.element("MessageDialoge");
    if (panel == nullptr || !panel->visible()) return "";
    return app.element("txtAlertHeading")->text() + " | " + app.element("txtUserMessage")->text();
  }
  // Builds the expected value in the form dialog() returns. Both parts go through the shaper
  // because the elements hold display text, not the raw message. Messages under the error heading
  // can't be compared with this helper.
  std::string alert(const std::string& text) {
    return app.headless.shaper.display(GlobalData::Alert_Dialog_Heading) + " | " +
           app.headless.shaper.display(text);
  }
  // Reads the row from the database file over its own connection, so a value that the app holds
  // only in memory does not count as stored. Ids 1 and 5 are the ones used here, for AUTOLOGIN and
  // FILLLOGIN.
  std::string preference(int id) {
    testsupport::SqliteFile db(app.data / "ZAVIRO.s3db");
    return db.scalar("SELECT Value FROM UserPreferences WHERE CatPreferenceId = " +
                     std::to_string(id));
  }
  // Counts the requests that carry a "u" parameter, adding 1 or 0 for each. Sync requests carry
  // "sud" instead and are left out, so a local match followed by a sync still counts as 0.
  std::size_t signInRequests() {
    std::size_t n = 0;
    for (const auto& r : stub.received()) n += r.queryValue("u").has_value();
    return n;
  }

  // Declaration order matters: the stub is built before the app and destroyed after it, so the
  // server outlives the app that talks to it.
  StubServer stub;
  testsupport::TestApp app;
  std::set<std::string> passwords;
};

TEST_F(SignInTest, FormChecksStopBeforeAnyRequest) {
  struct Case {
    const char* email;
    const char* password;
    const std::string& message;
  };
  // Missing input is reported before a malformed address, and an e-mail of spaces alone counts as
  // missing. The last two addresses are refused for their form: one has no dot after the @, the
  // other has no @ at all.
  const Case cases[] = {{"", "", GlobalData::Provide_Email_Password},
                        {"sara@zaviro.test", "", GlobalData::Provide_Email_Password},
                        {"", "secret", GlobalData::Provide_Email_Password},
                        {"   ", "secret", GlobalData::Provide_Email_Password},
                        {"sara@zaviro", "secret", GlobalData::Invalid_Email_Address},
                        {"sara zaviro.test", "secret", GlobalData::Invalid_Email_Address}};
  openSignIn();
  for (const auto& c : cases) {
    signIn(c.email, c.password);
    app.advance(0.2);
    EXPECT_EQ(dialog(), alert(c.message)) << c.email << " / " << c.password;
  }
  // Checked once after the loop, so it covers all six attempts together.
  EXPECT_EQ(stub.requestCount(), 0u);
  EXPECT_EQ(app.global.CurrentLoginAuthenticationType, 1);
}

TEST_F(SignInTest, LocalMatch_IgnoresEmailCase_NotPasswordCase) {
  // Stored with capitals in both fields, so that each of the two attempts below differs from it in
  // one respect: first the password's case, then the e-mail's case and spacing.
  storeLocal(account(4, "Sara@Zaviro.test", "Secret pass", true, 2));
  stub.on("GET", "/user/?sud", {200, kSameDevice});
  stub.on("GET", "/user/?u", {200, R"({"Status":0,"Reason":6})"});
  openSignIn();

  // The password differs in letter case: no local match, the server decides.
  signIn("sara@zaviro.test", "secret pass");
  app.advance(0.5);
  EXPECT_EQ(signInRequests(), 1u);
  EXPECT_EQ(dialog(), alert(GlobalData::Invalid_Email_Address));

  // E-mail in other letter case, surrounded by spaces: matched here, no request.
  signIn("  SARA@zaviro.TEST ", "Secret pass");
  app.advance(0.5);
  // The count is still 1 from the first attempt, which proves that the second one was settled
  // locally. The sync request that followed it is not counted here.
  EXPECT_EQ(signInRequests(), 1u);
  ASSERT_TRUE(app.global.signedInLogin());
  EXPECT_EQ(app.global.signedInLogin()->Id, 4);
  EXPECT_EQ(app.screen(), screens::QudratStages);
  EXPECT_EQ(preference(1), "1");  // AUTOLOGIN
}

// The e-mail is trimmed before matching but the password is not. With " lead" stored, "lead"
// misses and goes to the server, while " lead" matches locally and leaves the count at 1.
TEST_F(SignInTest, PasswordIsUsedExactlyAsTyped) {
  storeLocal(account(4, "sara@zaviro.test", " lead", true, 2));
  stub.on("GET", "/user/?sud", {200, kSameDevice});
  stub.on("GET", "/user/?u", {200, R"({"Status":0,"Reason":6})"});
  openSignIn();
  signIn("sara@zaviro.test", "lead");  // without the leading space
  app.advance(0.5);
  EXPECT_EQ(signInRequests(), 1u);
  signIn("sara@zaviro.test", " lead");
  app.advance(0.5);
  EXPECT_EQ(signInRequests(), 1u);
  EXPECT_EQ(app.screen(), screens::QudratStages);
}

TEST_F(SignInTest, UnverifiedLocalMatchOpensVerificationWithTheUserSet) {
  storeLocal(account(4, "sara@zaviro.test", "pw-1", false, 2));
  openSignIn();
  signIn("sara@zaviro.test", "pw-1");
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::VerifyUser);
  ASSERT_TRUE(app.global.signedInLogin());
  EXPECT_EQ(app.global.signedInLogin()->Id, 4);
  // An unverified account goes to verification without the sync step, so not even a "sud" request
  // may arrive.
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST_F(SignInTest, VerifiedLocalMatchOfflineStaysAndTheNextStartSignsInByItself) {
  storeLocal(account(4, "sara@zaviro.test", "pw-2", true, 2));
  openSignIn();
  // The device goes offline only after the form is open, so the local match still works and it is
  // the step after it that fails.
  app.headless.device.setOnline(false);
  signIn("sara@zaviro.test", "pw-2");
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::zaviroLogin);
  EXPECT_EQ(dialog(), alert(GlobalData::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE));
  // The failed sync does not undo the sign-in: the user and the remember-me row are already set,
  // and the next start depends on that row.
  EXPECT_TRUE(app.global.signedInLogin());
  EXPECT_EQ(preference(1), "1");
  EXPECT_EQ(stub.requestCount(), 0u);

  // The next start, same data folder: the user is back without signing in.
  testsupport::TestApp next;
  // Must come before next has a database of its own, because copy_file fails on an existing
  // target. Only the database file is carried over, so the automatic sign-in has to manage with
  // what is stored there.
  std::filesystem::copy_file(app.data / "ZAVIRO.s3db", next.data / "ZAVIRO.s3db");
  next.global.WebApiServerURL = stub.baseUrl();
  next.start(screens::Loading);
  next.advance(5);
  EXPECT_EQ(next.screen(), screens::QudratStages);
}

TEST_F(SignInTest, OnlineSignInStoresTheAccountAndOpensTheModuleScreen) {
  struct Case {
    int module;
    const char* screen;
  };
  // Modules 0, 1 and 2 each have their own screen. Module 7 has none, so the app stays on the
  // sign-in form, yet the checks below still expect the account and preferences to be stored.
  for (const Case c : {Case{0, screens::ZaviroExams}, Case{1, screens::TehsiliStages},
                       Case{2, screens::QudratStages}, Case{7, screens::zaviroLogin}}) {
    // A new server and app for each module, so that the two expected requests and the stored rows
    // belong to this case alone.
    StubServer server;
    testsupport::TestApp t;
    t.global.WebApiServerURL = server.baseUrl();
    // The characters &, #, +, space, / and ? would change or cut the query if they were sent
    // unencoded. The module number at the end makes the password differ per case, for example
    // "p&a#s+s w/?7".
    const std::string password = "p&a#s+s w/?" + std::to_string(c.module);
    passwords.insert(password);
    server.on("GET", "/user/?u",
              {200, wire::toJson(account(9, "omar@zaviro.test", password, true, c.module))});
    server.on("GET", "/user/?sud", {200, kSameDevice});
    t.start(screens::zaviroLogin);
    t.headless.screens.type("txtUserName", "omar@zaviro.test");
    t.headless.screens.type("Password", password);
    t.headless.screens.tap("chkFillLoginCheckBox");  // fill-login on
    t.headless.screens.tap("btnLogin");
    t.advance(1);
    EXPECT_EQ(t.screen(), c.screen) << c.module;

    const auto requests = server.received();
    // Fatal, because the lines below index both entries. The order is part of the check: sign-in
    // first, sync second.
    ASSERT_EQ(requests.size(), 2u);
    // The password reached the server unchanged: encoded in the URL, decoded there.
    EXPECT_EQ(requests[0].queryValue("u"), "omar@zaviro.test");
    EXPECT_EQ(requests[0].queryValue("p"), password);
    EXPECT_EQ(requests[0].target,
              "/user/?u=omar%40zaviro.test&p=" + api::Endpoints::encodeComponent(password));
    EXPECT_TRUE(requests[1].queryValue("sud").has_value());

    testsupport::SqliteFile db(t.data / "ZAVIRO.s3db");
    EXPECT_EQ(db.scalar("SELECT Email || ':' || IsLastLogin || ':' || CatExamModuleId FROM "
                        "UserLoginInfo WHERE Id = 9"),
              "omar@zaviro.test:1:" + std::to_string(c.module));
    EXPECT_EQ(db.scalar("SELECT FullName FROM UserProfile WHERE Id = 90"), "طالب 9");
    EXPECT_EQ(db.scalar("SELECT Value FROM UserPreferences WHERE CatPreferenceId = 1"), "1");
    EXPECT_EQ(db.scalar("SELECT Value FROM UserPreferences WHERE CatPreferenceId = 5"), "1");
    // The password is kept in the credential store under a key made from the account id, apart
    // from the database row.
    EXPECT_EQ(t.credentials.get(db::DatabaseManager::passwordKey(9)), password);
    // The password is nowhere in the database file.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM UserLoginInfo WHERE Email LIKE '%" + password +
                        "%' OR ActivationCode LIKE '%" + password + "%'"),
              "0");
    // TearDown() looks only at the member app's log, so this app's log is searched here.
    for (const auto& entry : t.log().entries()) {
      EXPECT_EQ(entry.text.find(password), std::string::npos) << entry.text;
    }
  }
}

TEST_F(SignInTest, ServerAnswersShowTheirMessages) {
  struct Case {
    std::string body;
    std::string dialog;
  };
  // One form serves all the answers, which also shows that a refused attempt leaves it usable for
  // the next one.
  openSignIn();
  const Case cases[] = {
      {R"({"Status":0,"Reason":6})", alert(GlobalData::Invalid_Email_Address)},
      {R"({"Status":0,"Reason":3})", alert(GlobalData::Invalid_Email_Address)},
      {R"({"Status":0,"Reason":5})", alert(GlobalData::SQLExceptionMessage)},
      {R"({"Status":0,"Reason":12})", ""},  // no screen handles it: nothing
      {"", alert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE)},
      {"<html><body>Internal error</body></html>",
       alert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE)},
  };
  for (const auto& c : cases) {
    stub.on("GET", "/user/?u", {200, c.body});
    // Without this, the message of the Reason 5 case would still be open when the Reason 12 case
    // expects no dialog. In the first round there is nothing to close, so the result of the tap is
    // ignored.
    app.headless.screens.tap("btnAlert");  // close the previous message, if any
    signIn("nour@zaviro.test", "pw-x");
    app.advance(0.5);
    EXPECT_EQ(dialog(), c.dialog) << c.body;
    EXPECT_EQ(app.screen(), screens::zaviroLogin);
    EXPECT_FALSE(app.global.LoggedInUserDetail.has_value());
  }
  testsupport::SqliteFile db(app.data / "ZAVIRO.s3db");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM UserLoginInfo"), "0");
}

// Differs from the unverified local match: the same screen opens, but no user is set, no row is
// written and remember-me stays "0".
TEST_F(SignInTest, UnverifiedServerAccountOpensVerificationAndStoresNothing) {
  stub.on("GET", "/user/?u", {200, wire::toJson(account(9, "omar@zaviro.test", "pw-3", false, 2))});
  openSignIn();
  signIn("omar@zaviro.test", "pw-3");
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::VerifyUser);
  EXPECT_FALSE(app.global.LoggedInUserDetail.has_value());
  testsupport::SqliteFile db(app.data / "ZAVIRO.s3db");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM UserLoginInfo"), "0");
  EXPECT_EQ(db.scalar("SELECT Value FROM UserPreferences WHERE CatPreferenceId = 1"), "0");
}

TEST_F(SignInTest, ServerNotRunningIsAnErrorUnderTheErrorHeading) {
  // Replaces the stub's address set by the fixture, so the connection itself fails instead of
  // giving an unusable answer. That failure appears under the error heading, where an empty or
  // HTML answer appears under the alert heading.
  app.global.WebApiServerURL =
      "http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/";
  openSignIn();
  signIn("omar@zaviro.test", "pw-4");
  app.advance(1);
  EXPECT_EQ(dialog(), app.headless.shaper.display(GlobalData::Error_Dialog_Heading) + " | " +
                          app.headless.shaper.display(
                              GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE));
  EXPECT_TRUE(app.log().contains("There was an error sending request: "));
  EXPECT_EQ(app.screen(), screens::zaviroLogin);
}

TEST_F(SignInTest, SyncAnswersAfterSignIn) {
  struct Case {
    std::string body;
    std::string dialog;
    const char* screen;
  };
  // The first two answers let the user through to the module screen. The others keep the sign-in
  // form open, and Reason 4 does so without any message. The UserProfileId 40 in the second body
  // is the profile id account() derives from 4.
  const Case cases[] = {
      {kSameDevice, "", screens::QudratStages},
      {R"({"Status":1,"Reason":2,"UserData":{"UserProfileId":40,"AuthenticationType":1},"UserAttempts":[]})",
       "", screens::QudratStages},
      {R"({"Status":0,"Reason":3})", alert(GlobalData::ErrorOccurMessage), screens::zaviroLogin},
      {R"({"Status":0,"Reason":5})", alert(GlobalData::SQLExceptionMessage), screens::zaviroLogin},
      {R"({"Status":0,"Reason":4})", "", screens::zaviroLogin},
      {"   ", alert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE),
       screens::zaviroLogin},
  };
  for (const auto& c : cases) {
    StubServer server;
    testsupport::TestApp t;
    t.global.WebApiServerURL = server.baseUrl();
    {
      // The account is local, so the only request this case needs an answer for is the sync. The
      // block ends the DatabaseManager before the app starts.
      db::DatabaseManager dm(t.headless.platform(), t.global);
      auto a = account(4, "sara@zaviro.test", "pw-5", true, 2);
      dm.insertUserLoginInfo(*a.UserLoginInfo);
    }
    server.on("GET", "/user/?sud", {200, c.body});
    t.start(screens::zaviroLogin);
    t.headless.screens.type("txtUserName", "sara@zaviro.test");
    t.headless.screens.type("Password", "pw-5");
    t.headless.screens.tap("btnLogin");
    t.advance(1);
    EXPECT_EQ(t.screen(), c.screen) << c.body;
    auto* panel = t.element("MessageDialoge");
    // The same reading as dialog(), repeated because that helper looks at the member app and not
    // at t.
    const std::string shown =
        panel && panel->visible()
            ? t.element("txtAlertHeading")->text() + " | " + t.element("txtUserMessage")->text()
            : "";
    // The text is compared only while the sign-in form is still open. For the two answers that
    // move on, the screen check above is the result that counts.
    if (t.screen() == screens::zaviroLogin) {
      EXPECT_EQ(shown, c.dialog) << c.body;
    }
    EXPECT_TRUE(t.global.signedInLogin()) << c.body;  // the signed-in user stays set
  }
}

// Passes a wait of 100 ms instead of the default 5 s, for tests in which the server never answers.
// A subclass is needed because the fixture fixes the wait in its constructor.
class SignInTimeoutTest : public SignInTest {
 protected:
  SignInTimeoutTest() : SignInTest(std::chrono::milliseconds(100)) {}
};

TEST_F(SignInTimeoutTest, SyncThatNeverAnswersShowsTheMessageAfterItsPollsAndStays) {
  storeLocal(account(4, "sara@zaviro.test", "pw-6", true, 2));
  stub.on("GET", "/user/?sud", {200, kSameDevice, "application/json", StubServer::Delivery::Never});
  openSignIn();
  signIn("sara@zaviro.test", "pw-6");
  // Brackets the limit from both sides: at 44.5 the loader is still showing and there is no
  // message, at 45.5 the message has replaced it.
  app.advance(44.5);
  EXPECT_EQ(dialog(), "");
  EXPECT_TRUE(app.element("AsyncLoader")->visible());
  app.advance(1);
  // A sync that runs out of time uses the alert heading, while a sign-in request that does so uses
  // the error heading.
  EXPECT_EQ(dialog(), alert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE));
  EXPECT_EQ(app.screen(), screens::zaviroLogin);
  EXPECT_FALSE(app.element("AsyncLoader")->visible());
}

TEST_F(SignInTimeoutTest, SignInThatNeverAnswersEndsAtTheWaitLimitAndTheBackKeyLeaves) {
  stub.on("GET", "/user/?u", {200, kSameDevice, "application/json", StubServer::Delivery::Never});
  openSignIn();
  signIn("sara@zaviro.test", "pw-8");
  app.advance(44.5);
  EXPECT_EQ(dialog(), "");
  EXPECT_TRUE(app.element("AsyncLoader")->visible());
  app.advance(1);
  EXPECT_EQ(dialog(), app.headless.shaper.display(GlobalData::Error_Dialog_Heading) + " | " +
                          app.headless.shaper.display(
                              GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE));
  EXPECT_FALSE(app.element("AsyncLoader")->visible());
  EXPECT_EQ(app.screen(), screens::zaviroLogin);
  // Giving up must also end the request, not just hide the loader.
  EXPECT_EQ(app.http.inFlight(), 0u);
  // The person is not stuck: the back key leads back to the ways to sign in.
  app.headless.screens.pressBack();
  app.advance(0.5);
  EXPECT_EQ(app.screen(), screens::ZaviroLoginOptions);
  // Still one request after the limit and the back key: the sign-in is not sent again by itself.
  EXPECT_EQ(signInRequests(), 1u);
}

TEST_F(SignInTimeoutTest, TheBackKeyLeavesWhileASignInIsWaited) {
  stub.on("GET", "/user/?u", {200, kSameDevice, "application/json", StubServer::Delivery::Never});
  openSignIn();
  signIn("sara@zaviro.test", "pw-9");
  app.advance(3);
  EXPECT_TRUE(app.element("AsyncLoader")->visible());
  app.headless.screens.pressBack();
  app.advance(0.5);
  EXPECT_EQ(app.screen(), screens::ZaviroLoginOptions);
  EXPECT_EQ(app.http.inFlight(), 0u) << "the request did not end with its screen";
  // Goes well past the limit of about 45, so a timer or answer left over from the closed form
  // would show up as a dialog or a change of screen.
  app.advance(60);
  EXPECT_EQ(app.screen(), screens::ZaviroLoginOptions);
  EXPECT_EQ(dialog(), "");
}

TEST_F(SignInTest, FillLoginFillsTheFormFromTheLastAccount) {
  storeLocal(account(4, "sara@zaviro.test", "pw-7", true, 2));
  {
    db::DatabaseManager dm(app.headless.platform(), app.global);
    // Has to be written before the form opens, since the fields and the box are checked straight
    // after opening.
    dm.UpdateFillLogin(true);
  }
  openSignIn();
  EXPECT_EQ(app.element("txtUserName")->text(), "sara@zaviro.test");
  EXPECT_EQ(app.element("Password")->text(), "pw-7");
  EXPECT_EQ(app.element("chkFillLoginCheckBox")->image(), "OnSprite_CheckBox");
  // The box toggles between its two images.
  app.headless.screens.tap("chkFillLoginCheckBox");
  EXPECT_EQ(app.element("chkFillLoginCheckBox")->image(), "OffSprite_CheckBox");
}

// The stored switch alone is not enough: with no account to fill from, the box does not show as on
// although the row was set.
TEST_F(SignInTest, FillLoginWithoutALastAccountLeavesTheFormAsLaidOut) {
  {
    db::DatabaseManager dm(app.headless.platform(), app.global);
    dm.UpdateFillLogin(true);
  }
  openSignIn();
  EXPECT_EQ(app.element("txtUserName")->text(), "");
  EXPECT_EQ(app.element("Password")->text(), "");
  EXPECT_NE(app.element("chkFillLoginCheckBox")->image(), "OnSprite_CheckBox");
}

// The remember-me and fill-login rows after an e-mail sign-in, read from the
// database file: AUTOLOGIN becomes "1", FILLLOGIN follows the check box, for a
// local match and for an online sign-in alike. Each row starts at the other
// value, so a row that is not written fails.
struct PreferenceCase {
  // Becomes the last part of the test's name, so it must be unique and contain only letters,
  // digits and underscores.
  const char* name;
  bool local;  // matched locally, else signed in by the server
  bool boxOn;
};

// Lets GoogleTest print the case by name in its messages. It must be in the same namespace as the
// struct to be found.
std::ostream& operator<<(std::ostream& out, const PreferenceCase& c) {
  return out << c.name;
}

class SignInPreferencesTest : public SignInTest,
                              public ::testing::WithParamInterface<PreferenceCase> {};

TEST_P(SignInPreferencesTest, AutoLoginIsOnAndFillLoginFollowsTheBox) {
  const PreferenceCase& c = GetParam();
  const auto user = account(4, "sara@zaviro.test", "pw-pref", true, 2);
  if (c.local) {
    storeLocal(user);
  } else {
    passwords.insert(user.UserLoginInfo->Password);
    stub.on("GET", "/user/?u", {200, wire::toJson(user)});
  }
  stub.on("GET", "/user/?sud", {200, kSameDevice});
  {
    db::DatabaseManager dm(app.headless.platform(), app.global);
    dm.UpdateRememberMe(false);
    // Starts at the opposite of the expected value: a box that ends on begins with "0", one that
    // ends off begins with "1".
    dm.UpdateFillLogin(!c.boxOn);
  }
  ASSERT_EQ(preference(1), "0");
  ASSERT_EQ(preference(5), c.boxOn ? "0" : "1");
  openSignIn();
  auto* box = app.element("chkFillLoginCheckBox");
  ASSERT_NE(box, nullptr);
  // Taps only when the box is not yet as wanted. With boxOn false, a local account opens the form
  // with the box on, so it is tapped off; with no local account the box is already off and stays
  // untouched, although the row holds "1".
  if ((box->image() == "OnSprite_CheckBox") != c.boxOn) app.headless.screens.tap(box->name());
  ASSERT_EQ(box->image() == "OnSprite_CheckBox", c.boxOn);

  signIn("sara@zaviro.test", "pw-pref");
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::QudratStages);
  // Confirms that the case took the path it is named for, so the preference checks below do speak
  // for both paths.
  EXPECT_EQ(signInRequests(), c.local ? 0u : 1u);
  EXPECT_EQ(preference(1), "1");                  // AUTOLOGIN
  EXPECT_EQ(preference(5), c.boxOn ? "1" : "0");  // FILLLOGIN
}

// Covers both values of local with both values of boxOn. The lambda replaces the default numbering
// with the case name, as in ".../LocalBoxOff".
INSTANTIATE_TEST_SUITE_P(EmailSignIn, SignInPreferencesTest,
                         ::testing::Values(PreferenceCase{"LocalBoxOff", true, false},
                                           PreferenceCase{"LocalBoxOn", true, true},
                                           PreferenceCase{"OnlineBoxOff", false, false},
                                           PreferenceCase{"OnlineBoxOn", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zaviro::accounts
