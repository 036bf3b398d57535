// The desktop social sign-in services against the reference server's
// stand-in networks, with the test playing the user's browser over HTTP: the
// consent page, the chosen identity, the way back to the program's loopback
// address.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "IdentityProvider.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/oauth/DesktopSocialSignIn.h"
#include "support/ReferenceServer.h"
#include "wire/PercentEncoding.h"

namespace zaviro::platform {
namespace {

using Provider = devserver::IdentityProvider;
using Kind = GoogleSignIn::Outcome::Kind;

// Where the program sent the browser.
class RecordingBrowser final : public SystemBrowser {
 public:
  // The address is recorded even when opening is reported as failed, so the tests can still
  // compare it with the one handed out to open by hand.
  bool open(const std::string& url) override {
    opened.push_back(url);
    return works;
  }
  bool failed() override { return launcherFailed; }
  std::vector<std::string> opened;
  bool works = true;
  bool launcherFailed = false;  // started, then ended unsuccessfully
};

std::string valueIn(const std::string& url, const std::string& key) {
  const auto q = url.find('?');
  if (q == std::string::npos) return "";
  const std::string query = url.substr(q + 1);
  std::size_t at = 0;
  // The end itself is allowed as a start: after a trailing '&' the last pair is simply empty, and
  // substr accepts a position equal to the size.
  while (at <= query.size()) {
    const auto amp = query.find('&', at);
    const std::string pair = query.substr(at, amp == std::string::npos ? amp : amp - at);
    // The key has to begin the pair, so "code" does not match inside a longer name that ends in
    // it. The decoding also turns '+' into a space, so either way of writing a space in a scope
    // reads the same.
    if (pair.rfind(key + "=", 0) == 0)
      return httplib::detail::decode_url(pair.substr(key.size() + 1), true);
    if (amp == std::string::npos) break;
    at = amp + 1;
  }
  return "";
}

class SocialSignInServicesTest : public ::testing::Test {
 protected:
  DesktopAuthorization::Endpoints google() const {
    const std::string base = server.baseUrl() + "idp/google/";
    return {base + "authorize", base + "token", base + "userinfo",
            std::string(Provider::kGoogleClientId), ""};
  }
  DesktopAuthorization::Endpoints facebook() const {
    const std::string base = server.baseUrl() + "idp/facebook/";
    return {base + "authorize", base + "token", base + "me?fields=email,name",
            std::string(Provider::kFacebookAppId), ""};
  }

  // The user at the browser: picks `identity` on the consent page; `back`
  // may change the address the browser returns to.
  void playBrowser(const std::string& identity,
                   std::function<std::string(std::string)> back = nullptr) {
    // The service must have opened its address first, since the consent page is reached from the
    // last one recorded.
    ASSERT_FALSE(browser.opened.empty());
    const std::string url = browser.opened.back();
    const std::string path = url.substr(server.baseUrl().size() - 1);
    // These HTTP calls block, so they run on a thread of their own while the test's thread pumps
    // the services. The path, identity and change are captured by value because this function
    // returns while the thread still runs. The pages it stores are to be read only after
    // runUntil() has joined it.
    browserThread = std::thread([this, path, identity, back] {
      httplib::Client c("127.0.0.1", port());
      auto page = c.Get(path.c_str());
      consentPage = page ? page->body : "";
      const std::string query = path.substr(path.find('?') + 1);
      const std::string consentPath = path.substr(0, path.find("/authorize")) + "/consent";
      auto chosen = c.Post(consentPath.c_str(), query + "&identity=" + identity,
                           "application/x-www-form-urlencoded");
      // The client does not follow redirects by default, so the 302 stays visible here and its
      // address can be changed before anything is sent to the loopback address.
      if (!chosen || chosen->status != 302) return;
      std::string location = chosen->get_header_value("Location");
      if (back) location = back(location);
      returnedTo = location;
      // The loopback address: "http://127.0.0.1:PORT/callback?..."
      const auto hostEnd = location.find('/', 7);
      const std::string host = location.substr(7, hostEnd - 7);
      httplib::Client loop("127.0.0.1", std::stoi(host.substr(host.find(':') + 1)));
      auto landed = loop.Get(location.substr(hostEnd).c_str());
      landedPage = landed ? landed->body : "";
    });
  }

  int port() const {
    // The last colon is the one before the port, and stoi stops at the slash behind the number.
    const std::string base = server.baseUrl();
    return std::stoi(base.substr(base.rfind(':') + 1));
  }

  // Moves the services on until `done` holds (bounded in real time).
  bool runUntil(const std::function<bool()>& done, std::function<void()> pump) {
    // Real time, since sockets and a second thread take part. After ten seconds the loop gives up
    // and the caller sees false instead of a test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) break;
      pump();
      http.pump(std::chrono::milliseconds(10));
    }
    // Joined on every way out: assigning to or destroying a std::thread that is still joinable
    // ends the program, and the next playBrowser() assigns to this one.
    if (browserThread.joinable()) browserThread.join();
    return done();
  }

  std::optional<GoogleSignIn::Outcome> signInWithGoogle(
      const std::string& identity, std::function<std::string(std::string)> back = nullptr) {
    // Stays empty when no answer came before the deadline, so callers check that there is an
    // outcome before they read its kind.
    std::optional<GoogleSignIn::Outcome> outcome;
    // The sign-in comes before playBrowser(), which needs the address that this call opens.
    googleSignIn.signIn([&](const GoogleSignIn::Outcome& o) { outcome = o; });
    playBrowser(identity, std::move(back));
    runUntil([&] { return outcome.has_value(); }, [&] { googleSignIn.pump(); });
    return outcome;
  }

  testsupport::ReferenceServer server;
  CurlHttpClient http;
  RecordingBrowser browser;
  // Members are initialised in the order they are declared, so the flows come after the client and
  // browser they are built from, and the services after their flows. Each network has a flow of
  // its own.
  DesktopAuthorization googleFlow{http, browser};
  DesktopAuthorization facebookFlow{http, browser};
  // The clock gives seconds since 1970, the unit of an ID token's "exp" claim. Here it is the real
  // time; the test of the token checks builds a second service with a fixed one.
  DesktopGoogleSignIn googleSignIn{googleFlow, google(), [] {
                                     return std::chrono::duration_cast<std::chrono::seconds>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                         .count();
                                   }};
  DesktopFacebookSdk facebookSdk{http, facebookFlow, facebook()};
  std::thread browserThread;
  std::string consentPage, returnedTo, landedPage;
};

TEST_F(SocialSignInServicesTest, GoogleSignInThroughTheBrowserGivesTheUserAndItsIdToken) {
  std::vector<bool> shown;
  googleSignIn.setVisibilityObserver([&](bool s) { shown.push_back(s); });
  auto outcome = signInWithGoogle("sara");
  ASSERT_TRUE(outcome);
  ASSERT_EQ(outcome->kind, Kind::Succeeded)
      << (outcome->failures.empty() ? "" : outcome->failures[0].message);
  EXPECT_EQ(outcome->user.Email, "sara.g@zaviro.test");
  EXPECT_EQ(outcome->user.UserId, "g-31415926");
  EXPECT_EQ(outcome->user.DisplayName, "سارة المطيري");
  EXPECT_FALSE(outcome->user.IdToken.empty());
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));  // covered, then back

  // What the browser was sent to: PKCE S256, a state, the loopback address.
  const std::string url = browser.opened.back();
  // S256 sends the SHA-256 of a verifier, 32 bytes. In base64url without padding, 256 bits at 6 to
  // a character make 43 characters.
  EXPECT_EQ(valueIn(url, "code_challenge_method"), "S256");
  EXPECT_EQ(valueIn(url, "code_challenge").size(), 43u);
  EXPECT_GE(valueIn(url, "state").size(), 22u);
  // Only the beginning is compared, because the port behind it is not known to the test.
  EXPECT_EQ(valueIn(url, "redirect_uri").rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_EQ(valueIn(url, "client_id"), Provider::kGoogleClientId);
  EXPECT_NE(consentPage.find("lang=\"ar\""), std::string::npos);
  EXPECT_NE(landedPage.find("زافيرو"), std::string::npos);

  // The server takes the ID token as the network's proof of that identity.
  httplib::Client c("127.0.0.1", port());
  // The identity asked for here has to be the one the token was issued to, with the type 2 that
  // goes with a Google account. The JSON is percent-encoded to travel as a query value.
  const std::string ud =
      "/user/?ud=" +
      wire::PercentEncoding::encode(" { \"SocialUserId\": \"g-31415926\",\"SocialType\":2 } ");
  auto answer = c.Get(ud.c_str(), {{"X-Provider-Token", outcome->user.IdToken}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
}

TEST_F(SocialSignInServicesTest, EveryOtherEndOfAGoogleSignIn) {
  struct Case {
    const char* name;
    const char* identity;
    // Changes the address on the way back to the program; with nullptr the browser returns exactly
    // where the network sent it.
    std::function<std::string(std::string)> back;
    Kind kind;
    const char* message;  // part of the failure's message
  };
  // Builds a change that swaps one parameter's value and leaves the rest. With "state" and
  // "forged", "?code=a&state=b" becomes "?code=a&state=forged"; a last parameter has no '&' behind
  // it and is replaced up to the end. The key must be present in the address. Both texts are
  // captured by value because the returned function outlives this call.
  auto replace = [](const std::string& key, const std::string& value) {
    return [key, value](std::string location) {
      const auto at = location.find(key + "=");
      const auto end = location.find('&', at);
      return location.replace(at, end == std::string::npos ? std::string::npos : end - at,
                              key + "=" + value);
    };
  };
  // Each altered return breaks one thing only. A forged state comes with a genuine code, while the
  // missing and the unknown code come with the right state, so the failure is about the code. An
  // account without an e-mail is still a success.
  const Case cases[] = {
      {"NoEmail", "layla", nullptr, Kind::Succeeded, ""},
      {"Cancelled", "cancel", nullptr, Kind::Cancelled, ""},
      {"RefusedByTheNetwork", "google-refused", nullptr, Kind::Faulted, "server_error"},
      {"WrongState", "sara", replace("state", "forged"), Kind::Faulted, "does not belong"},
      {"NoCode", "sara",
       [](std::string l) { return l.substr(0, l.find('?')) + "?state=" + valueIn(l, "state"); },
       Kind::Faulted, "no code"},
      {"UnknownCode", "sara", replace("code", "0123456789abcdef0123456789abcdef"), Kind::Faulted,
       "invalid_grant"},
  };
  // The same service runs all the cases, so each one also shows that a new sign-in can start after
  // the way the previous one ended.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = signInWithGoogle(c.identity, c.back);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, c.kind);
    if (c.kind == Kind::Faulted) {
      ASSERT_EQ(outcome->failures.size(), 1u);
      EXPECT_NE(outcome->failures[0].message.find(c.message), std::string::npos)
          << outcome->failures[0].message;
    }
    // The one success in the list is the account without an e-mail, which arrives as an empty
    // text.
    if (c.kind == Kind::Succeeded) {
      EXPECT_EQ(outcome->user.Email, "");
    }
  }
}

TEST_F(SocialSignInServicesTest, AReusedCodeIsRefused) {
  auto first = signInWithGoogle("sara");
  ASSERT_TRUE(first && first->kind == Kind::Succeeded);
  // runUntil() has joined the browser's thread by now, so the address it returned to can be read.
  // Its code was already exchanged by the first sign-in.
  const std::string usedCode = valueIn(returnedTo, "code");
  // The second sign-in keeps its own state and only its code is swapped. The 5 is the length of
  // "code=": in "code=new&state=s" the value starts at 5 and ends before the '&' at 8, so three
  // characters are replaced.
  auto second = signInWithGoogle("sara", [&](std::string location) {
    const auto at = location.find("code=");
    return location.replace(at + 5, location.find('&', at) - at - 5, usedCode);
  });
  ASSERT_TRUE(second);
  EXPECT_EQ(second->kind, Kind::Faulted);
  ASSERT_FALSE(second->failures.empty());
  // The failure carries the HTTP status of the refused exchange; 400 is what OAuth gives for a
  // code that is not valid.
  EXPECT_EQ(second->failures[0].statusCode, 400);
}

TEST_F(SocialSignInServicesTest, TheIdTokenAndTheUserInformationAreChecked) {
  const std::string client(Provider::kGoogleClientId);
  // The three parts of a JWT, joined by dots. Only the middle one, the claims, differs from case
  // to case.
  auto token = [](const std::string& claims) {
    return "eyJhbGciOiJFZERTQSJ9." + Provider::base64Url(claims) + ".c2ln";
  };
  // A fixed time makes expiry exact: the good token ends at 1800000600, ten minutes later.
  const std::int64_t now = 1'800'000'000;
  DesktopGoogleSignIn judge(googleFlow, google(), [now] { return now; });
  const std::string good = R"({"aud":")" + client + R"(","sub":"g-1","exp":1800000600})";
  // Every refused case has something wrong in the token or in the user information. The expired
  // token ends at exactly the fixed time, so the last second already counts as over. The
  // information must name the same "sub" as the token: "g-2" beside a token for "g-1" is refused.
  const struct {
    const char* name;
    std::string idToken, userInfo;
    bool accepted;
  } cases[] = {
      {"Good", token(good), R"({"sub":"g-1","email":"a@b.test","name":"أ"})", true},
      {"NoIdToken", "", R"({"sub":"g-1"})", false},
      {"Unreadable", "a.b.c", R"({"sub":"g-1"})", false},
      {"OtherAudience", token(R"({"aud":"another","sub":"g-1","exp":1800000600})"),
       R"({"sub":"g-1"})", false},
      {"Expired", token(R"({"aud":")" + client + R"(","sub":"g-1","exp":1800000000})"),
       R"({"sub":"g-1"})", false},
      {"OtherUsersInformation", token(good), R"({"sub":"g-2"})", false},
      {"InformationWithoutKeys", token(good), R"({"name":"أ"})", false},
      {"InformationNotJson", token(good), "<html>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flow's result is made by hand and marked as succeeded, so no browser or network takes
    // part and a refusal can only come from judge().
    DesktopAuthorization::Outcome finished;
    finished.kind = DesktopAuthorization::Outcome::Kind::Succeeded;
    finished.idToken = c.idToken;
    finished.userInfo = c.userInfo;
    auto outcome = judge.judge(finished, client);
    EXPECT_EQ(outcome.kind, c.accepted ? Kind::Succeeded : Kind::Faulted);
    if (!c.accepted) {
      // A refused sign-in must not hand on the identity it could not confirm.
      EXPECT_EQ(outcome.user.UserId, "");
    }
  }
}

TEST_F(SocialSignInServicesTest, FacebookLogInAsksOnlyForTheProfileAndAnswersTheProfileQuery) {
  bool initialised = false;
  facebookSdk.init([&] { initialised = true; }, nullptr);
  // The initialisation reports back through the pump, so the service has to be moved on before it
  // counts as ready.
  runUntil([&] { return initialised; }, [&] { facebookSdk.pump(); });
  ASSERT_TRUE(facebookSdk.isInitialized());

  bool finished = false;
  facebookSdk.logInWithPublishPermissions({"publish_to_groups"}, [&] { finished = true; });
  // The publishing permission passed in does not reach the network. The address can be read at
  // once because the log-in opens the browser within the call.
  EXPECT_EQ(valueIn(browser.opened.back(), "scope"), "public_profile email");
  playBrowser("khalid");
  // The callback says that the log-in has ended, not that it worked; isLoggedIn() tells which, as
  // the cancelled attempt below shows.
  ASSERT_TRUE(runUntil([&] { return finished; }, [&] { facebookSdk.pump(); }));
  ASSERT_TRUE(facebookSdk.isLoggedIn());
  EXPECT_EQ(facebookSdk.currentAccessTokenUserId(), "16180339");
  EXPECT_FALSE(facebookSdk.currentAccessToken().empty());

  std::optional<FacebookSdk::GraphResult> profile;
  facebookSdk.api("me?fields=email,name", [&](const FacebookSdk::GraphResult& r) { profile = r; });
  ASSERT_TRUE(runUntil([&] { return profile.has_value(); }, [&] { facebookSdk.pump(); }));
  ASSERT_EQ(profile->error, "");
  // An account without an e-mail has no such key at all, rather than an empty value.
  EXPECT_EQ(profile->values.count("email"), 0u);
  EXPECT_EQ(profile->values.at("name"), "خالد العتيبي");

  // A cancelled log-in leaves nobody logged in.
  facebookSdk.logOut();
  // Reset before the next log-in, or runUntil() would find its condition met and return without
  // pumping. The log-out before it makes sure that the last check is about the cancelled attempt
  // and not the earlier log-in.
  finished = false;
  facebookSdk.logInWithPublishPermissions({}, [&] { finished = true; });
  playBrowser("cancel");
  ASSERT_TRUE(runUntil([&] { return finished; }, [&] { facebookSdk.pump(); }));
  EXPECT_FALSE(facebookSdk.isLoggedIn());
}

TEST(DesktopAuthorization, APersonWhoNeverComesBackFromTheBrowserHasCancelled) {
  CurlHttpClient http;
  RecordingBrowser browser;
  // The flow reads this variable through its clock, so the test passes the whole waiting time by
  // adding to it.
  std::int64_t now = 1'800'000'000;
  DesktopAuthorization flow(http, browser, [&] { return now; });
  std::optional<DesktopAuthorization::Outcome> outcome;
  // Nothing has to answer at this address, since the recording browser only notes it down.
  flow.start({"http://127.0.0.1:9/authorize", "", "", "c", ""},
             [&](const DesktopAuthorization::Outcome& o) { outcome = o; });
  // The limit itself still belongs to the wait: at exactly kBrowserSeconds the flow goes on, and
  // one second later the next pump ends it as cancelled, not as a fault.
  now += DesktopAuthorization::kBrowserSeconds;
  flow.pump();
  EXPECT_FALSE(outcome);
  now += 1;
  flow.pump();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, DesktopAuthorization::Outcome::Kind::Cancelled);
  EXPECT_FALSE(flow.running());
}

// No browser (none can be run, or its launcher fails at once): the address
// is handed out to open by hand, the loopback address goes on waiting, and
// opening it by hand signs in.
TEST_F(SocialSignInServicesTest, WithoutABrowserTheAddressIsOpenedByHand) {
  for (const bool cannotRun : {true, false}) {
    SCOPED_TRACE(cannotRun ? "cannot be run" : "launcher fails");
    // In the first round open() itself reports failure; in the second it reports success and
    // failed() then tells that the launcher ended badly. Both must lead to the same handing out of
    // the address.
    browser.works = !cannotRun;
    browser.launcherFailed = !cannotRun;
    std::vector<std::string> byHand;
    // Set anew in each round, because the list it writes to lives only as long as the round.
    googleSignIn.setOpenByHandObserver([&](const std::string& a) { byHand.push_back(a); });
    std::optional<GoogleSignIn::Outcome> outcome;
    googleSignIn.signIn([&](const GoogleSignIn::Outcome& o) { outcome = o; });
    googleSignIn.pump();
    ASSERT_EQ(byHand.size(), 1u);
    EXPECT_EQ(byHand[0], browser.opened.back());
    EXPECT_EQ(googleFlow.addressToOpenByHand(), byHand[0]);
    EXPECT_FALSE(outcome);
    googleSignIn.pump();  // told once, not on every frame
    EXPECT_EQ(byHand.size(), 1u);
    // Plays the person who opens the address by hand: it is the same one the browser was given, so
    // the consent page and the way back are unchanged.
    playBrowser("sara");
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }, [&] { googleSignIn.pump(); }));
    ASSERT_EQ(outcome->kind, Kind::Succeeded) << outcome->description;
    EXPECT_EQ(outcome->user.Email, "sara.g@zaviro.test");
    // Once the sign-in is over there is no address left to offer.
    EXPECT_TRUE(googleFlow.addressToOpenByHand().empty());
  }
}

// Cancel ends the wait on the next pump, on every try, and for either network.
TEST_F(SocialSignInServicesTest, CancelEndsTheWaitEveryTime) {
  // With no working browser and nobody playing the user, nothing but the cancel can end these
  // waits.
  browser.works = false;
  // The second round shows that a cancel is used up by the attempt it ended and does not carry
  // over to the next one.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    std::optional<GoogleSignIn::Outcome> outcome;
    googleSignIn.signIn([&](const GoogleSignIn::Outcome& o) { outcome = o; });
    googleSignIn.pump();
    ASSERT_TRUE(googleSignIn.busy());
    googleSignIn.cancelSignIn();
    // The caller hears of the cancel from the next pump, so its callback does not run while it is
    // still inside cancelSignIn().
    EXPECT_FALSE(outcome);  // never from inside the call
    googleSignIn.pump();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Kind::Cancelled);
    EXPECT_FALSE(googleSignIn.busy());

    bool finished = false;
    facebookSdk.logInWithPublishPermissions({}, [&] { finished = true; });
    facebookSdk.pump();
    facebookSdk.cancelSignIn();
    facebookSdk.pump();
    // The callback comes for a cancelled log-in too. A caller tells the ends apart by isLoggedIn()
    // and by the refusal text, which stays empty here.
    EXPECT_TRUE(finished);
    EXPECT_FALSE(facebookSdk.isLoggedIn());
    EXPECT_TRUE(facebookSdk.logInRefusal().empty());  // cancelled, not refused
    EXPECT_FALSE(facebookSdk.busy());
  }
  // A cancel with nothing under way is nothing.
  googleSignIn.cancelSignIn();
  googleSignIn.pump();
  EXPECT_FALSE(googleSignIn.busy());
}

}  // namespace
}  // namespace zaviro::platform
