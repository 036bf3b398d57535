// What a hostile client does against the server, over loopback, and what it
// must not achieve: take over an account, forge a score, keep others out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "AccountService.h"
#include "PasswordHasher.h"
#include "Player.h"
#include "RawSocket.h"
#include "TestServer.h"
#include "content/ContentBank.h"

namespace zaviro::devserver::test {
namespace {

// The server's test clock is advanced in microseconds, so 600 * kSecond moves it ten minutes
// without any real waiting.
constexpr platform::Micros kSecond = platform::kMicrosPerSecond;

// Builds the request a social sign-up sends. The e-mail and id in it are only claims: the test
// must queue a matching proof with proveNext just before posting, as the server compares the two.
wire::RegistrationRequest socialRegistration(const std::string& email, const std::string& id) {
  wire::RegistrationRequest r;
  r.Email = email;
  r.Password = "Pl@ceh0ld7";
  r.FullName = "ضحية";
  r.Gender = -1;
  r.IsVerify = true;
  r.AuthenticationType = 2;
  r.SocialType = 2;
  r.SocialUserId = id;
  return r;
}

// Asks to turn the social account behind this e-mail into one with a password. It carries no
// social id, so nothing in it proves who is asking; UpdateSocailAccountPrifileInfo is what sets it
// apart from the plain registration that the flood test sends.
wire::RegistrationRequest conversionOf(const std::string& email, const std::string& password) {
  wire::RegistrationRequest r;
  r.Email = email;
  r.Password = password;
  r.FullName = "دخيل";
  r.Gender = 1;
  r.AuthenticationType = 1;
  r.UpdateSocailAccountPrifileInfo = true;
  return r;
}

// The tests use this read as a probe of a session: 200 means the token still opens this profile,
// 401 that it does not. The JSON is encoded because its quotes and braces may not stand bare in a
// URL.
std::string syncQuery(std::int64_t profile) {
  return "/user/?sud=" + TestServer::encode("{\"UserProfileId\":" + std::to_string(profile) +
                                            ",\"DeviceId\":\"d-1\"}");
}

// Runs the takeover from start to end: the owner registers with a proof, a stranger asks for the
// conversion without one, and then each thing the stranger's session might do is tried.
// Throughout, Reason 2 is acceptance, and other values are refusals.
TEST(HostileClient, ANamedSocialAccountIsNotTakenOverWithoutItsMailbox) {
  TestServer s;
  s.proveNext(s.proofFor(2, "g-victim", "victim@example.com"));
  auto victim = s.postAs<wire::RegistrationResponse>(
      "/user/RS/{RR}", wire::toJson(socialRegistration("victim@example.com", "g-victim")));
  ASSERT_EQ(victim.Reason, 2);

  // A stranger, unsigned and without the network's proof, asks for the
  // conversion with a password of their own, then signs in with it.
  Player stranger(s);
  s.forgetToken();
  // Acceptance here only means that the request was taken. The checks below show what it is worth:
  // the new password opens an unverified session, and the social account goes on working as
  // before.
  ASSERT_EQ(
      s.postAs<wire::RegistrationResponse>(
           "/user/RS/{RR}", wire::toJson(conversionOf("victim@example.com", "stranger-pass")), "")
          .Reason,
      2);
  auto in = stranger.signIn("victim@example.com", "stranger-pass");
  ASSERT_EQ(in.Reason, 2);  // the app goes on to the verification screen
  // The lines below read through this optional, so a missing value has to end the test here.
  ASSERT_TRUE(in.UserLoginInfo);
  EXPECT_FALSE(in.UserLoginInfo->IsVerified);
  EXPECT_EQ(in.UserLoginInfo->CatExamModuleId, 0);
  ASSERT_FALSE(stranger.token.empty());

  // Its session reads and changes nothing of the victim's.
  EXPECT_EQ(s.get(syncQuery(victim.UserProfileId), stranger.token)->status, 401);
  // The module change names the login id the stranger was just given, while the unlock below names
  // the victim's profile. Both must end in 401, so neither a session's own id nor a foreign one
  // gets past the missing verification.
  wire::UpdateModuleRequest module;
  module.UserLoginInfoId = in.UserLoginInfo->Id;
  module.CatExamModuleId = 1;
  EXPECT_EQ(s.post("/user/UEP/{UEPR}", wire::toJson(module), stranger.token)->status, 401);
  wire::UnLockLevelRequest open;
  open.UserProfileId = victim.UserProfileId;
  open.RelationGameLevelandStageId = 1021;
  open.CatExamModuleId = 2;
  EXPECT_EQ(s.post("/Game/UL/{ULR}", wire::toJson(open), stranger.token)->status, 401);

  // The owner typing the mailed code (without the stranger's session) does
  // not switch on the stranger's password.
  const std::string code = s.lastCode("victim@example.com", "convert-account");
  ASSERT_FALSE(code.empty());
  Player owner(s);
  // The empty token is the point of this call. A conversion code counts only together with a
  // session opened by the new password; AConversionEndsTheSocialAccountsSessions shows the
  // accepted order, sign-in first and then the code.
  EXPECT_EQ(s.getAs<wire::VerificationResponse>("/user/UV/" + TestServer::encode(code), "").Reason,
            3);
  // Signing in again reads the state afresh, which shows that the refused code left the pending
  // password unverified.
  EXPECT_EQ(owner.signIn("victim@example.com", "stranger-pass").UserLoginInfo->IsVerified, false);
  // A new proof is queued for this sign-in. Its acceptance shows that the owner still gets in
  // through the network after the failed conversion.
  s.proveNext(s.proofFor(2, "g-victim", "victim@example.com"));
  EXPECT_EQ(
      s.getAs<wire::AuthenticationResponse>(
           "/user/?ud=" + TestServer::encode("{\"SocialUserId\":\"g-victim\",\"SocialType\":2}"))
          .Reason,
      2);
}

// The order matters: social session, conversion request, sign-in with the new password, and only
// then the code. It is the verified code that replaces the old sessions, and the profile stays the
// same, as the new token reads it under the old id.
TEST(HostileClient, AConversionEndsTheSocialAccountsSessions) {
  TestServer s;
  s.proveNext(s.proofFor(2, "g-7", "nora@example.com"));
  ASSERT_EQ(s.postAs<wire::RegistrationResponse>(
                 "/user/RS/{RR}", wire::toJson(socialRegistration("nora@example.com", "g-7")))
                .Reason,
            2);
  s.proveNext(s.proofFor(2, "g-7", "nora@example.com"));
  auto social = s.getAs<wire::AuthenticationResponse>(
      "/user/?ud=" + TestServer::encode("{\"SocialUserId\":\"g-7\",\"SocialType\":2}"));
  ASSERT_EQ(social.Reason, 2);
  // Has to be read right after the social sign-in, because later sign-ins issue tokens of their
  // own.
  const std::string before = s.lastIssuedToken();
  const std::int64_t profile = social.UserLoginInfo->UserProfileId;
  // Shows that the token worked before the conversion. Without this, the 401 at the end could come
  // from a token that was never good.
  ASSERT_EQ(s.get(syncQuery(profile), before)->status, 200);

  ASSERT_EQ(s.postAs<wire::RegistrationResponse>(
                 "/user/RS/{RR}", wire::toJson(conversionOf("nora@example.com", "own-pass")), "")
                .Reason,
            2);
  Player p(s);
  ASSERT_EQ(p.signIn("nora@example.com", "own-pass").Reason, 2);
  ASSERT_EQ(p.verify(s.lastCode("nora@example.com", "convert-account")).Reason, 2);
  EXPECT_EQ(s.get(syncQuery(profile), before)->status, 401);
  EXPECT_EQ(s.get(syncQuery(profile), p.token)->status, 200);
}

// Covers both ways to a new password, a change that gives the old one and a reset by mailed code.
// In each, the session that set the password survives and the others end.
TEST(HostileClient, SessionsFromBeforeAPasswordChangeOrResetEnd) {
  TestServer s;
  Player p = Player::ready(s, "owner@example.com", "first-pass");
  // A second device (or a thief) signed in with the old password.
  Player other(s);
  ASSERT_EQ(other.signIn("owner@example.com", "first-pass").Reason, 2);
  ASSERT_EQ(s.get(syncQuery(p.profileId()), other.token)->status, 200);

  auto changed = s.postAs<wire::ForgotPasswordResponse>(
      "/user/CP/{CPR}",
      wire::toJson(wire::ChangePasswordRequest{true, "second-pass", "first-pass", p.loginId()}),
      p.token);
  ASSERT_EQ(changed.Reason, 2);
  EXPECT_EQ(s.get(syncQuery(p.profileId()), other.token)->status, 401);
  EXPECT_EQ(s.get(syncQuery(p.profileId()), p.token)->status, 200);  // the changer's own stays

  // A reset: forgotten password, code sign-in, new password.
  ASSERT_EQ(other.signIn("owner@example.com", "second-pass").Reason, 2);
  // The change ended this device's first session, so it signed in again to give the reset a live
  // one to end. The token is copied to keep it for the check after the reset.
  const std::string old = other.token;
  ASSERT_EQ(s.getAs<wire::ForgotPasswordResponse>("/user/UFP/" +
                                                  TestServer::encode("owner@example.com") + "/")
                .Reason,
            2);
  auto in = s.getAs<wire::AuthenticationResponse>(
      "/user/VACFP/" + TestServer::encode(s.lastCode("owner@example.com", "reset-password")), "");
  ASSERT_EQ(in.Reason, 2);
  // The code sign-in opens this session, and it is the one that sets the third password. That is
  // why it is the only one of the three still accepted below.
  const std::string reset = s.lastIssuedToken();
  ASSERT_EQ(
      s.postAs<wire::ForgotPasswordResponse>(
           "/user/CP/{CPR}",
           wire::toJson(wire::ChangePasswordRequest{false, "third-pass", "", p.loginId()}), reset)
          .Reason,
      2);
  EXPECT_EQ(s.get(syncQuery(p.profileId()), old)->status, 401);
  // This token outlived the change because it made the change. The reset was made by another
  // session, so now it ends too.
  EXPECT_EQ(s.get(syncQuery(p.profileId()), p.token)->status, 401);
  EXPECT_EQ(s.get(syncQuery(p.profileId()), reset)->status, 200);
}

// Pins down when a finished attempt stops taking answers: not at the finish itself, but once its
// solutions have been served. The order finish, late answer, detail, more answers is therefore
// essential.
TEST(HostileClient, LateAnswersCannotRewriteAReviewedAttempt) {
  TestServer s;
  Player p = Player::ready(s, "late@example.com");
  auto opened = p.openLevel(1021);
  auto started = p.start(opened.ExamScopeMainId, 1);
  ASSERT_EQ(started.Reason, 2);
  const std::int64_t attempt = started.ExamAttemptId;
  const auto& questions = *started.ExamQuestions;
  // The exam page fetches its first question, then the time runs out.
  ASSERT_EQ(p.fetch(attempt, questions[0].nAssessmentItemId).Reason, 2);
  ASSERT_EQ(p.finish(attempt).Reason, 2);
  // The answers sent below are taken from the server's own bank, so each one would raise the score
  // if it were counted.
  const ContentBank& bank = s.server().bank();

  // Within the late window, the app's last answers still count ...
  ASSERT_EQ(p.fetch(attempt, -100, questions[0].nAssessmentItemId,
                    bank.correctOption(questions[0].nAssessmentItemId))
                .Reason,
            2);
  // ... until anything of the finished attempt has been served: then the
  // right options are known and the answers are closed.
  auto detail = p.detail(attempt, questions[1].nAssessmentItemId);
  ASSERT_EQ(detail.Reason, 2);
  // Finds the right option in the served detail just as a client could. The check for nonzero
  // below proves that the detail gives the solution away, which is the reason to close the
  // answers.
  std::int64_t right = 0;
  for (const auto& option : *detail.nAssessmentItemOption)
    if (option.IsAnswer) right = option.Id;
  ASSERT_NE(right, 0);
  for (std::size_t i = 1; i < questions.size(); ++i)
    p.fetch(attempt, -100, questions[i].nAssessmentItemId,
            bank.correctOption(questions[i].nAssessmentItemId));
  auto result = p.result(attempt);
  ASSERT_EQ(result.Reason, 2);
  // One point, from question 0, answered before the detail was served. The loop does not check the
  // replies to its answers; had any of them counted, the result would be above 1.
  EXPECT_EQ(result.CorrectQuestions, 1);
}

TEST(HostileClient, AStrangersWrongCodesNeverRefuseSomebodyElsesRightCode) {
  TestServer s;
  // The service is called directly so that each call can name its address. Over loopback all
  // clients would share 127.0.0.1.
  auto& accounts = s.server().accounts();
  Player p(s);
  ASSERT_EQ(p.registerEmail("new@example.com", "new-pass", "طالب").Reason, 2);
  const std::string code = s.lastCode("new@example.com", "verify-email");
  // Many addresses guess at once, far past every address's own share.
  for (int a = 0; a < 110; ++a)
    for (int i = 0; i < 10; ++i)
      accounts.verify("ZZZZ-ZZ" + std::to_string(10 + i), "10.0.1." + std::to_string(a));
  // A neighbour on the owner's own address guesses past that address's share.
  for (int i = 0; i < 11; ++i) accounts.verify("YYYY-YY" + std::to_string(10 + i), "192.0.2.10");
  EXPECT_EQ(accounts.verify(code, "192.0.2.10").Reason, 2);

  // The reset code likewise, from a fresh address.
  ASSERT_EQ(accounts.forgotPassword("new@example.com", "192.0.2.20").Reason, 2);
  EXPECT_EQ(
      accounts.codeSignIn(s.lastCode("new@example.com", "reset-password"), "192.0.2.11").Reason, 2);
}

TEST(HostileClient, TheOwnersDeviceKeyGetsPastAStrangerOnTheSameAddress) {
  TestServer s;
  httplib::Client owner("127.0.0.1", s.server().port());
  const std::string key(64, 'k');
  const std::string path = "/user/?u=" + TestServer::encode("demo@zaviro.test") + "&p=";
  auto first = owner.Get(path + "zaviro-demo", {{"X-Device-Key", key}});
  ASSERT_TRUE(first);
  ASSERT_NE(first->body.find("\"Reason\":2"), std::string::npos) << first->body;
  EXPECT_TRUE(first->get_header_value("Set-Cookie").empty());  // the app keeps no cookies

  httplib::Client stranger("127.0.0.1", s.server().port());
  for (int i = 0; i < 40; ++i) stranger.Get(path + "guess-" + std::to_string(i));
  // The password is right, yet the answer is a refusal: after 40 wrong guesses, the stranger's
  // attempts are held whatever they contain.
  EXPECT_NE(stranger.Get(path + "zaviro-demo")->body.find("\"Reason\":6"), std::string::npos);
  // Another key does not help the stranger; the owner's does.
  EXPECT_NE(stranger.Get(path + "zaviro-demo", {{"X-Device-Key", std::string(64, 'x')}})
                ->body.find("\"Reason\":6"),
            std::string::npos);
  // Repeats the sign-in as often as the stranger guessed, so a key that helped only once or a few
  // times would fail here.
  for (int i = 0; i < 40; ++i) {
    auto again = owner.Get(path + "zaviro-demo", {{"X-Device-Key", key}});
    ASSERT_TRUE(again);
    EXPECT_NE(again->body.find("\"Reason\":2"), std::string::npos) << i;
  }
}

// Each round registers the victim's address with a new Player and then moves that account to
// another address, freeing the first for the next round. The limit must belong to the mailbox,
// since accounts and routes keep changing.
TEST(HostileClient, MailsToOneMailboxAreLimitedWhateverTheRoute) {
  ServerOptions o = TestServer::defaults();
  // Raised well above the 30 rounds, so that the limit on registrations does not stop the loop
  // before the limit on mails is reached.
  o.registrationsPerAddress = 1000;
  TestServer s(o);
  // Register the victim's address, move it away, again and again.
  for (int i = 0; i < 30; ++i) {
    Player p(s);
    p.registerEmail("victim@example.com", "pass-" + std::to_string(i), "مرسل" + std::to_string(i));
    wire::RegistrationRequest move;
    move.Email = "away" + std::to_string(i) + "@example.com";
    move.FullName = "مرسل" + std::to_string(i);
    // The reply is ignored because rounds may be refused once a limit holds. Only the number of
    // mails is judged.
    s.post("/user/RS/{USEL}", wire::toJson(move), p.token);
  }
  int toVictim = 0;
  for (const auto& mail : s.mails()) {
    std::ifstream in(mail);
    // The braces make this a variable; with parentheses the same line could be read as a function
    // declaration. The default-made second iterator marks the end of the stream.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (text.find("To: victim@example.com") != std::string::npos) ++toVictim;
  }
  // Guards the upper bound: with no mails found, or a changed To header, that check would pass
  // without testing anything.
  EXPECT_GT(toVictim, 0);
  EXPECT_LE(toVictim, 8);
}

// All twenty e-mails differ, so refusals cannot come from duplicates. The first ten are accepted,
// and an hour later on the test clock the same address may register again.
TEST(HostileClient, RegistrationsAreLimitedPerAddressAndHashedOnlyWhenNew) {
  TestServer s;
  int registered = 0;
  for (int i = 0; i < 20; ++i) {
    Player p(s);
    if (p.registerEmail("r" + std::to_string(i) + "@example.com", "pw", "طالب").Reason == 2)
      ++registered;
  }
  EXPECT_EQ(registered, 10);
  s.clock().advance(3600 * kSecond);
  Player later(s);
  EXPECT_EQ(later.registerEmail("r99@example.com", "pw", "طالب").Reason, 2);
}

TEST(HostileClient, ASocialRegistrationTakesOnlyTheNetworksEmail) {
  TestServer s;
  struct Case {
    const char* name;
    std::string claim, sent;
    int reason;
  };
  // An empty claim is a proof that carries no e-mail, and an empty sent value makes the loop build
  // the placeholder from the id. The first case differs only in letter case and must be accepted.
  const Case cases[] = {
      {"the claimed e-mail", "sara@example.com", "Sara@Example.com", 2},
      {"another e-mail than the claim", "sara2@example.com", "victim@example.com", 6},
      {"no claim, a real-looking e-mail", "", "victim2@example.com", 6},
      {"no claim, the placeholder", "", "", 2},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "g-" + std::to_string(++n);
    const std::string sent = c.sent.empty() ? "f_" + id + "@facebook.zaviro.test" : c.sent;
    s.proveNext(s.proofFor(2, id, c.claim));
    auto answer = s.postAs<wire::RegistrationResponse>("/user/RS/{RR}",
                                                       wire::toJson(socialRegistration(sent, id)));
    EXPECT_EQ(answer.Reason, c.reason);
  }
}

TEST(HostileClient, LookalikeAndInvisibleCharactersAreRefused) {
  TestServer s;
  struct Case {
    const char* name;
    std::string email, fullName;
    int reason;
  };
  // E-mails are refused with 6 and names with 3. A hex escape takes in every hex digit that
  // follows it, so new text that starts with a digit or a letter from a to f right after an escape
  // needs a split literal.
  const Case cases[] = {
      {"fullwidth letters", "\xEF\xBD\x84\xEF\xBD\x85mo@zaviro.test", "طالب", 6},
      {"zero-width space in the e-mail", "de\xE2\x80\x8Bmo@zaviro.test", "طالب", 6},
      {"direction override in the name", "x1@example.com",
       "\xE2\x80\xAE"
       "بالط",
       3},
      {"zero-width space in the name", "x2@example.com", "طا\xE2\x80\x8Bلب", 3},
      {"a plain Arabic name", "x3@example.com", "سارة أحمد", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Player p(s);
    EXPECT_EQ(p.registerEmail(c.email, "pw-1", c.fullName).Reason, c.reason);
  }
}

// Sets a valid section first, then sends bad ones and resumes the attempt to see which was kept.
// The replies to the fetches are not checked, because the stored section is what matters.
TEST(HostileClient, TheSectionOfAnAttemptMustBeOneOfItsOwn) {
  TestServer s;
  Player p = Player::ready(s, "section@example.com");
  auto opened = p.openLevel(1021);
  auto started = p.start(opened.ExamScopeMainId, 1);
  const auto& q = *started.ExamQuestions;
  p.fetch(started.ExamAttemptId, q[1].nAssessmentItemId, q[0].nAssessmentItemId, 0,
          q[1].CourseExpertyId);
  // One value below zero and the largest a 32-bit integer holds, to cover both ends of the range.
  for (std::int32_t bad : {-7, 2147483647}) {
    SCOPED_TRACE(bad);
    p.fetch(started.ExamAttemptId, q[2].nAssessmentItemId, q[1].nAssessmentItemId, 0, bad);
    // Starting the same scope again resumes the open attempt, and the answer shows its stored
    // section. It must still be the one from q[1].
    auto resumed = p.start(opened.ExamScopeMainId, 1);
    ASSERT_TRUE(resumed.ExamAttempt);
    EXPECT_EQ(resumed.ExamAttempt->AttemptedSection, q[1].CourseExpertyId);
  }
}

// Walks the codes 00000 to 00199, none of which is right, and then tries the right one. What is
// shown is that guessing closes the door for the address for a time, not just that wrong codes
// fail.
TEST(HostileClient, TheVideoAccessCodeCannotBeWalked) {
  TestServer s;
  httplib::Client c("127.0.0.1", s.server().port());
  const std::string video = "/ContentAuthorization/UpLoadFile/objective-701.vtt?accesscode=";
  int checked = 0;
  for (int code = 0; code < 200; ++code) {
    // Room for the five digits and the ending zero; snprintf would cut longer text rather than
    // overrun.
    char text[8];
    std::snprintf(text, sizeof text, "%05d", code);
    auto answer = c.Get(video + text);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 403);
    ++checked;
  }
  // Past the share and the shared lane even the right code is refused from
  // the walking address ...
  EXPECT_EQ(c.Get(video + "80716")->status, 403);
  // ... and once the window has passed it is served again.
  s.clock().advance(600 * kSecond);
  // The same client and code as in the refusal above, with only the clock moved, so that refusal
  // came from the limit.
  EXPECT_EQ(c.Get(video + "80716")->status, 200);
  EXPECT_EQ(checked, 200);
}

TEST(HostileClient, RedirectAddressesOutsideTheProgramsListenerAreRefused) {
  TestServer s;
  // 43 characters is the length of an S256 challenge, a 32-byte hash in unpadded base64url. With
  // it well formed, the refusals below can only be due to the redirect address.
  const std::string challenge(43, 'c');
  // Ports above 65535 and 0, an encoded line break that would add a header once decoded, and paths
  // of other pages. The host is right in each, so checking the host alone would not be enough.
  for (const char* uri :
       {"http://127.0.0.1:99999/callback", "http://127.0.0.1:0/callback",
        "http://127.0.0.1:5000/callback%0D%0ASet-Cookie:%20x=1", "http://127.0.0.1:5000/outbox",
        "http://127.0.0.1:5000/user/?u=a", "http://127.0.0.1:5000/idp/google/token"}) {
    SCOPED_TRACE(uri);
    auto answer = s.get(
        "/idp/google/authorize?response_type=code&client_id=zaviro-desktop.apps."
        "zaviro.test&state=s&code_challenge_method=S256&code_challenge=" +
        challenge + "&redirect_uri=" + uri);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
  }
  // The same request with a plain callback address succeeds, which shows that the other parameters
  // were not the cause of the refusals.
  auto fine = s.get(
      "/idp/google/authorize?response_type=code&client_id=zaviro-desktop.apps.zaviro.test&state="
      "s&code_challenge_method=S256&code_challenge=" +
      challenge + "&redirect_uri=http://127.0.0.1:5000/callback");
  EXPECT_EQ(fine->status, 200);
}

TEST(HostileClient, TheVideosFolderIsTheOwnersAlone) {
  ServerOptions o = TestServer::defaults();
  // The process id keeps test runs side by side from sharing a folder. Any leftover is removed
  // next, because the server has to create the folder itself for its mode to be tested.
  const auto folder =
      std::filesystem::temp_directory_path() / ("zaviro-videos-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  o.videoDir = folder;
  // With a umask of 0 the system takes no permissions away, so the 0700 below must come from the
  // server's own choice. The umask belongs to the whole process, hence it is put back right after
  // the server is up.
  const mode_t old = ::umask(0);
  {
    TestServer s(o);
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  ::umask(old);
  std::filesystem::remove_all(folder);
}

// A client that asks for much and reads nothing: a tiny receive buffer, many
// pipelined video requests.
int slowReader(int port, int requests) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The size is set before connecting, because the receive window is settled from the handshake
  // on. A small window makes the server's writes stall early.
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  std::string all;
  for (int i = 0; i < requests; ++i)
    all +=
        "GET /ContentAuthorization/UpLoadFile/objective-701.mp4?accesscode=80716 HTTP/1.1\r\n"
        "Host: a\r\n\r\n";
  // The requests come to under 5 KB for 50, so the send does not wait on the server. MSG_NOSIGNAL
  // turns a closed connection into an error instead of a signal that would end the test process.
  [[maybe_unused]] auto sent = ::send(fd, all.data(), all.size(), MSG_NOSIGNAL);
  return fd;
}

// Fills the server with more stalled downloads than it has threads, then sends one plain request.
// The answer alone proves little, as it might come after the stalled clients were dropped, so the
// test also checks that they are still connected.
TEST(HostileClient, SlowReadersHoldNoRequestThread) {
  ServerOptions o = TestServer::defaults();
  o.threads = 4;
  TestServer s(o);
  httplib::Client c("127.0.0.1", s.server().port());
  c.set_read_timeout(120, 0);
  auto video = c.Get("/ContentAuthorization/UpLoadFile/objective-701.mp4?accesscode=80716");
  ASSERT_TRUE(video);
  ASSERT_EQ(video->status, 200);  // made now, so that the slow readers only wait on themselves

  std::vector<int> slow;
  for (int i = 0; i < 8; ++i) {
    slow.push_back(slowReader(s.server().port(), 50));
    ASSERT_GE(slow.back(), 0);
  }
  // Twice as many slow readers as threads: a thread that waited on one
  // would leave this request unanswered until a slow reader was dropped.
  httplib::Client normal("127.0.0.1", s.server().port());
  // Long on purpose: a request that was held up should still get its answer, so that the check on
  // dropped readers can name the cause.
  normal.set_read_timeout(120, 0);
  auto answer = normal.Get("/");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  int dropped = 0;
  for (int fd : slow) {
    // Looks without waiting, as the timeout is 0. Only a closed or failed connection counts;
    // unread video data does not, since POLLIN is not asked for.
    pollfd p{fd, POLLRDHUP, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) ++dropped;
  }
  EXPECT_EQ(dropped, 0) << "the normal request waited until slow readers were dropped";
  for (int fd : slow) ::close(fd);
}

// Sends 48 registrations together and expects each to end in either 200 or 503. Nothing may hang
// or be cut off.
TEST(HostileClient, ARegistrationFloodIsAnswered503InsteadOfHoldingThreads) {
  ServerOptions o = TestServer::defaults();
  // With the reduced cost, hashes could finish before the other requests arrive, and none would
  // have to be turned away.
  o.reducedPasswordCost = false;  // the hash's real cost
  o.registrationsPerAddress = 1000;
  TestServer s(o);
  const int port = s.server().port();
  // Every connection is open before any request goes, and the requests go
  // together from one thread: they meet the hashes all at once, however
  // slowly threads start on this machine.
  std::vector<RawSocket> flood;
  for (int i = 0; i < 48; ++i) {
    flood.emplace_back(port);
    ASSERT_TRUE(flood.back().connected());
  }
  for (std::size_t i = 0; i < flood.size(); ++i) {
    wire::RegistrationRequest r;
    r.Email = "flood" + std::to_string(i) + "@example.com";
    r.Password = "pw-" + std::to_string(i);
    r.FullName = "طالب";
    r.AuthenticationType = 1;
    // The length header needs bytes, not characters, and size() of the finished string gives that
    // even with Arabic text in it.
    const std::string body = wire::toJson(r);
    ASSERT_TRUE(
        flood[i].send("POST /user/RS/%7BRR%7D HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Content-Type: application/json\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body));
  }
  // Reading starts only after the last request is sent. Early answers wait in their sockets, so
  // reading them one by one does not slow the flood.
  std::vector<int> statuses;
  for (auto& socket : flood) statuses.push_back(statusOf(socket.readAnswer()));
  int busy = 0, done = 0;
  for (int status : statuses) {
    if (status == 503) ++busy;
    if (status == 200) ++done;
  }
  std::printf("48 registrations at once: %d answered, %d told to come back\n", done, busy);
  // The lower bound is the number of hashes that may run at once: at least that many must succeed.
  // The sum of 48 below rules out any other status.
  EXPECT_GE(done, PasswordHasher::kSlots);
  EXPECT_GT(busy, 0);
  EXPECT_EQ(done + busy, 48);
}

// 100 silent sockets exceed both the total of 64 and the 16 for one address, and the requests come
// from that same address. A server that merely refused new connections at its limits would answer
// none of them.
TEST(HostileClient, IdleSocketsGiveWayToRequests) {
  ServerOptions o = TestServer::defaults();
  o.maxConnections = 64;
  o.maxConnectionsPerAddress = 16;
  TestServer s(o);
  // Any local process opens sockets and sends nothing.
  std::vector<RawSocket> idle;
  for (int i = 0; i < 100; ++i) idle.emplace_back(s.server().port());
  // The vector keeps the silent sockets until the test ends, so each of the 48 requests has to win
  // its place against them.
  int answered = 0;
  for (int i = 0; i < 48; ++i) {
    RawSocket normal(s.server().port());
    normal.send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    if (statusOf(normal.readAnswer()) == 200) ++answered;
  }
  EXPECT_EQ(answered, 48);
}

}  // namespace
}  // namespace zaviro::devserver::test
