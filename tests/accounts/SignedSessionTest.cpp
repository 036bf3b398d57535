// The session of a signed-in user against the reference server: the token is
// kept in the credential store, signs every later request, survives a restart
// of the app, and is renewed by itself when the server has forgotten it.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "api/SignedHttpClient.h"
#include "core/ScreenNames.h"
#include "support/ReferenceServer.h"
#include "support/TestApp.h"

namespace zaviro::accounts {
namespace {

namespace screens = core::screens;

// One request as it left the app. The authorization stays "" when no such header was sent, which
// is how the tests tell an unsigned request from a signed one.
struct Sent {
  std::string url;
  std::string authorization;
};

class SignedSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { watch(app); }

  // Points an app at the reference server and records what it sends. A restarted app is watched
  // too and adds to the same list, so the tests read one sequence whichever app did the sending.
  void watch(testsupport::TestApp& t) {
    t.global.WebApiServerURL = server.baseUrl();
    t.http.setSendObserver([this](const platform::HttpRequestSpec& spec) {
      Sent s{spec.url, ""};
      for (const auto& [name, value] : spec.headers)
        if (name == "Authorization") s.authorization = value;
      sent.push_back(s);
    });
  }

  // Goes through the login screens as a user would. The two ids are read last, so tokenKey() and
  // passwordKey() name real entries only once this has run to its end.
  void signIn() {
    app.start(screens::Loading);
    app.advance(5);
    ASSERT_EQ(app.screen(), screens::ZaviroLoginOptions);
    ASSERT_TRUE(app.headless.screens.tap("btnLoginWithEmail"));
    app.advance(0.5);
    app.headless.screens.type("txtUserName", server.options().demoEmail);
    app.headless.screens.type("Password", server.options().demoPassword);
    ASSERT_TRUE(app.headless.screens.tap("btnLogin"));
    app.advance(2);
    ASSERT_EQ(app.screen(), screens::ZaviroExams);
    ASSERT_NE(app.global.signedInLogin(), nullptr);
    profile = app.global.signedInLogin()->UserProfileId;
    login = app.global.signedInLogin()->Id;
  }

  // The token is filed under the profile's id and the password under the login's id, two different
  // numbers of the same account.
  std::string tokenKey() const { return api::SignedHttpClient::tokenKey(profile); }
  std::string passwordKey() const { return "login/" + std::to_string(login); }

  // A second start of the app on this device: the database file and the
  // credentials it keeps.
  std::unique_ptr<testsupport::TestApp> restart(bool keepToken) {
    // The new app has a data folder of its own. copy_file throws when the target exists, so the
    // database is copied before start(), while there is none in that folder.
    auto next = std::make_unique<testsupport::TestApp>();
    std::filesystem::copy_file(app.data / "ZAVIRO.s3db", next->data / "ZAVIRO.s3db");
    next->credentials.set(passwordKey(), *app.credentials.get(passwordKey()));
    // Without the token the next start has only the stored password, so its first sync goes out
    // unsigned.
    if (keepToken) next->credentials.set(tokenKey(), *app.credentials.get(tokenKey()));
    const std::string device = api::SignedHttpClient::kDeviceKeyName;
    if (auto key = app.credentials.get(device)) next->credentials.set(device, *key);
    watch(*next);
    // Drops what the first app sent, so that sent[0] in a test is the first request of the second
    // start. The caller starts the app itself and can still change its credentials before that.
    sent.clear();
    return next;
  }

  // The two kinds cannot be mixed up: after "user/?" a sync goes on with "sud=" and a sign-in with
  // "u=", so neither text contains the other.
  static bool isSync(const Sent& s) { return s.url.find("user/?sud=") != std::string::npos; }
  static bool isSignIn(const Sent& s) { return s.url.find("user/?u=") != std::string::npos; }

  testsupport::ReferenceServer server;
  testsupport::TestApp app;
  std::vector<Sent> sent;
  std::int64_t profile = 0, login = 0;
};

TEST_F(SignedSessionTest, TheSignInsTokenIsKeptOutsideTheDatabaseAndSignsTheSync) {
  signIn();
  const auto token = app.credentials.get(tokenKey());
  ASSERT_TRUE(token && token->size() == 64) << token.value_or("");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(isSignIn(sent[0]));
  // The sign-in is what brings the token, so it has none to carry itself.
  EXPECT_EQ(sent[0].authorization, "");
  ASSERT_TRUE(isSync(sent[1]));
  EXPECT_EQ(sent[1].authorization, "Bearer " + *token);
  // The query text is as the wire gives it, whoever signs it.
  const std::string head = server.baseUrl() + "user/?sud=" + "%7B%20%22UserProfileId%22%3A%20" +
                           std::to_string(profile) + "%2C%22DeviceId%22%3A%22";
  // rfind from position 0 asks whether the address starts with this text. The device id that
  // follows is left out of the comparison, and the next check takes up again at the closing quote,
  // space and brace.
  EXPECT_EQ(sent[1].url.rfind(head, 0), 0u) << sent[1].url;
  EXPECT_EQ(sent[1].url.substr(sent[1].url.size() - 9), "%22%20%7D") << sent[1].url;

  std::ifstream file(app.data / "ZAVIRO.s3db", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(bytes.find(*token), std::string::npos);
}

TEST_F(SignedSessionTest, AfterARestartTheKeptTokenSignsTheStartUpSync) {
  signIn();
  const std::string token = *app.credentials.get(tokenKey());
  auto next = restart(true);
  next->start(screens::Loading);
  next->advance(5);
  EXPECT_EQ(next->screen(), screens::ZaviroExams);
  ASSERT_EQ(sent.size(), 1u);  // no sign-in behind the user's back
  EXPECT_TRUE(isSync(sent[0]));
  EXPECT_EQ(sent[0].authorization, "Bearer " + token);
}

TEST_F(SignedSessionTest, AForgottenSessionIsRenewedOnceAndTheRequestRepeated) {
  signIn();
  const std::string old = *app.credentials.get(tokenKey());
  // The device still holds its token but the server no longer knows it, so the start-up sync is
  // refused.
  server.forgetSessions();
  auto next = restart(true);
  next->start(screens::Loading);
  next->advance(5);
  EXPECT_EQ(next->screen(), screens::ZaviroExams);
  EXPECT_FALSE(next->element("MessageDialoge")->visible());
  // The refused sync, the sign-in that renews the session, and the same sync again under the new
  // token.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_TRUE(isSync(sent[0]));
  EXPECT_EQ(sent[0].authorization, "Bearer " + old);
  EXPECT_TRUE(isSignIn(sent[1]));  // with the stored password
  ASSERT_TRUE(isSync(sent[2]));
  const auto renewed = next->credentials.get(tokenKey());
  ASSERT_TRUE(renewed);
  EXPECT_NE(*renewed, old);
  EXPECT_EQ(sent[2].authorization, "Bearer " + *renewed);
  EXPECT_EQ(sent[2].url, sent[0].url);
}

TEST_F(SignedSessionTest, AStrangersGuessesOnThisMachineDoNotKeepThisDeviceOut) {
  signIn();
  const auto key = app.credentials.get(api::SignedHttpClient::kDeviceKeyName);
  ASSERT_TRUE(key);
  EXPECT_GE(key->size(), 32u);
  // Another program on the same machine (the same address) guesses the
  // account's password far past its limit.
  testsupport::TestApp stranger;
  // This app is not watched, so its guesses stay out of the list, and it is not given the owner's
  // device key.
  stranger.global.WebApiServerURL = server.baseUrl();
  for (int i = 0; i < 30; ++i) {
    auto guess = stranger.http.send(platform::HttpRequestSpec{
        platform::HttpMethod::Get,
        server.baseUrl() + "user/?u=" + server.options().demoEmail + "&p=guess" + std::to_string(i),
        "",
        {}});
    // Each guess is finished before the next is sent, so the server meets thirty separate attempts
    // in a row.
    stranger.http.settle(std::chrono::seconds(30));
    ASSERT_TRUE(guess->isDone());
  }
  // The owner's session is forgotten: this device signs in again by itself
  // with its stored password and gets in.
  server.forgetSessions();
  auto next = restart(true);
  next->start(screens::Loading);
  next->advance(5);
  EXPECT_EQ(next->screen(), screens::ZaviroExams);
  // Only the first two requests matter here: the sync with the forgotten token, then the sign-in
  // at index 1.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_TRUE(isSignIn(sent[1]));
}

TEST_F(SignedSessionTest, WithoutAWorkingPasswordTheRefusalReachesTheCaller) {
  signIn();
  server.forgetSessions();
  auto next = restart(false);
  // restart() has copied the working password, so it is replaced here, before start() can use it.
  next->credentials.set(passwordKey(), "no longer the password");
  next->start(screens::Loading);
  next->advance(5);
  ASSERT_EQ(sent.size(), 2u);  // one renewal, never a loop
  EXPECT_TRUE(isSync(sent[0]));
  EXPECT_EQ(sent[0].authorization, "");
  EXPECT_TRUE(isSignIn(sent[1]));
  // A refused sign-in must not leave a token behind that later requests would be signed with.
  EXPECT_FALSE(next->credentials.get(tokenKey()));
}

TEST_F(SignedSessionTest, TheTokenGoesOnlyToTheWebApiServer) {
  signIn();
  // The sign-in's own requests are dropped, so index 0 is the video request and index 1 the one to
  // the server.
  sent.clear();
  auto other = app.http.send(platform::HttpRequestSpec{
      platform::HttpMethod::Get, app.global.VideoServerPath + "Lesson.mp4?accesscode=1", "", {}});
  auto own = app.http.send(
      platform::HttpRequestSpec{platform::HttpMethod::Get,
                                server.baseUrl() + "Game/GQOTD/" + std::to_string(profile),
                                "",
                                {}});
  // Checked straight after sending, with no time advanced: the observer sees a request as it goes
  // out, so no answer is needed.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].authorization, "");
  EXPECT_EQ(sent[1].authorization, "Bearer " + *app.credentials.get(tokenKey()));
}

}  // namespace
}  // namespace zaviro::accounts
