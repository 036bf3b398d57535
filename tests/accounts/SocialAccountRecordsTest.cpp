// What a social sign-in leaves in the local account records, against a
// scripted server: a social account already on this device, and a social
// registration for an e-mail that a stored account already has.

#include <gtest/gtest.h>

#include "AccountScreens.h"
#include "core/ScreenNames.h"
#include "support/StubServer.h"
#include "wire/JsonMapper.h"

namespace zaviro::accounts::test {
namespace {

namespace screens = core::screens;
namespace Preference = wire::Enumerations::CatUserPreference;
using core::GlobalData;
using testsupport::StubServer;
using Outcome = platform::GoogleSignIn::Outcome;

class SocialAccountRecordsTest : public ::testing::Test, public AccountScreens {
 protected:
  SocialAccountRecordsTest() { app.global.WebApiServerURL = stub.baseUrl(); }

  static wire::UserLoginInfo account(std::int64_t id, const std::string& email,
                                     const std::string& password, std::int32_t authentication,
                                     const std::string& socialUserId = "") {
    wire::UserLoginInfo a;
    a.Id = id;
    a.UserProfileId = id * 10;
    a.Email = email;
    a.Password = password;
    a.IsVerified = true;
    a.CatExamModuleId = 2;
    a.AuthenticationType = authentication;
    a.SocialType = socialUserId.empty() ? 0 : 2;
    a.SocialUserId = socialUserId;
    return a;
  }
  void store(const wire::UserLoginInfo& a) {
    db::DatabaseManager(app.headless.platform(), app.global).insertUserLoginInfo(a);
  }
  static Outcome google(const std::string& id, const std::string& email) {
    Outcome o;
    o.kind = Outcome::Kind::Succeeded;
    o.user = {email, id, "هدى", "proof-of-" + id};
    return o;
  }
  std::string password(std::int64_t id) {
    auto p = app.credentials.get("login/" + std::to_string(id));
    return p ? *p : "<none>";
  }
  std::size_t requestsWith(const std::string& key) const {
    std::size_t n = 0;
    for (const auto& r : stub.received()) n += r.queryValue(key).has_value();
    return n;
  }

  StubServer stub;
};

// Found on this device: signed in without asking the server who it is, and
// the sign-in form is not filled from it next time, even when its box was on.
TEST_F(SocialAccountRecordsTest, ASocialAccountFoundOnThisDeviceTurnsTheFormFillingOff) {
  store(account(51, "sami@example.com", "assigned-51", 2, "g-51"));
  store(account(52, "rana@example.com", "rana-secret", 1));  // the last one signed in
  db::DatabaseManager(app.headless.platform(), app.global).UpdateFillLogin(true);
  open(screens::zaviroLogin);
  app.advance(1);
  ASSERT_EQ(text("txtUserName"), "rana@example.com");  // the box is on: the form was filled

  app.headless.google.nextOutcome = google("g-51", "sami@example.com");
  tap("btnGoogle");
  app.advance(3);
  ASSERT_NE(app.global.signedInLogin(), nullptr);
  EXPECT_EQ(app.global.signedInLogin()->Id, 51);
  EXPECT_EQ(requestsWith("ud"), 0u) << "no social authentication request";
  EXPECT_EQ(preference(Preference::FILLLOGIN), "0");
  EXPECT_EQ(preference(Preference::AUTOLOGIN), "1");
  EXPECT_EQ(scalar("SELECT group_concat(Id) FROM UserLoginInfo WHERE IsLastLogin = 1"), "51");
}

// The server knows no account for the social user and registers one; a
// stored account with the same e-mail becomes that social account, with the
// password the server assigned.
TEST_F(SocialAccountRecordsTest, ASocialRegistrationUpdatesTheStoredAccountWithTheSameEmail) {
  store(account(61, "huda@example.com", "huda-own-secret", 1));
  store(account(62, "other@example.com", "other-secret", 1));
  // The second social authentication is refused too, so that only the update shows.
  stub.on("GET", "/user/?ud", {200, R"({"Status":0,"Reason":6})"});
  stub.on(
      "POST", "/user/RS/{RR}",
      {200, R"({"Status":1,"Reason":2,"PasswordToUseForSocialLogin":"assigned-by-server-61"})"});
  open(screens::ZaviroLoginOptions);
  app.headless.google.nextOutcome = google("g-61", "huda@example.com");
  tap("btnGoogle");
  app.advance(5);
  ASSERT_EQ(requestsWith("ud"), 2u);
  EXPECT_EQ(dialog(), alert(GlobalData::Invalid_Email_Address));

  EXPECT_EQ(scalar("SELECT AuthenticationType || '/' || SocialType || '/' || SocialUserId FROM "
                   "UserLoginInfo WHERE Id = 61"),
            "2/2/g-61");
  EXPECT_EQ(password(61), "assigned-by-server-61");
  db::DatabaseManager dm(app.headless.platform(), app.global);
  auto found = dm.LocalSocialUserIdAuthentication("g-61", 2);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Id, 61);
  // The other account is untouched.
  EXPECT_EQ(scalar("SELECT AuthenticationType || '/' || SocialType FROM UserLoginInfo "
                   "WHERE Id = 62"),
            "1/0");
  EXPECT_EQ(password(62), "other-secret");
}

}  // namespace
}  // namespace zaviro::accounts::test
