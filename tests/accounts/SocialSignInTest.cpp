// Sign-in with a social network against the reference server: the network's
// answer is scripted (as its service would give it, with a real proof from
// the server's stand-in network), the rest runs as in the program.

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "IdentityProvider.h"
#include "core/ScreenNames.h"
#include "database/DatabaseManager.h"
#include "platform/oauth/DesktopSocialSignIn.h"
#include "support/ReferenceServer.h"
#include "support/TestApp.h"
#include "wire/JsonMapper.h"

namespace zaviro::accounts {
namespace {

namespace screens = core::screens;
using core::GlobalData;
using Provider = devserver::IdentityProvider;
using Outcome = platform::GoogleSignIn::Outcome;

// One request as it left the program, noted at the moment of sending. `proof` is the value of its
// X-Provider-Token header and stays empty when the request carries none.
struct Sent {
  std::string url, body, proof;
};

// `server` is declared before `app`, so it is up before the program is built and still there while
// the program is torn down.
class SocialSignInTest : public ::testing::Test {
 protected:
  // The server's address and the observer are set before `app.start`, so the start itself already
  // runs against the reference server. The list is cleared at the end because a test counts exact
  // requests, and whatever the start sent must not be among them.
  void SetUp() override {
    app.global.WebApiServerURL = server.baseUrl();
    app.http.setSendObserver([this](const platform::HttpRequestSpec& spec) {
      Sent s{spec.url, spec.body, ""};
      for (const auto& [name, value] : spec.headers)
        if (name == "X-Provider-Token") s.proof = value;
      sent.push_back(s);
    });
    app.start(screens::Loading);
    app.advance(5);
    ASSERT_EQ(app.screen(), screens::ZaviroLoginOptions);
    sent.clear();
  }

  // Builds a successful answer whose id token is issued by the server's own provider for the same
  // id, name and email, so the server can accept it. The two brace lists order their strings
  // differently: the user takes email before id, the identity takes id, name, email. A swap would
  // still compile.
  Outcome google(const std::string& id, const std::string& email, const std::string& name) {
    Outcome o;
    o.kind = Outcome::Kind::Succeeded;
    o.user = {email, id, name,
              server.server().provider().idTokenFor(
                  {"", Provider::Network::Google, id, name, email, false, ""})};
    return o;
  }
  // Splits the answer as the program gets it: user id and access token first, the profile fields
  // apart. The token is issued with an empty name and email, so these can come from `profile`
  // alone; a key left out of the map is a field the network did not give.
  void facebook(const std::string& id, std::map<std::string, std::string> profile) {
    auto& script = app.headless.facebook.script;
    script.userId = id;
    script.accessToken = server.server().provider().accessTokenFor(
        {"", Provider::Network::Facebook, id, "", "", false, ""});
    script.profile = {std::move(profile), ""};
  }
  // The advance after the tap gives the requests and the screen change they cause time to finish.
  // A failed ASSERT here leaves only this helper; the calling test goes on.
  void tap(const char* button) {
    ASSERT_TRUE(app.headless.screens.tap(button));
    app.advance(3);
  }

  // Gives the text of the message panel, or "" when the panel is missing or hidden, so "" stands
  // for no message. The text is read as displayed, after shaping, so an expected message has to go
  // through the shaper before it is compared.
  std::string dialog() {
    auto* panel = app.element("MessageDialoge");
    if (panel == nullptr || !panel->visible()) return "";
    return app.element("txtUserMessage")->text();
  }
  // Reads through a new DatabaseManager, so the answer comes from the stored row and not from a
  // value a test holds. A missing row gives "", which differs from both "0" and "1".
  std::string preference(std::int32_t key) {
    auto p = db::DatabaseManager(app.headless.platform(), app.global).getUserPreference(key);
    return p ? p->Value : "";
  }
  // Cuts each address down to its kind, so tests can compare the order of calls without their
  // payloads. The search starts at 5, just past "user/", and keeps everything through the next '='
  // or '/': "user/?ud=abc" becomes "user/?ud=" and "user/RS/abc" becomes "user/RS/". With neither
  // character found, npos + 1 wraps to 0 and the kind is empty.
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const auto& s : sent) {
      const std::string rest = s.url.substr(server.baseUrl().size());
      out.push_back(rest.substr(0, rest.find_first_of("=/", 5) + 1));
    }
    return out;
  }

  testsupport::ReferenceServer server;
  testsupport::TestApp app;
  std::vector<Sent> sent;
};

TEST_F(SocialSignInTest, AFirstGoogleSignInRegistersAndOpensTheNextScreenWithoutASync) {
  app.headless.google.nextOutcome = google("g-5550001", "muna@example.com", "منى");
  tap("btnGoogle");
  EXPECT_EQ(app.screen(), screens::ZaviroExams) << dialog();
  // The same authentication request goes out before and after the registration: the first finds no
  // account, the second signs in to the one just made. An exact list also proves that no sync
  // request was added.
  EXPECT_EQ(kinds(), (std::vector<std::string>{"user/?ud=", "user/RS/", "user/?ud="}));
  // Stops the test here on a wrong count, since `sent[1]` is read below as the registration.
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& s : sent) EXPECT_FALSE(s.proof.empty()) << s.url;  // the network vouches
  auto registration = wire::fromJson<wire::RegistrationRequest>(sent[1].body);
  ASSERT_TRUE(registration);
  EXPECT_TRUE(registration->IsVerify);
  EXPECT_EQ(registration->Email, "muna@example.com");
  EXPECT_EQ(registration->FullName, "منى");
  EXPECT_EQ(registration->Password, "Pl@ceh0ld7");
  EXPECT_EQ(registration->AuthenticationType, 2);
  // The Google registration carries 2 here, where the Facebook test below expects 1.
  EXPECT_EQ(registration->SocialType, 2);
  EXPECT_EQ(registration->Gender, -1);
  ASSERT_NE(app.global.signedInLogin(), nullptr);
  EXPECT_EQ(app.global.signedInLogin()->SocialUserId, "g-5550001");
  EXPECT_EQ(preference(wire::Enumerations::CatUserPreference::AUTOLOGIN), "1");
  // "0" shows that a row was written with the choice off; a preference never stored would read as
  // "".
  EXPECT_EQ(preference(wire::Enumerations::CatUserPreference::FILLLOGIN), "0");
  // The password the server assigned is the one kept, not the shipped one.
  const auto stored =
      app.credentials.get("login/" + std::to_string(app.global.signedInLogin()->Id));
  ASSERT_TRUE(stored);
  EXPECT_NE(*stored, "Pl@ceh0ld7");
  EXPECT_GE(stored->size(), 16u);

  // The next sign-in on this device is found locally: no authentication.
  app.headless.screens.open(screens::ZaviroLoginOptions);
  // Lets the reopened screen settle before the list is cleared, so that only requests caused by
  // the tap are counted.
  app.advance(1);
  sent.clear();
  app.headless.google.nextOutcome = google("g-5550001", "muna@example.com", "منى");
  tap("btnGoogle");
  EXPECT_EQ(app.screen(), screens::ZaviroExams) << dialog();
  // One request of another kind, with neither "user/?ud=" nor "user/RS/", shows that the login
  // stored by the first round was used.
  EXPECT_EQ(kinds(), (std::vector<std::string>{"user/?sud="}));
}

TEST_F(SocialSignInTest, FacebookWithoutEmailRegistersThePlaceholderAddressAndABlankNameAsNA) {
  // The profile has no email key at all, and its name is only spaces, so both fall back to a
  // substitute.
  facebook("16180339", {{"name", "   "}});
  tap("btnFacebook");
  EXPECT_EQ(app.screen(), screens::ZaviroExams) << dialog();
  ASSERT_EQ(kinds(), (std::vector<std::string>{"user/?ud=", "user/RS/", "user/?ud="}));
  auto registration = wire::fromJson<wire::RegistrationRequest>(sent[1].body);
  ASSERT_TRUE(registration);
  // The address is built from the user id, "f_" + 16180339 + "@", followed by the configured
  // domain, so different ids give different addresses.
  EXPECT_EQ(registration->Email, "f_16180339@" + app.global.FacebookPlaceholderEmailDomain);
  EXPECT_EQ(registration->FullName, "N/A");
  EXPECT_EQ(registration->SocialType, 1);
  // Sign-in asks Facebook for no right to post.
  for (const auto& p : app.headless.facebook.permissionsAsked)
    EXPECT_EQ(p.find("publish"), std::string::npos) << p;
}

// The cases run one after another in the same program, so anything a case leaves behind, such as
// an open dialog or a visible loader, can show up in the next. Whatever the answer was, each must
// end on the options screen with nobody signed in.
TEST_F(SocialSignInTest, WhatEachOtherGoogleOutcomeShowsAndSends) {
  // The network's answer is a success, yet an empty email stops the sign-in before any request.
  // Facebook differs: there a missing email gets a substitute address.
  Outcome noEmail = google("g-5550002", "", "بلا بريد");
  Outcome faulted;
  faulted.kind = Outcome::Kind::Faulted;
  // One failure with a code and two texts becomes two lines under the heading: "Got Error: 12501
  // sign-in refused", then "Got Error: the account is disabled".
  faulted.failures = {{12501, "sign-in refused", "the account is disabled"}};
  Outcome bare;
  bare.kind = Outcome::Kind::Faulted;
  // With no entry in `failures`, the message is built from this description instead.
  bare.description = "the service went away";
  Outcome forged = google("g-5550003", "forged@example.com", "مزوّر");
  // Only the token is replaced and the rest stays valid, so the refusal can rest on nothing but
  // the proof. The expected list ends after "user/?ud=", with no registration following it.
  forged.user.IdToken = "not.a.token";
  // An unset `shown` skips the dialog check, while an empty one demands that no dialog is up. The
  // cancelled case is a default-built Outcome.
  const struct {
    const char* name;
    Outcome outcome;
    std::optional<std::string> shown;  // unchecked when unset
    std::vector<std::string> requests;
  } cases[] = {
      {"WithoutEmail", noEmail, GlobalData::EmailIsEmptyMessage, {}},
      {"Faulted",
       faulted,
       "Login is faulted.\nGot Error: 12501 sign-in refused\nGot Error: the account is disabled",
       {}},
      {"FaultedWithoutInnerFailure",
       bare,
       "Login is faulted.\nGot Unexpected Exception?!?the service went away",
       {}},
      {"Cancelled", Outcome{}, "", {}},
      // A proof the server does not accept: refused, nothing registered.
      {"ForgedProof", forged, std::nullopt, {"user/?ud="}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.headless.screens.open(screens::ZaviroLoginOptions);
    app.advance(1);
    sent.clear();
    app.headless.google.nextOutcome = c.outcome;
    tap("btnGoogle");
    EXPECT_EQ(app.screen(), screens::ZaviroLoginOptions);
    if (c.shown) {
      // The shaper is skipped for an empty expectation because `dialog()` returns a plain "" for a
      // hidden panel.
      EXPECT_EQ(dialog(), c.shown->empty() ? "" : app.headless.shaper.display(*c.shown));
    }
    EXPECT_EQ(kinds(), c.requests);
    EXPECT_FALSE(app.global.LoggedInUserDetail.has_value());
    EXPECT_FALSE(app.element("AsyncLoader")->visible());
  }
}

// The whole way, with the desktop sign-in service: the Google button opens
// the browser at the stand-in network, the test plays the user there, and the
// program lands signed in.
class BrowserSignInTest : public ::testing::Test {
 protected:
  // Starts no real browser: it notes the address and reports what `starts` says. The address is
  // noted even when the start fails, so `user()` can still take it up, as a person opening it by
  // hand would.
  class Browser final : public platform::SystemBrowser {
   public:
    bool open(const std::string& url) override {
      opened.push_back(url);
      return starts;
    }
    std::vector<std::string> opened;
    bool starts = true;
  };

  // The two hooks run at the start of a frame: one hands out what the headless platform has
  // waiting, the other moves the desktop sign-in on. Without the second, a sign-in would stay open
  // however many frames pass. The screens are registered here, before any test starts the program.
  BrowserSignInTest() {
    global.WebApiServerURL = server.baseUrl();
    scheduler.addFrameStartHook([&h = headless] { h.deliver(); });
    scheduler.addFrameStartHook([this] { google.pump(); });
    game::registerGameScreens(app.registry());
  }

  // The user picks `identity` on the consent page; the browser then returns
  // to the program's loopback address.
  std::thread user(const std::string& identity) {
    // Needs an address already opened, since `back()` on an empty list is undefined. It is copied
    // before the thread starts, so the thread never touches `browser`.
    const std::string url = browser.opened.back();
    // The base address ends in a slash; taking one character less than its length keeps that slash
    // as the start of the path.
    const std::string path = url.substr(server.baseUrl().size() - 1);
    const int port = server.server().port();
    // The HTTP calls block, so they run beside the test thread, which must keep advancing frames
    // meanwhile. The thread writes `consentPage`, so join it before reading that.
    return std::thread([this, path, identity, port] {
      httplib::Client c("127.0.0.1", port);
      auto page = c.Get(path.c_str());
      if (page) consentPage = page->body;
      // Keeps the network's own prefix, so "/idp/google/authorize?..." leads to
      // "/idp/google/consent" and the Facebook path works alike. The query of the first request is
      // sent back as the form, with the chosen identity added.
      const std::string consent = path.substr(0, path.find("/authorize")) + "/consent";
      auto chosen =
          c.Post(consent.c_str(), path.substr(path.find('?') + 1) + "&identity=" + identity,
                 "application/x-www-form-urlencoded");
      // Ends quietly without returning to the program; the test notices when `runUntil` reaches
      // its deadline.
      if (!chosen || chosen->status != 302) return;
      const std::string back = chosen->get_header_value("Location");
      const auto slash = back.find('/', 7);
      httplib::Client loop("127.0.0.1", std::stoi(back.substr(back.rfind(':', slash) + 1)));
      loop.Get(back.substr(slash).c_str());
    });
  }

  // Frames move the virtual clock by 0.05, but the limit is 15 real seconds, because the browser
  // thread and its sockets run in real time. `done` is asked once more at the end, so success in
  // the last frame counts; it must bear being called repeatedly.
  bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done() && std::chrono::steady_clock::now() < deadline) frames.advance(0.05);
    return done();
  }

  // The order of these members matters: later ones hold references to earlier ones, such as
  // `google` to `flow` and `flow` to `curl` and `browser`. They are built downwards and destroyed
  // upwards.
  testsupport::ReferenceServer server;
  testsupport::TempFolder data;
  platform::VirtualClock clock;
  core::Scheduler scheduler{clock};
  core::GlobalData global;
  platform::PosixFiles files{data.path(), ZAVIRO_BUILD_ASSETS_DIR};
  platform::MemoryCredentialStore credentials;
  platform::CurlHttpClient curl;
  api::SignedHttpClient http{curl, global, credentials};
  platform::HeadlessPlatform headless{platform::QmlScreenCatalog::load(ZAVIRO_SOURCE_UI_DIR), files,
                                      credentials, http};
  Browser browser;
  // Uses `curl` directly, so the exchange with the network does not pass through the signing
  // client that the program's own requests use.
  platform::DesktopAuthorization flow{curl, browser};
  platform::DesktopGoogleSignIn google{
      flow,
      {server.baseUrl() + "idp/google/authorize", server.baseUrl() + "idp/google/token",
       server.baseUrl() + "idp/google/userinfo", std::string(Provider::kGoogleClientId), ""},
      [] {
        // Real time in seconds since the epoch, not the virtual clock, so skipping ahead with
        // `frames.advance` does not shift the time this service sees.
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      }};
  // Everything comes from the headless platform's parts or the fixture's own, with the desktop
  // service in the Google place; Facebook stays the scripted one.
  platform::Platform platform{headless.screens,
                              files,
                              headless.device,
                              credentials,
                              headless.log,
                              headless.shaper,
                              headless.webView,
                              headless.video,
                              headless.audio,
                              headless.listItems,
                              headless.facebook,
                              google,
                              http};
  core::Application app{platform, scheduler, global};
  core::FrameDriver frames{clock, scheduler, &http};
  std::string consentPage;
};

TEST_F(BrowserSignInTest, TheGoogleButtonLeadsThroughTheBrowserToTheModuleChoice) {
  global.webClientId = std::string(Provider::kGoogleClientId);
  app.start(screens::Loading);
  frames.advance(5);
  ASSERT_EQ(headless.screens.currentScreen(), screens::ZaviroLoginOptions);
  ASSERT_TRUE(headless.screens.tap("btnGoogle"));
  // No frame has run since the tap, so the browser is opened within the tap itself. `user()`
  // relies on this entry.
  ASSERT_EQ(browser.opened.size(), 1u);
  std::thread person = user("sara");
  const bool arrived =
      runUntil([&] { return headless.screens.currentScreen() == screens::ZaviroExams; });
  // Joined before the ASSERT: a failing ASSERT returns at once, and destroying a thread that was
  // not joined ends the whole process.
  person.join();
  ASSERT_TRUE(arrived) << headless.screens.currentScreen();
  EXPECT_NE(consentPage.find("سارة المطيري"), std::string::npos);
  ASSERT_NE(global.signedInLogin(), nullptr);
  EXPECT_EQ(global.signedInLogin()->Email, "sara.g@zaviro.test");
  EXPECT_EQ(global.signedInLogin()->SocialUserId, "g-31415926");
  EXPECT_EQ(global.signedInLogin()->AuthenticationType, 2);
  // The network is asked to let the user choose the account, and the
  // network's tokens are not kept by the flow once handed over.
  EXPECT_NE(browser.opened[0].find("&prompt=select_account"), std::string::npos);
  EXPECT_FALSE(flow.holdsSession());
}

// A missing element counts as not shown, just like a hidden one.
bool shown(platform::HeadlessScreenHost& screens, const char* name) {
  auto* e = screens.find(name);
  return e != nullptr && e->visible();
}

// No browser can be started: the wait says so at once with the address, and
// the person who opens that address by hand is signed in.
TEST_F(BrowserSignInTest, WithoutABrowserTheAddressIsShownAndOpeningItByHandSignsIn) {
  browser.starts = false;
  global.webClientId = std::string(Provider::kGoogleClientId);
  app.start(screens::Loading);
  frames.advance(5);
  ASSERT_EQ(headless.screens.currentScreen(), screens::ZaviroLoginOptions);
  ASSERT_TRUE(headless.screens.tap("btnGoogle"));
  ASSERT_EQ(browser.opened.size(), 1u);
  EXPECT_TRUE(shown(headless.screens, "AsyncLoader"));
  EXPECT_TRUE(shown(headless.screens, "btnCancelSignIn"));
  ASSERT_TRUE(shown(headless.screens, "txtOpenByHand"));
  const std::string note = headless.screens.find("txtOpenByHand")->text();
  // The message is looked for in its shaped form, but the address below in its raw form: it has to
  // stay exact to be opened by hand.
  EXPECT_NE(note.find(headless.shaper.display(GlobalData::BrowserNotOpenedMessage)),
            std::string::npos)
      << note;
  EXPECT_NE(note.find(browser.opened[0]), std::string::npos) << note;
  frames.advance(0.5);  // nothing else comes up meanwhile
  EXPECT_FALSE(shown(headless.screens, "MessageDialoge"));
  std::thread person = user("sara");
  const bool arrived =
      runUntil([&] { return headless.screens.currentScreen() == screens::ZaviroExams; });
  person.join();
  ASSERT_TRUE(arrived) << headless.screens.currentScreen();
  ASSERT_NE(global.signedInLogin(), nullptr);
  EXPECT_EQ(global.signedInLogin()->Email, "sara.g@zaviro.test");
}

// The cancel button and Escape both end the wait, on every try.
TEST_F(BrowserSignInTest, CancelAndEscapeEndTheWaitOnEveryTry) {
  global.webClientId = std::string(Provider::kGoogleClientId);
  app.start(screens::Loading);
  frames.advance(5);
  ASSERT_EQ(headless.screens.currentScreen(), screens::ZaviroLoginOptions);
  // Eight rounds, two browser states by two tries by two ways to cancel, run in one program, so a
  // wait that was not fully ended would disturb the next tap.
  for (const bool opens : {true, false}) {
    browser.starts = opens;
    for (int attempt = 1; attempt <= 2; ++attempt) {
      for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(std::string(opens ? "browser opens" : "no browser") + ", try " +
                     std::to_string(attempt) + (byEscape ? ", Escape" : ", button"));
        ASSERT_TRUE(headless.screens.tap("btnGoogle"));
        ASSERT_TRUE(shown(headless.screens, "AsyncLoader"));
        // The note with the address belongs only to the case where no browser started.
        EXPECT_EQ(shown(headless.screens, "txtOpenByHand"), !opens);
        if (byEscape)
          headless.screens.pressBack();
        else
          ASSERT_TRUE(headless.screens.tap("btnCancelSignIn"));
        frames.advance(0.1);
        EXPECT_FALSE(shown(headless.screens, "AsyncLoader"));
        EXPECT_FALSE(shown(headless.screens, "txtOpenByHand"));
        EXPECT_FALSE(shown(headless.screens, "MessageDialoge"));
        // Checks the service itself, not just the screen: hiding the loader while the sign-in
        // still ran would pass the checks above.
        EXPECT_FALSE(google.busy());
        EXPECT_EQ(headless.screens.currentScreen(), screens::ZaviroLoginOptions);
      }
    }
  }
  EXPECT_EQ(global.signedInLogin(), nullptr);
}

// A network that refuses the log-in gives its reason, and the program keeps it.
TEST_F(BrowserSignInTest, ARefusedFacebookLogInKeepsTheNetworksReason) {
  // Built on the fixture's `curl` and `flow`. No hook is added for it, so frames reach it only
  // through these shared parts.
  platform::DesktopFacebookSdk facebook{
      curl,
      flow,
      {server.baseUrl() + "idp/facebook/authorize", server.baseUrl() + "idp/facebook/token",
       server.baseUrl() + "idp/facebook/me?fields=email,name",
       std::string(Provider::kFacebookAppId), ""}};
  bool finished = false;
  facebook.logInWithPublishPermissions({"public_profile", "email"}, [&] { finished = true; });
  ASSERT_EQ(browser.opened.size(), 1u);
  std::thread person = user("facebook-refused");
  // The callback reports the end of the attempt, not success; a refusal calls it too. The outcome
  // has to be read from `isLoggedIn` and `logInRefusal`.
  const bool done = runUntil([&] { return finished; });
  person.join();
  ASSERT_TRUE(done);
  EXPECT_FALSE(facebook.isLoggedIn());
  EXPECT_NE(facebook.logInRefusal().find("may not sign in now (code 12501)"), std::string::npos)
      << facebook.logInRefusal();
}

}  // namespace
}  // namespace zaviro::accounts
