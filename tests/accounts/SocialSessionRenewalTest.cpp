// A social account signed in on this device through its network holds no
// password here: when the server has forgotten its session, the client goes
// through the network again, once, before the caller hears of the refusal.

#include <gtest/gtest.h>

#include <filesystem>

#include "IdentityProvider.h"
#include "api/Endpoints.h"
#include "core/ScreenNames.h"
#include "support/ReferenceServer.h"
#include "support/TestApp.h"

namespace zaviro::accounts {
namespace {

namespace screens = core::screens;
using Provider = devserver::IdentityProvider;
using Outcome = platform::GoogleSignIn::Outcome;

constexpr const char* kIdentity = "g-7770001";
constexpr const char* kFacebookIdentity = "27182818";

class SocialSessionRenewalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered on another device...
    testsupport::TestApp other;
    networkSignIn(other);
    ASSERT_EQ(other.screen(), screens::ZaviroExams);
    // ...and signed in here through the network alone.
    watch(app);
    networkSignIn(app);
    ASSERT_EQ(app.screen(), screens::ZaviroExams);
    ASSERT_EQ(kinds(), (std::vector<std::string>{"user/?ud=", "user/?sud="}));
    const wire::UserLoginInfo* login = app.global.signedInLogin();
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->SocialUserId, onFacebook() ? kFacebookIdentity : kIdentity);
    ASSERT_TRUE(login->Password.empty());
    ASSERT_EQ(app.credentials.get("login/" + std::to_string(login->Id)).value_or(""), "");
    profile = login->UserProfileId;
    server.forgetSessions();  // the server signs everyone out
    sent.clear();
    app.headless.google.nextOutcome = Outcome{};  // cancelled, unless a case says otherwise
  }

  Outcome google(const std::string& id) {
    Outcome o;
    o.kind = Outcome::Kind::Succeeded;
    o.user = {"salma@example.com", id, "سلمى",
              server.server().provider().idTokenFor(
                  {"", Provider::Network::Google, id, "سلمى", "salma@example.com", false, ""})};
    return o;
  }

  virtual bool onFacebook() const { return false; }

  // What the Facebook service holds after a log-in, with a fresh token.
  void facebookLogIn(testsupport::TestApp& t) {
    auto& script = t.headless.facebook.script;
    script.userId = kFacebookIdentity;
    // The network's token vouches for the e-mail its profile gives.
    script.accessToken = server.server().provider().accessTokenFor(
        {"", Provider::Network::Facebook, kFacebookIdentity, "", "huda@example.com", false, ""});
    script.profile = {{{"email", "huda@example.com"}, {"name", "هدى"}}, ""};
  }

  void networkSignIn(testsupport::TestApp& t) {
    t.global.WebApiServerURL = server.baseUrl();
    t.start(screens::Loading);
    t.advance(5);
    ASSERT_EQ(t.screen(), screens::ZaviroLoginOptions);
    if (onFacebook()) {
      facebookLogIn(t);
      ASSERT_TRUE(t.headless.screens.tap("btnFacebook"));
    } else {
      t.headless.google.nextOutcome = google(kIdentity);
      ASSERT_TRUE(t.headless.screens.tap("btnGoogle"));
    }
    t.advance(3);
  }

  std::unique_ptr<platform::HttpRequest> sendAndWait(const std::string& url) {
    auto request = app.http.send(platform::HttpRequestSpec{platform::HttpMethod::Get, url, "", {}});
    for (int frame = 0; frame < 100 && !request->isDone(); ++frame) app.advance(0.1);
    return request;
  }

  void watch(testsupport::TestApp& t) {
    t.http.setSendObserver([this](const platform::HttpRequestSpec& spec) {
      std::string proof, authorization;
      for (const auto& [name, value] : spec.headers) {
        if (name == "X-Provider-Token") proof = value;
        if (name == "Authorization") authorization = value;
      }
      sent.push_back({spec.url, proof, authorization});
    });
  }

  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const auto& s : sent) {
      const std::string rest = s.url.substr(server.baseUrl().size());
      out.push_back(rest.substr(0, rest.find_first_of("=/", 5) + 1));
    }
    return out;
  }

  std::string token() {
    return app.credentials.get(api::SignedHttpClient::tokenKey(profile)).value_or("");
  }

  struct Sent {
    std::string url, proof, authorization;
  };
  testsupport::ReferenceServer server;
  testsupport::TestApp app;
  std::vector<Sent> sent;
  std::int64_t profile = 0;
};

TEST_F(SocialSessionRenewalTest, WhatEachNetworkOutcomeGivesTheRefusedRequest) {
  Outcome cancelled;
  Outcome faulted;
  faulted.kind = Outcome::Kind::Faulted;
  faulted.failures.push_back({12501, "refused", ""});
  const struct {
    const char* name;
    Outcome outcome;
    long status;
    std::vector<std::string> kinds;
  } cases[] = {
      {"the same identity", google(kIdentity), 200, {"user/?sud=", "user/?ud=", "user/?sud="}},
      {"cancelled", cancelled, 401, {"user/?sud="}},
      {"faulted", faulted, 401, {"user/?sud="}},
      // Another identity picked in the network's pages never renews this account.
      {"another identity", google("g-7770002"), 401, {"user/?sud="}},
      // The server refuses the renewal: the caller gets the first refusal, no second try.
      {"a forged proof",
       [&] {
         Outcome o = google(kIdentity);
         o.user.IdToken = "not.a.token";
         return o;
       }(),
       401,
       {"user/?sud=", "user/?ud="}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.forgetSessions();
    sent.clear();
    const std::string before = token();
    app.headless.google.nextOutcome = c.outcome;
    const int trips = app.headless.google.signIns;
    const std::string url =
        api::Endpoints(app.global.serverAddress()).syncDataVerification(profile, "renewal-device");
    auto request = sendAndWait(url);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->statusCode(), c.status);
    EXPECT_EQ(app.headless.google.signIns, trips + 1);  // one trip to the network per refusal
    EXPECT_EQ(kinds(), c.kinds);
    if (c.status == 200) {
      ASSERT_EQ(sent.size(), 3u);
      EXPECT_EQ(sent[1].proof, c.outcome.user.IdToken);
      EXPECT_NE(token(), before);
      EXPECT_EQ(sent[2].authorization, "Bearer " + token());
      EXPECT_EQ(sent[2].url, url);
    } else {
      EXPECT_EQ(token(), before);
    }
    // Nothing is left waiting, and nothing runs on by itself afterwards.
    EXPECT_EQ(app.http.inFlight(), 0u);
    const std::size_t count = sent.size();
    app.advance(2);
    EXPECT_EQ(sent.size(), count);
  }
}

TEST_F(SocialSessionRenewalTest, RequestsRefusedTogetherShareOneTripToTheNetwork) {
  app.headless.google.nextOutcome = google(kIdentity);
  const int trips = app.headless.google.signIns;
  const std::string url =
      api::Endpoints(app.global.serverAddress()).syncDataVerification(profile, "d");
  auto first = app.http.send(platform::HttpRequestSpec{platform::HttpMethod::Get, url, "", {}});
  auto second = app.http.send(platform::HttpRequestSpec{platform::HttpMethod::Get, url, "", {}});
  for (int frame = 0; frame < 100 && !(first->isDone() && second->isDone()); ++frame)
    app.advance(0.1);
  ASSERT_TRUE(first->isDone() && second->isDone());
  EXPECT_EQ(first->statusCode(), 200);
  EXPECT_EQ(second->statusCode(), 200);
  EXPECT_EQ(app.headless.google.signIns, trips + 1);
}

// What the user meets: choosing the exam module, a request of its own. The
// refusal reads as a record without a reason: the module stays unchosen and
// nothing is told, as for any account whose session cannot be renewed.
TEST_F(SocialSessionRenewalTest, ChoosingTheModuleRenewsSilentlyOrEndsAsARefusal) {
  auto message = [this] {
    auto* dialog = app.element("MessageDialoge");
    return dialog != nullptr && dialog->visible() ? app.element("txtUserMessage")->text()
                                                  : std::string();
  };
  // Cancelled in the network's pages.
  ASSERT_TRUE(app.headless.screens.tap("btnQudrat"));
  app.advance(3);
  EXPECT_EQ(app.headless.google.signIns, 2);  // the sign-in of the set-up, and this one
  EXPECT_EQ(kinds(), (std::vector<std::string>{"user/UEP/"}));
  EXPECT_EQ(app.screen(), screens::ZaviroExams);
  EXPECT_EQ(message(), "");
  EXPECT_FALSE(app.element("AsyncLoader")->visible());

  // Agreed: the user goes on as if the session had never ended.
  sent.clear();
  app.headless.google.nextOutcome = google(kIdentity);
  ASSERT_TRUE(app.headless.screens.tap("btnQudrat"));
  app.advance(3);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"user/UEP/", "user/?ud=", "user/UEP/"}));
  EXPECT_EQ(app.screen(), screens::QudratStages);
  EXPECT_EQ(message(), app.headless.shaper.display(core::GlobalData::Qudrat_Stage_Description));
}

class FacebookSessionRenewalTest : public SocialSessionRenewalTest {
 protected:
  bool onFacebook() const override { return true; }
};

TEST_F(FacebookSessionRenewalTest, AFacebookAccountRenewsThroughFacebookWithItsAccessToken) {
  const struct {
    const char* name;
    bool logInSucceeds;
    long status;
    std::vector<std::string> kinds;
  } cases[] = {
      {"logged in again", true, 200, {"user/?sud=", "user/?ud=", "user/?sud="}},
      {"the log-in failed", false, 401, {"user/?sud="}},
  };
  const int googleTrips = app.headless.google.signIns;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.forgetSessions();
    sent.clear();
    facebookLogIn(app);
    app.headless.facebook.script.logInSucceeds = c.logInSucceeds;
    app.headless.facebook.permissionsAsked.clear();
    const std::string before = token();
    auto request =
        sendAndWait(api::Endpoints(app.global.serverAddress()).syncDataVerification(profile, "fb"));
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->statusCode(), c.status);
    EXPECT_EQ(kinds(), c.kinds);
    EXPECT_FALSE(app.headless.facebook.permissionsAsked.empty());  // Facebook was asked
    for (const auto& p : app.headless.facebook.permissionsAsked)
      EXPECT_EQ(p.find("publish"), std::string::npos) << p;
    if (c.status == 200) {
      ASSERT_EQ(sent.size(), 3u);
      EXPECT_EQ(sent[1].proof, app.headless.facebook.script.accessToken);
      EXPECT_NE(token(), before);
    } else {
      EXPECT_EQ(token(), before);
    }
  }
  EXPECT_EQ(app.headless.google.signIns, googleTrips);  // never the other network
}

}  // namespace
}  // namespace zaviro::accounts
