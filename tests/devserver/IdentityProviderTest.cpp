// The stand-in social sign-in services, with the test playing the browser and
// the program over HTTP: authorization with PKCE, consent, tokens, user
// information, and the account controller's check of the network's proof.

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "IdentityProvider.h"
#include "Player.h"
#include "RequestTarget.h"
#include "TestServer.h"

namespace zaviro::devserver::test {
namespace {

using Provider = IdentityProvider;

constexpr const char* kRedirect = "http://127.0.0.1:49152/callback";
// PKCE asks for a verifier of 43 to 128 characters; this one has 62.
const std::string kVerifier = "a-verifier-of-the-program-at-least-forty-three-characters-long";

// One authorization request whose defaults are all valid, so a test changes just the field it is
// about. The same object then goes to the token exchange, which has to repeat the redirect and
// client of the request.
struct Flow {
  std::string network = "google";
  std::string clientId = std::string(Provider::kGoogleClientId);
  std::string redirect = kRedirect;
  std::string state = "state-7f3a";
  // Derived from kVerifier, which is also the default verifier of exchange(), so an unchanged flow
  // matches.
  std::string challenge = Provider::challengeOf(kVerifier);
  std::string method = "S256";
  std::string prompt;

  // The challenge is base64url text and needs no encoding. An empty prompt is left out altogether,
  // while an empty state or challenge is still sent as a parameter without a value.
  std::string query() const {
    return "response_type=code&client_id=" + TestServer::encode(clientId) +
           "&redirect_uri=" + TestServer::encode(redirect) + "&state=" + TestServer::encode(state) +
           "&code_challenge=" + challenge + "&code_challenge_method=" + method +
           "&scope=openid%20email%20profile" + (prompt.empty() ? "" : "&prompt=" + prompt);
  }
};

// The browser: the consent page, then the chosen identity's button.
std::string consent(TestServer& s, const Flow& f, const std::string& identity) {
  // The form repeats the whole authorization query and adds the chosen identity.
  auto answer = s.post("/idp/" + f.network + "/consent",
                       f.query() + "&identity=" + TestServer::encode(identity));
  // Anything but a redirect gives an empty string, which must not be passed on to valueIn().
  if (!answer || answer->status != 302) return "";
  return answer->get_header_value("Location");
}

std::string valueIn(const std::string& location, const std::string& key) {
  auto q = location.find('?');
  return RequestTarget::parse("/" + location.substr(q)).query(key).value_or("");
}

// Redeems a code with the flow's redirect and client. Only tests of a wrong verifier need to pass
// one.
httplib::Result exchange(TestServer& s, const Flow& f, const std::string& code,
                         const std::string& verifier = kVerifier) {
  return s.post("/idp/" + f.network + "/token",
                "grant_type=authorization_code&code=" + code +
                    "&redirect_uri=" + TestServer::encode(f.redirect) +
                    "&client_id=" + TestServer::encode(f.clientId) +
                    "&code_verifier=" + TestServer::encode(verifier));
}

// Returns an empty string when the text is not a JSON object or lacks the key, so a test can also
// check that a field is absent. Text that is not JSON, or a value that is not a string, throws and
// fails the test.
std::string field(const std::string& json, const std::string& key) {
  auto v = boost::json::parse(json);
  auto* o = v.if_object();
  if (o == nullptr || !o->contains(key)) return "";
  return std::string(o->at(key).as_string());
}

// Builds the account controller's sign-in target, with the JSON encoded into the ud parameter.
// Type 1 goes with Facebook and 2 with Google.
std::string socialQuery(const std::string& id, int type) {
  return "/user/?ud=" + TestServer::encode(" { \"SocialUserId\": \"" + id +
                                           "\",\"SocialType\":" + std::to_string(type) + " } ");
}

TEST(IdentityProvider, TheWholeGoogleFlowEndsWithASignedInNewAccount) {
  TestServer s;
  Flow f;
  auto page = s.get("/idp/google/authorize?" + f.query());
  ASSERT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("lang=\"ar\" dir=\"rtl\""), std::string::npos);
  // Every Google identity has to be offered on the page; those of the other network are passed
  // over.
  for (const auto& who : Provider::identities())
    if (who.network == Provider::Network::Google)
      EXPECT_NE(page->body.find(who.label), std::string::npos) << who.key;
  // The page carries the state in its form, which is how it survives until the consent is posted.
  EXPECT_NE(page->body.find("value=\"state-7f3a\""), std::string::npos);

  const std::string back = consent(s, f, "sara");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // stops the test on failure, because the next lines need a location with a query.
  ASSERT_EQ(back.rfind(std::string(kRedirect) + "?", 0), 0u) << back;
  EXPECT_EQ(valueIn(back, "state"), f.state);
  const std::string code = valueIn(back, "code");
  ASSERT_FALSE(code.empty());

  auto tokens = exchange(s, f, code);
  ASSERT_EQ(tokens->status, 200) << tokens->body;
  const std::string idToken = field(tokens->body, "id_token");
  const std::string access = field(tokens->body, "access_token");
  ASSERT_FALSE(idToken.empty());
  auto me = s.get("/idp/google/userinfo", std::string());
  EXPECT_EQ(me->status, 401);
  // A plain client is used here so that the test can set the bearer header itself.
  httplib::Client c("127.0.0.1", s.server().port());
  auto info = c.Get("/idp/google/userinfo", {{"Authorization", "Bearer " + access}});
  ASSERT_EQ(info->status, 200);
  // This subject is the SocialUserId used in the account requests below.
  EXPECT_EQ(field(info->body, "sub"), "g-31415926");
  EXPECT_EQ(field(info->body, "email"), "sara.g@zaviro.test");
  EXPECT_EQ(field(info->body, "name"), "سارة المطيري");

  // The account controller: no account yet, a registration, a sign-in.
  s.proveNext(idToken);
  // The proof is accepted, but no account belongs to this user yet, which is Reason 6 and not a
  // 401.
  EXPECT_EQ(s.getAs<wire::AuthenticationResponse>(socialQuery("g-31415926", 2)).Reason, 6);
  wire::RegistrationRequest r;
  r.Email = "sara.g@zaviro.test";
  r.Password = "Pl@ceh0ld7";
  r.FullName = "سارة المطيري";
  r.Gender = -1;
  r.IsVerify = true;
  r.AuthenticationType = 2;
  // The network and the user id have to agree with the proof that goes with the request.
  r.SocialType = 2;
  r.SocialUserId = "g-31415926";
  EXPECT_EQ(s.post("/user/RS/{RR}", wire::toJson(r))->status, 401);  // no proof, no account
  // A proof accompanies one request only, as the 401 just above shows, so it is set again before
  // each call. The token itself may be presented repeatedly.
  s.proveNext(idToken);
  ASSERT_EQ(s.postAs<wire::RegistrationResponse>("/user/RS/{RR}", wire::toJson(r)).Reason, 2);
  s.proveNext(idToken);
  auto in = s.getAs<wire::AuthenticationResponse>(socialQuery("g-31415926", 2));
  EXPECT_EQ(in.Reason, 2);
  // Reason 2 alone is not enough; the sign-in must also have issued a session token.
  EXPECT_FALSE(s.lastIssuedToken().empty());
}

TEST(IdentityProvider, FacebookGivesAnAccessTokenAndItsUsersProfile) {
  TestServer s;
  Flow f;
  f.network = "facebook";
  f.clientId = std::string(Provider::kFacebookAppId);
  const std::string code = valueIn(consent(s, f, "khalid"), "code");
  auto tokens = exchange(s, f, code);
  ASSERT_EQ(tokens->status, 200);
  // This network gives no ID token, so the access token serves as the proof further down.
  EXPECT_EQ(field(tokens->body, "id_token"), "");
  const std::string access = field(tokens->body, "access_token");
  httplib::Client c("127.0.0.1", s.server().port());
  auto me = c.Get("/idp/facebook/me?fields=email,name", {{"Authorization", "Bearer " + access}});
  ASSERT_EQ(me->status, 200);
  EXPECT_EQ(field(me->body, "id"), "16180339");
  EXPECT_EQ(field(me->body, "name"), "خالد العتيبي");
  EXPECT_EQ(me->body.find("email"), std::string::npos);  // this one gives none
  s.proveNext(access);
  // As with Google, a good proof without an account gives Reason 6.
  EXPECT_EQ(s.getAs<wire::AuthenticationResponse>(socialQuery("16180339", 1)).Reason, 6);
  s.proveNext(access);
  EXPECT_EQ(s.get(socialQuery("14142135", 1))->status, 401);  // another user's id
}

TEST(IdentityProvider, AnAuthorizationRequestThatIsNotOneIsRefusedWithoutARedirect) {
  TestServer s;
  // Each entry spoils one field of a valid flow. In LookalikeRedirect the part before the @ is
  // user information, so the host is really evil.example although the address starts like a local
  // one.
  const std::pair<const char*, std::function<void(Flow&)>> cases[] = {
      {"ForeignRedirect", [](Flow& f) { f.redirect = "http://evil.example/cb"; }},
      {"LookalikeRedirect", [](Flow& f) { f.redirect = "http://127.0.0.1:80@evil.example/"; }},
      {"PlainChallenge", [](Flow& f) { f.method = "plain"; }},
      {"NoChallenge", [](Flow& f) { f.challenge.clear(); }},
      {"NoState", [](Flow& f) { f.state.clear(); }},
      {"UnknownClient", [](Flow& f) { f.clientId = "someone-else"; }},
      {"UnknownPrompt", [](Flow& f) { f.prompt = "whatever"; }},
  };
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    // A new flow for every case, so exactly one thing is wrong with it.
    Flow f;
    spoil(f);
    EXPECT_EQ(s.get("/idp/google/authorize?" + f.query())->status, 400);
    // The consent form can be posted without ever opening the page, so it has to make the same
    // checks. The post is made directly because consent() would hide the status.
    auto chosen = s.post("/idp/google/consent", f.query() + "&identity=sara");
    EXPECT_EQ(chosen->status, 400);
    // The refusal must not redirect: the address may be the very thing that is wrong.
    EXPECT_FALSE(chosen->has_header("Location"));
  }
}

TEST(IdentityProvider, CancelAndARefusedAccountComeBackAsErrors) {
  TestServer s;
  Flow f;
  // The cancel button arrives as an identity of its own. Unlike a malformed request, it is
  // reported to the program through the redirect.
  const std::string cancelled = consent(s, f, "cancel");
  EXPECT_EQ(valueIn(cancelled, "error"), "access_denied");
  // The state comes back with errors too, so the program can match the answer to its request.
  EXPECT_EQ(valueIn(cancelled, "state"), f.state);
  EXPECT_EQ(valueIn(cancelled, "code"), "");
  // An identity that stands for a failure at the network, reported as server_error with a
  // description.
  const std::string refused = consent(s, f, "google-refused");
  EXPECT_EQ(valueIn(refused, "error"), "server_error");
  EXPECT_NE(valueIn(refused, "error_description"), "");
}

// The chooser is shown for the program's select_account, and nobody is signed
// in without one: this stand-in keeps no browser session to sign in with.
TEST(IdentityProvider, ThePromptIsHonoured) {
  TestServer s;
  Flow chooser;
  chooser.prompt = "select_account";
  auto page = s.get("/idp/google/authorize?" + chooser.query());
  ASSERT_EQ(page->status, 200);
  // The form has to carry the prompt along, because the consent post repeats the authorization
  // query.
  EXPECT_NE(page->body.find("name=\"prompt\" value=\"select_account\""), std::string::npos);
  EXPECT_NE(page->body.find("name=\"identity\" value=\"sara\""), std::string::npos);
  EXPECT_NE(valueIn(consent(s, chooser, "sara"), "code"), "");

  Flow silent;
  silent.prompt = "none";
  // With prompt=none the authorize request itself answers with the redirect and no page is shown.
  auto back = s.get("/idp/google/authorize?" + silent.query());
  ASSERT_EQ(back->status, 302);
  const std::string location = back->get_header_value("Location");
  EXPECT_EQ(location.rfind(kRedirect, 0), 0u);
  // The error comes back to the program's own redirect with its state and without a code.
  EXPECT_EQ(valueIn(location, "error"), "login_required");
  EXPECT_EQ(valueIn(location, "state"), silent.state);
  EXPECT_EQ(valueIn(location, "code"), "");
}

TEST(IdentityProvider, TheCodeIsGivenOnceForItsVerifierClientAndRedirect) {
  TestServer s;
  Flow f;
  // Every attempt starts from a code that is still good and gets one thing wrong. The functions
  // refer to the server and the flow of this test, so they must not outlive it.
  const std::pair<const char*, std::function<httplib::Result(const std::string&)>> spoiled[] = {
      {"WrongVerifier",
       [&](const std::string& code) { return exchange(s, f, code, kVerifier + "x"); }},
      {"OtherRedirect",
       [&](const std::string& code) {
         // Changes a copy, because the retry after each attempt needs the original flow intact.
         Flow g = f;
         g.redirect = "http://127.0.0.1:49153/callback";
         return exchange(s, g, code);
       }},
      {"OtherClient",
       [&](const std::string& code) {
         Flow g = f;
         g.clientId = "someone-else";
         return exchange(s, g, code);
       }},
      {"OtherNetwork",
       [&](const std::string& code) {
         Flow g = f;
         g.network = "facebook";
         return exchange(s, g, code);
       }},
      {"Expired",
       [&](const std::string& code) {
         // One second past the lifetime, converted to the microseconds the clock counts in. The
         // clock stays advanced, which does not matter to the codes issued afterwards.
         s.clock().advance((Provider::kCodeSeconds + 1) * platform::kMicrosPerSecond);
         return exchange(s, f, code);
       }},
  };
  for (const auto& [name, attempt] : spoiled) {
    SCOPED_TRACE(name);
    // A failed attempt uses up its code, so each case needs a new one.
    const std::string code = valueIn(consent(s, f, "sara"), "code");
    auto refused = attempt(code);
    EXPECT_EQ(refused->status, 400);
    // All five mistakes give the same error, so the answer does not tell which part was wrong.
    EXPECT_EQ(field(refused->body, "error"), "invalid_grant");
    // A code tried once is gone, right verifier or not.
    EXPECT_EQ(exchange(s, f, code)->status, 400);
  }
  EXPECT_EQ(exchange(s, f, "")->status, 400);  // no code at all
  // After all the refusals, an ordinary exchange has to work once and then no more.
  const std::string code = valueIn(consent(s, f, "sara"), "code");
  EXPECT_EQ(exchange(s, f, code)->status, 200);
  EXPECT_EQ(exchange(s, f, code)->status, 400);  // reused
}

// An ID token signed with the server's key but saying what the test wants.
std::string signedToken(TestServer& s, const std::string& claims) {
  std::ifstream in(s.dataDir() / "provider-signing.key", std::ios::binary);
  // The second, empty iterator marks the end of the stream, so the whole file is read as raw
  // bytes.
  const std::string key{std::istreambuf_iterator<char>(in), {}};
  // A key of another length would make the signing call below read past its end or use the wrong
  // bytes.
  EXPECT_EQ(key.size(), crypto_sign_SECRETKEYBYTES);
  // Header and claims are encoded separately and joined by a dot. The signature covers exactly
  // this text, so nothing may change in it afterwards.
  const std::string part =
      Provider::base64Url(R"({"alg":"EdDSA","typ":"JWT"})") + "." + Provider::base64Url(claims);
  unsigned char sig[crypto_sign_BYTES];
  // The length output is not needed, because a detached signature always has crypto_sign_BYTES
  // bytes.
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(part.data()),
                       part.size(), reinterpret_cast<const unsigned char*>(key.data()));
  return part + "." + Provider::base64Url(std::string(reinterpret_cast<char*>(sig), sizeof sig));
}

TEST(IdentityProvider, AForgedOrStaleProofSignsNobodyIn) {
  TestServer s;
  // The account is registered first. Otherwise the refusals below could be put down to a missing
  // account and would say nothing about the proof.
  s.proveNext(s.proofFor(2, "g-victim", "victim.g@example.com"));
  wire::RegistrationRequest r;
  r.Email = "victim.g@example.com";
  r.Password = "x";
  r.FullName = "ضحية";
  r.AuthenticationType = 2;
  r.SocialType = 2;
  r.SocialUserId = "g-victim";
  ASSERT_EQ(s.postAs<wire::RegistrationResponse>("/user/RS/{RR}", wire::toJson(r)).Reason, 2);

  // The values are pasted into the JSON without escaping, so they must not contain quotes or
  // backslashes. The issuer is the same in every token made here.
  auto claims = [&](const std::string& aud, const std::string& sub, std::int64_t exp) {
    return "{\"iss\":\"zaviro-devserver\",\"aud\":\"" + aud + "\",\"sub\":\"" + sub +
           "\",\"exp\":" + std::to_string(exp) + "}";
  };
  const std::string client(Provider::kGoogleClientId);
  std::string badSignature = s.proofFor(2, "g-victim");
  // Flips one bit near the end of the token, inside the signature. The very last character is
  // avoided because some of its bits may carry no data.
  badSignature[badSignature.size() - 5] ^= 1;
  // The server's clock: the calendar at its start plus what the test advanced
  // (read here, later than the start: "Expired" is an hour old, so the time
  // the test itself takes cannot make it current).
  const std::int64_t base = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count() +
                            s.clock().now() / platform::kMicrosPerSecond;
  // Each proof fails for one reason. WrongAudience is valid for another 600 seconds, so it cannot
  // be refused as expired, while Expired names the right client and user. AnotherUsers is a proof
  // made for a different user.
  const std::pair<const char*, std::string> forged[] = {
      {"NoProof", ""},
      {"NotAToken", "nonsense"},
      {"BadSignature", badSignature},
      {"AnotherUsers", s.proofFor(2, "g-attacker")},
      {"WrongAudience", signedToken(s, claims("another-app", "g-victim", base + 600))},
      {"Expired", signedToken(s, claims(client, "g-victim", base - 3600))},
      {"FacebookTokenForGoogle", s.proofFor(1, "g-victim")},
  };
  for (const auto& [name, proof] : forged) {
    SCOPED_TRACE(name);
    s.proveNext(proof);
    // The request is the same for every proof, so only the proof can decide the outcome.
    auto answer = s.get(socialQuery("g-victim", 2));
    EXPECT_EQ(answer->status, 401);
    // A missing header reads as an empty string, so this checks that no session was handed out
    // with the refusal.
    EXPECT_EQ(answer->get_header_value("X-Session-Token"), "");
  }
  // The genuine one, and the same one after its lifetime.
  const std::string genuine = s.proofFor(2, "g-victim");
  s.proveNext(genuine);
  // Shows that the request is good in itself, which gives the refusals above their meaning.
  EXPECT_EQ(s.get(socialQuery("g-victim", 2))->status, 200);
  // Moves the server's clock one second past the token's lifetime; the same token is then
  // presented again.
  s.clock().advance((Provider::kTokenSeconds + 1) * platform::kMicrosPerSecond);
  s.proveNext(genuine);
  EXPECT_EQ(s.get(socialQuery("g-victim", 2))->status, 401);
}

TEST(IdentityProvider, TheSigningKeyIsTheOwnersAlone) {
  TestServer s;
  struct stat st {};
  ASSERT_EQ(::stat((s.dataDir() / "provider-signing.key").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits. 0600 lets the owner read and write
  // and gives group and others nothing, as whoever can read this key can sign tokens the way
  // signedToken() does.
  EXPECT_EQ(st.st_mode & 0777, 0600);
}

}  // namespace
}  // namespace zaviro::devserver::test
