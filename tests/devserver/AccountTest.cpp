/*
 * Plays the account side of the dev server: registration, verification, social and e-mail sign-in,
 * password and address changes. Every test builds its own TestServer, sends requests to it
 * directly or through a Player, and mostly judges the Reason number in the answer; 2 is success
 * throughout, while refusals have numbers of their own and some are a plain HTTP 401. Mailed codes
 * are fetched with lastCode by address and purpose. A social identity has to be proved with
 * proveNext before the request that relies on it, and expiry and guess limits are crossed by
 * advancing the server's clock.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include "Player.h"
#include "TestServer.h"

namespace zaviro::devserver::test {
namespace {

constexpr platform::Micros kMinute = 60 * platform::kMicrosPerSecond;

wire::RegistrationRequest socialRegistration(const std::string& email, const std::string& id) {
  wire::RegistrationRequest r;
  r.Email = email;
  r.Password = "Pl@ceh0ld7";  // the app's shipped social-account password
  r.FullName = "N/A";
  r.Gender = -1;
  r.IsVerify = true;
  r.AuthenticationType = 2;
  r.SocialType = 2;
  r.SocialUserId = id;
  return r;
}

// Builds a small JSON object with blanks around it and percent-encodes it whole into the ud
// parameter. The id goes in unescaped, so it must hold no quote or backslash.
std::string socialQuery(const std::string& id, int type) {
  return "/user/?ud=" + TestServer::encode(" { \"SocialUserId\": \"" + id +
                                           "\",\"SocialType\":" + std::to_string(type) + " } ");
}

// The social sign-in and registration as the app sends them after the
// network's own sign-in, which vouches for the identity (Google here).
wire::AuthenticationResponse socialSignIn(TestServer& s, const std::string& id, int type = 2) {
  // The proof is for network 2 whatever type the query claims, and it has to be in place before
  // the request goes out.
  s.proveNext(s.proofFor(2, id));
  return s.getAs<wire::AuthenticationResponse>(socialQuery(id, type));
}
wire::RegistrationResponse registerSocial(TestServer& s, const std::string& email,
                                          const std::string& id) {
  // Here the proof also carries the e-mail, the same one the request body names.
  s.proveNext(s.proofFor(2, id, email));
  return s.postAs<wire::RegistrationResponse>("/user/RS/{RR}",
                                              wire::toJson(socialRegistration(email, id)));
}

// With check false the old password is not asked for, which the server allows only after a sign-in
// by mailed code. The request takes the new password before the old one, the reverse of the
// parameters here; both are strings, so a swap would compile.
wire::ForgotPasswordResponse changePassword(TestServer& s, std::int64_t login, bool check,
                                            const std::string& old, const std::string& fresh) {
  return s.postAs<wire::ForgotPasswordResponse>(
      "/user/CP/{CPR}", wire::toJson(wire::ChangePasswordRequest{check, fresh, old, login}));
}

TEST(Registration, AnEmailTakenAnswersWhoHoldsIt) {
  TestServer s;
  Player p(s);
  ASSERT_EQ(p.registerEmail("Taken@Example.com", "first-pass", "الأول").Reason, 2);
  // Differs from the first address in case only, so 4 shows that case does not make a new address.
  auto again = p.registerEmail("taken@example.com", "other-pass", "الثاني");
  EXPECT_EQ(again.Reason, 4);
  EXPECT_EQ(again.ExistingUserAuthenticationType, 1);
  EXPECT_EQ(again.ExistingUserSocialType, 0);
  EXPECT_EQ(again.UserProfileId, 0);  // nobody learns another account's id
  // The refused registration must not have replaced the password of the account that holds the
  // address.
  EXPECT_EQ(p.signIn("taken@example.com", "other-pass").Reason, 6);

  ASSERT_EQ(registerSocial(s, "g@example.com", "g-1").Reason, 2);
  auto overSocial = p.registerEmail("g@example.com", "pass-1234", "بريد");
  EXPECT_EQ(overSocial.Reason, 4);
  // The answer describes the holder, not the request: 2 and 2 for a social account, where the
  // e-mail account above gave 1 and 0.
  EXPECT_EQ(overSocial.ExistingUserAuthenticationType, 2);
  EXPECT_EQ(overSocial.ExistingUserSocialType, 2);
}

TEST(Registration, AnEmailAccountIsUnverifiedWhateverTheRequestSays) {
  TestServer s;
  wire::RegistrationRequest r;
  r.Email = "claims@example.com";
  r.Password = "pw-claims";
  r.FullName = "مدّعٍ";
  // The claim does not make the registration fail; it is ignored, which shows only at the next
  // sign-in.
  r.IsVerify = true;
  r.AuthenticationType = 1;
  ASSERT_EQ(s.postAs<wire::RegistrationResponse>("/user/RS/{RR}", wire::toJson(r)).Reason, 2);
  Player p(s);
  EXPECT_FALSE(p.signIn("claims@example.com", "pw-claims").UserLoginInfo->IsVerified);
}

TEST(Verification, TheCodeIsSingleUseAndExpires) {
  TestServer s;
  Player p(s);
  ASSERT_EQ(p.registerEmail("late@example.com", "pw-late-1", "متأخر").Reason, 2);
  const std::string code = s.lastCode("late@example.com", "verify-email");
  // 25 * 60 minutes, so 25 hours.
  s.clock().advance(25 * 60 * kMinute);
  EXPECT_EQ(p.verify(code).Reason, 3);  // expired: the verification screen reads 3 as wrong
  // Signing in while unverified mails a fresh code.
  EXPECT_FALSE(p.signIn("late@example.com", "pw-late-1").UserLoginInfo->IsVerified);
  const std::string fresh = s.lastCode("late@example.com", "verify-email");
  // Makes sure lastCode found the newly mailed code and not the expired one again.
  ASSERT_NE(fresh, code);
  EXPECT_EQ(p.verify(fresh).Reason, 2);
  // A used code gets the same answer as an expired one.
  EXPECT_EQ(p.verify(fresh).Reason, 3);
  EXPECT_TRUE(p.signIn("late@example.com", "pw-late-1").UserLoginInfo->IsVerified);
}

TEST(SocialAccount, GetsAPasswordOfItsOwnAndSignsInByItsIdentity) {
  TestServer s;
  // 6 is the answer for an identity nobody has registered yet; the same call succeeds after the
  // registration.
  EXPECT_EQ(socialSignIn(s, "g-42").Reason, 6);
  auto registered = registerSocial(s, "lama@example.com", "g-42");
  ASSERT_EQ(registered.Reason, 2);
  const std::string assigned = registered.PasswordToUseForSocialLogin;
  EXPECT_GE(assigned.size(), 16u);
  // The password sent with the registration is not kept; the server answers with one it made up
  // for this account.
  EXPECT_NE(assigned, "Pl@ceh0ld7");

  auto signedIn = socialSignIn(s, "g-42");
  ASSERT_EQ(signedIn.Reason, 2);
  EXPECT_TRUE(signedIn.UserLoginInfo->IsVerified);
  EXPECT_EQ(signedIn.UserLoginInfo->AuthenticationType, 2);
  EXPECT_EQ(signedIn.UserLoginInfo->SocialType, 2);
  EXPECT_EQ(signedIn.UserLoginInfo->SocialUserId, "g-42");
  EXPECT_EQ(signedIn.UserLoginInfo->Password, "");  // this request carried none
  EXPECT_EQ(signedIn.UserLoginInfo->UserProfileId, registered.UserProfileId);
  // A Google proof does not make a Facebook identity.
  s.proveNext(s.proofFor(2, "g-42"));
  // The query claims network 1 while the proof is for network 2. This is refused with an HTTP
  // status, before any Reason is looked at.
  EXPECT_EQ(s.get(socialQuery("g-42", 1))->status, 401);

  Player p(s);
  // The password shipped in the app is the same for everybody, so it must not open the account by
  // its e-mail; the assigned one does.
  EXPECT_EQ(p.signIn("lama@example.com", "Pl@ceh0ld7").Reason, 6);
  EXPECT_EQ(p.signIn("lama@example.com", assigned).Reason, 2);
  // The address is new, but the identity already belongs to an account, and that alone is enough
  // for 4.
  auto again = registerSocial(s, "other@example.com", "g-42");
  EXPECT_EQ(again.Reason, 4);
}

TEST(SocialAccount, BecomesAnEmailAccountOnlyOnceTheMailboxConfirms) {
  TestServer s;
  // The "fb-" in the id is only text: the helpers prove and register it under network 2 like the
  // others.
  ASSERT_EQ(registerSocial(s, "sara@example.com", "fb-7").Reason, 2);
  wire::RegistrationRequest conversion;
  conversion.Email = "sara@example.com";
  conversion.Password = "my-own-pass";
  conversion.FullName = "سارة";
  conversion.Gender = 1;
  conversion.AuthenticationType = 1;
  // Asks to turn the existing account into an e-mail account. An ordinary registration under a
  // held address is answered 4.
  conversion.UpdateSocailAccountPrifileInfo = true;
  auto converted = s.postAs<wire::RegistrationResponse>("/user/RS/{RR}", wire::toJson(conversion));
  ASSERT_EQ(converted.Reason, 2);
  // No proof came with this request, so success only means that a code was mailed, and no account
  // id is given away.
  EXPECT_EQ(converted.UserProfileId, 0);

  // Until confirmed the social sign-in is untouched, and the new password
  // leads to the verification screen.
  EXPECT_EQ(socialSignIn(s, "fb-7").Reason, 2);
  Player p(s);
  auto pending = p.signIn("sara@example.com", "my-own-pass");
  ASSERT_EQ(pending.Reason, 2);
  EXPECT_FALSE(pending.UserLoginInfo->IsVerified);
  // The pending sign-in already shows the new type and name, while the social one still works
  // beside it.
  EXPECT_EQ(pending.UserLoginInfo->AuthenticationType, 1);
  EXPECT_EQ(pending.UserLoginInfo->FullName, "سارة");

  // Mailed under a purpose of its own, but redeemed by the same call as a registration code.
  EXPECT_EQ(p.verify(s.lastCode("sara@example.com", "convert-account")).Reason, 2);
  auto done = p.signIn("sara@example.com", "my-own-pass");
  ASSERT_EQ(done.Reason, 2);
  EXPECT_TRUE(done.UserLoginInfo->IsVerified);
  EXPECT_EQ(done.UserLoginInfo->AuthenticationType, 1);
  EXPECT_EQ(done.UserLoginInfo->SocialUserId, "");
  // The identity was dropped with the conversion and is now as unknown as one never registered.
  EXPECT_EQ(socialSignIn(s, "fb-7").Reason, 6);
}

TEST(SocialAccount, AConversionOfAnEmailAccountIsRefused) {
  TestServer s;
  Player p(s);
  ASSERT_EQ(p.registerEmail("plain@example.com", "pw-plain", "عادي").Reason, 2);
  wire::RegistrationRequest conversion;
  conversion.Email = "plain@example.com";
  conversion.Password = "takeover";
  conversion.FullName = "دخيل";
  conversion.AuthenticationType = 1;
  conversion.UpdateSocailAccountPrifileInfo = true;
  auto answer = s.postAs<wire::RegistrationResponse>("/user/RS/{RR}", wire::toJson(conversion));
  EXPECT_EQ(answer.Reason, 4);
  // Also shows that no conversion is left pending, since a pending one would let its new password
  // sign in.
  EXPECT_EQ(p.signIn("plain@example.com", "takeover").Reason, 6);
}

TEST(ForgottenPassword, CodeSignInThenANewPassword) {
  TestServer s;
  Player p = Player::ready(s, "huda@example.com", "old-password");
  auto asked = s.getAs<wire::ForgotPasswordResponse>("/user/UFP/" +
                                                     TestServer::encode("huda@example.com") + "/");
  ASSERT_EQ(asked.Reason, 2);
  EXPECT_FALSE(asked.UserLoginInfo);  // nothing about the account to whoever asks
  const std::string code = s.lastCode("huda@example.com", "reset-password");
  ASSERT_FALSE(code.empty());

  // The code itself signs the user in; that sign-in is what permits the change without the old
  // password further down.
  auto inByCode = s.getAs<wire::AuthenticationResponse>("/user/VACFP/" + TestServer::encode(code));
  ASSERT_EQ(inByCode.Reason, 2);
  EXPECT_EQ(inByCode.UserLoginInfo->Id, p.loginId());
  EXPECT_EQ(inByCode.UserLoginInfo->Password, "");
  // The first use spent the code, so a second one gets 11.
  EXPECT_EQ(s.getAs<wire::AuthenticationResponse>("/user/VACFP/" + TestServer::encode(code)).Reason,
            11);

  auto changed = changePassword(s, p.loginId(), false, "new-password", "new-password");
  ASSERT_EQ(changed.Reason, 2);
  EXPECT_EQ(changed.UserLoginInfo->Password, "new-password");
  EXPECT_EQ(p.signIn("huda@example.com", "old-password").Reason, 6);
  EXPECT_EQ(p.signIn("huda@example.com", "new-password").Reason, 2);
  // The code sign-in allowed one change, not two.
  EXPECT_EQ(changePassword(s, p.loginId(), false, "third", "third").Reason, 3);
}

TEST(ForgottenPassword, RefusesUnknownAndSocialAccounts) {
  TestServer s;
  EXPECT_EQ(s.getAs<wire::ForgotPasswordResponse>("/user/UFP/nobody%40example.com/").Reason, 6);
  EXPECT_EQ(s.getAs<wire::ForgotPasswordResponse>("/user/UFP/not-an-email/").Reason, 6);
  ASSERT_EQ(registerSocial(s, "fb@example.com", "fb-1").Reason, 2);
  // 20 sets a social account apart from an unknown or malformed address, which both get 6.
  EXPECT_EQ(s.getAs<wire::ForgotPasswordResponse>("/user/UFP/fb%40example.com/").Reason, 20);
  // Covers all three requests, and the social registration as well, which mails nothing.
  EXPECT_TRUE(s.mails().empty());
}

TEST(ForgottenPassword, TheCodeExpires) {
  TestServer s;
  Player::ready(s, "slow@example.com");
  s.get("/user/UFP/slow%40example.com/");
  const std::string code = s.lastCode("slow@example.com", "reset-password");
  // No other clock step lies between the mail and the try, so the code is 31 minutes old; it then
  // gets 11, like a used one.
  s.clock().advance(31 * kMinute);
  EXPECT_EQ(s.getAs<wire::AuthenticationResponse>("/user/VACFP/" + code).Reason, 11);
}

TEST(ForgottenPassword, WrongGuessesAreLimited) {
  TestServer s;
  Player::ready(s, "target@example.com");
  s.get("/user/UFP/target%40example.com/");
  // The guesses below end in i % 8 + 2, so in the digits 2 to 9: i = 0 and i = 8 both give
  // ZZZZ-ZZZ2.
  const std::string code = s.lastCode("target@example.com", "reset-password");
  // The address's own share, then the narrow lane all guessing addresses
  // share.
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(
        s.getAs<wire::AuthenticationResponse>("/user/VACFP/ZZZZ-ZZZ" + std::to_string(i % 8 + 2))
            .Reason,
        11);
  // The lane is full: even the right code is refused unchecked ...
  EXPECT_EQ(s.getAs<wire::AuthenticationResponse>("/user/VACFP/" + code).Reason, 11);
  // ... until the lane's short window has passed; the address's own share
  // is still used up, the lane checks the code.
  s.clock().advance(kMinute);
  // Being refused while the lane was full did not spend the code, and the one minute passed is
  // well within its life.
  EXPECT_EQ(s.getAs<wire::AuthenticationResponse>("/user/VACFP/" + code).Reason, 2);
}

TEST(PasswordChange, WithoutTheOldPasswordNeedsACodeSignIn) {
  TestServer s;
  Player victim = Player::ready(s, "victim@example.com", "victim-pass");
  // This player signed in with a password and not with a code, so leaving out the old password is
  // refused, and the next line shows that nothing changed.
  EXPECT_EQ(changePassword(s, victim.loginId(), false, "owned", "owned").Reason, 3);
  EXPECT_EQ(victim.signIn("victim@example.com", "victim-pass").Reason, 2);
  // Another login is not the signed-in user's to change.
  EXPECT_EQ(s.post("/user/CP/{CPR}", wire::toJson(wire::ChangePasswordRequest{
                                         true, "y", "x", victim.loginId() + 1000}))
                ->status,
            401);
}

TEST(PasswordChange, ChecksTheOldPasswordAndLimitsGuesses) {
  TestServer s;
  Player p = Player::ready(s, "mona@example.com", "first-pass");
  EXPECT_EQ(changePassword(s, p.loginId(), true, "wrong", "second-pass").Reason, 8);
  auto changed = changePassword(s, p.loginId(), true, "first-pass", "second-pass");
  ASSERT_EQ(changed.Reason, 2);
  EXPECT_EQ(changed.UserLoginInfo->Password, "second-pass");
  EXPECT_EQ(p.signIn("mona@example.com", "second-pass").Reason, 2);
  // The clock stands still, so these wrong tries add up within one window.
  for (int i = 0; i < 10; ++i) changePassword(s, p.loginId(), true, "guess", "x");
  // The old password is right this time. The limit answers 8 like a wrong password, so a caller
  // cannot tell the two apart.
  EXPECT_EQ(changePassword(s, p.loginId(), true, "second-pass", "third-pass").Reason, 8);
}

TEST(SignIn, WrongPasswordsAreLimitedPerEmail) {
  TestServer s;
  Player p = Player::ready(s, "rana@example.com", "right-pass");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p.signIn("rana@example.com", "wrong").Reason, 6);
  // The right password, refused because the ten tries used up the address's share. The capitals
  // show that another spelling does not open a fresh count.
  EXPECT_EQ(p.signIn("RANA@example.com", "right-pass").Reason, 6);
  s.clock().advance(15 * kMinute);
  EXPECT_EQ(p.signIn("rana@example.com", "right-pass").Reason, 2);
}

TEST(SignIn, ValuesArriveAsTypedThroughPercentEncoding) {
  TestServer s;
  const std::string email = "a+b@example.com";
  // Each sign here could be lost on the way: & and # end a value, + may turn into a blank, %
  // starts an escape, and the outer blanks could be trimmed.
  const std::string password = " p&a#s=s+word% ";
  Player p = Player::ready(s, email, password);
  auto in = p.signIn(email, password);
  ASSERT_EQ(in.Reason, 2);
  EXPECT_EQ(in.UserLoginInfo->Email, email);
  EXPECT_EQ(in.UserLoginInfo->Password, password);
  // Without the outer blanks it is another password, so trimming on either side would show here.
  EXPECT_EQ(p.signIn(email, "p&a#s=s+word%").Reason, 6);
}

TEST(EmailChange, MovesTheCallersOwnWaitingRegistration) {
  TestServer s;
  Player p(s);
  ASSERT_EQ(p.registerEmail("typo@exmaple.com", "pw-typo-1", "ريم الخالد").Reason, 2);
  // Registering already gives a token, before the address is verified; it is what entitles its
  // holder to move that registration.
  const std::string registrant = p.token;
  ASSERT_FALSE(registrant.empty());
  const std::string oldCode = s.lastCode("typo@exmaple.com", "verify-email");
  wire::RegistrationRequest change;
  change.Email = "reem@example.com";
  change.FullName = "ريم الخالد";
  // Sends whatever change holds at the time of the call, as it is captured by reference, and
  // returns the HTTP status with the Reason. No answer at all gives (0, -1), which no check
  // expects.
  auto moveAs = [&](const std::optional<std::string>& bearer) {
    auto answer = s.post("/user/RS/{USEL}", wire::toJson(change), bearer);
    return answer ? std::make_pair(answer->status,
                                   wire::fromJson<wire::RegistrationResponse>(answer->body)
                                       .value_or(wire::RegistrationResponse{})
                                       .Reason)
                  : std::make_pair(0, -1);
  };
  // Nobody else moves it, whatever name they give.
  EXPECT_EQ(moveAs(std::string()).first, 401);
  Player other(s);
  // Registered under the same full name, to show that the token decides whose address moves and
  // the name does not.
  ASSERT_EQ(other.registerEmail("other@example.com", "pw-other-1", "ريم الخالد").Reason, 2);
  EXPECT_EQ(moveAs(other.token), std::make_pair(200, 2));  // moves the other's own address
  EXPECT_EQ(s.lastCode("typo@exmaple.com", "verify-email"), oldCode);

  // A new target is needed because the other player has just moved to the first one; asking for
  // that again would meet an address already held.
  change.Email = "reem2@example.com";
  ASSERT_EQ(moveAs(registrant), std::make_pair(200, 2));
  // The move voids the code mailed to the old address; only the one sent to the new address
  // verifies.
  EXPECT_EQ(p.verify(oldCode).Reason, 3);
  EXPECT_EQ(p.verify(s.lastCode("reem2@example.com", "verify-email")).Reason, 2);
  EXPECT_EQ(p.signIn("typo@exmaple.com", "pw-typo-1").Reason, 6);
  EXPECT_TRUE(p.signIn("reem2@example.com", "pw-typo-1").UserLoginInfo->IsVerified);

  // A verified account's address stays where it is, and an address another
  // account holds is not given away.
  change.Email = "elsewhere@example.com";
  EXPECT_EQ(moveAs(p.token), std::make_pair(200, 3));
  change.Email = "demo@zaviro.test";
  Player third(s);
  // Left unverified, so the 4 below comes from the address being held and not from the rule for
  // verified accounts.
  ASSERT_EQ(third.registerEmail("third@example.com", "pw-third-1", "ثالث").Reason, 2);
  EXPECT_EQ(moveAs(third.token), std::make_pair(200, 4));
}

TEST(ModuleChoice, TakesOnlyKnownModulesAndLogins) {
  TestServer s;
  Player p(s);
  ASSERT_EQ(p.signIn("demo@zaviro.test", "zaviro-demo").Reason, 2);
  EXPECT_EQ(p.chooseModule(7).Reason, 9);
  // The module is a known one; the login id, 99 above the caller's own, is what gets the 401.
  EXPECT_EQ(s.post("/user/UEP/{UEPR}", wire::toJson(wire::UpdateModuleRequest{p.loginId() + 99, 2}),
                   p.token)
                ->status,
            401);
  EXPECT_EQ(p.chooseModule(2).Reason, 2);
}

TEST(DemoAccount, IsVerifiedWithoutAModuleUnderTheSettings) {
  // The options go into the constructor, so they have to be complete before the server is built.
  ServerOptions o = TestServer::defaults();
  o.demoEmail = "guest@school.test";
  o.demoPassword = "guest-pass";
  TestServer s(o);
  Player p(s);
  // The usual demo account must not exist beside the configured one.
  EXPECT_EQ(p.signIn("demo@zaviro.test", "zaviro-demo").Reason, 6);
  auto in = p.signIn("guest@school.test", "guest-pass");
  ASSERT_EQ(in.Reason, 2);
  EXPECT_TRUE(in.UserLoginInfo->IsVerified);
  EXPECT_EQ(in.UserLoginInfo->CatExamModuleId, 0);
}

TEST(Secrets, NoPasswordOrCodeIsStoredOrLoggedInTheClear) {
  TestServer s;
  const std::string password = "Unmistakable-Passw0rd";
  // The steps from here to the last sign-in take the password and the code through registration,
  // reset mail and both kinds of sign-in, so a leak in any of them would be on disk or in the log
  // by the time of the checks.
  Player p = Player::ready(s, "secret@example.com", password);
  s.get("/user/UFP/secret%40example.com/");
  const std::string code = s.lastCode("secret@example.com", "reset-password");
  s.get("/user/VACFP/" + code);
  p.signIn("secret@example.com", password);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((s.dataDir() / "devserver.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT PasswordHash FROM UserLogin WHERE Email = 'secret@example.com'",
                     -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).rfind("$argon2id$", 0),
      0u);
  // Finalizing ends the life of the column text, which was copied into a string above, and
  // sqlite3_close refuses while a statement is still open.
  sqlite3_finalize(st);
  // Moves pages from the write-ahead log into the main file. Both files are searched afterwards,
  // since data may sit in either.
  sqlite3_wal_checkpoint(db, nullptr);
  sqlite3_close(db);
  for (const char* file : {"devserver.sqlite", "devserver.sqlite-wal"}) {
    std::ifstream in(s.dataDir() / file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(password), std::string::npos) << file;
    EXPECT_EQ(bytes.find(code), std::string::npos) << file;
  }
  for (const auto& line : s.logLines()) {
    EXPECT_EQ(line.find(password), std::string::npos) << line;
    // The lines that report a mail may show its code; the password check above makes no such
    // exception.
    if (line.find("mail to") == std::string::npos) {
      EXPECT_EQ(line.find(code), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace zaviro::devserver::test
