/*
 * Runs a real dev server over HTTP and checks that requests for a user's data get through only
 * with that user's session token. A table of endpoints builds each path and body from the ids of
 * one prepared user, and two tests walk that table under different bearers, one judging the
 * answers and one the SQL behind them. The remaining tests follow the token itself: which answers
 * hand one out, what happens when it cannot be stored, and when it stops working. The table's
 * order matters, because its last entry ends the exam that earlier entries rely on.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string>

#include "Player.h"
#include "StatementLog.h"
#include "TestServer.h"

namespace zaviro::devserver::test {
namespace {

// In microseconds, the unit the server's clock adds to its base time, so multiples of it can go
// straight to clock().advance().
constexpr platform::Micros kDay = 86400 * platform::kMicrosPerSecond;

std::string n(std::int64_t v) {
  return std::to_string(v);
}

// A user with a running exam: every kind of id a request can name.
struct Victim {
  // The steps build on each other: the player must be signed in to open a level, and the exam can
  // start only with the scope id that the opening returned.
  explicit Victim(TestServer& s) : player(Player::ready(s, "victim@example.com")) {
    opened = player.openLevel(1011);
    started = player.start(opened.ExamScopeMainId, 1);
  }
  Player player;
  wire::UnlockLevelResponse opened, started;
  std::int64_t attempt() const { return started.ExamAttemptId; }
  std::int64_t scope() const { return opened.ExamScopeMainId; }
  // Takes the first question of the started exam, so it needs a start that succeeded and returned
  // at least one question.
  std::int64_t item() const { return (*started.ExamQuestions)[0].nAssessmentItemId; }
};

// Path and body are functions because the ids they carry exist only once a Victim has been set up
// at run time. A GET entry leaves body null.
struct Endpoint {
  const char* name;
  const char* method;
  std::function<std::string(const Victim&)> path;
  std::function<std::string(const Victim&)> body;
};

// The JSON travels inside a query value, so it is percent-encoded: its opening brace, for
// instance, goes out as %7B. The fixed device name means repeated calls count as the same device.
std::string sync(std::int64_t profile) {
  return "/user/?sud=" +
         TestServer::encode("{ \"UserProfileId\": " + n(profile) + ",\"DeviceId\":\"probe\" }");
}

// Every request of a user's own data, naming the victim's.
const Endpoint kEndpoints[] = {
    {"Sync", "GET", [](const Victim& v) { return sync(v.player.profileId()); }, nullptr},
    {"PasswordChange", "POST", [](const Victim&) { return "/user/CP/{CPR}"; },
     [](const Victim& v) {
       // This request names the login id, not the profile id, so the server has to match a
       // different id of the session here.
       return wire::toJson(
           wire::ChangePasswordRequest{false, "taken", "taken", v.player.loginId()});
     }},
    {"ModuleChoice", "POST", [](const Victim&) { return "/user/UEP/{UEPR}"; },
     [](const Victim& v) {
       // Asks for module 1 while the prepared player is on module 2, so a change that slipped
       // through would show at the next sign-in.
       return wire::toJson(wire::UpdateModuleRequest{v.player.loginId(), 1});
     }},
    {"LevelOpening", "POST", [](const Victim&) { return "/Game/UL/{ULR}"; },
     [](const Victim& v) {
       // Level 1012 is a different level from the 1011 that Victim has already opened.
       return wire::toJson(wire::UnLockLevelRequest{v.player.profileId(), 1012, 2});
     }},
    {"StageOpening", "POST", [](const Victim&) { return "/Game/GCE/{CER}"; },
     [](const Victim& v) {
       return wire::toJson(wire::UnLockLevelRequest{v.player.profileId(), 1, 2});
     }},
    {"ExamStart", "GET", [](const Victim& v) { return "/Game/SE/" + n(v.scope()) + "/2/1"; },
     nullptr},
    {"Question", "POST", [](const Victim&) { return "/Game/GEAI/{EAIR}"; },
     [](const Victim& v) {
       return wire::toJson(
           wire::ExamAssessmentItemRequest{v.attempt(), v.item(), 0, 0, 0, 0, 0, 2});
     }},
    {"TimeUpdate", "POST", [](const Victim&) { return "/Game/UEAT/{UEATR}"; },
     [](const Victim& v) {
       // -100 stands where the Question entry puts a real item id, so the attempt id alone ties
       // this request to its user.
       return wire::toJson(wire::ExamAssessmentItemRequest{v.attempt(), -100, 0, 0, 0, 9, 0, 2});
     }},
    {"Result", "POST", [](const Victim&) { return "/Game/GER/{ERR}"; },
     [](const Victim& v) { return "{ \"ExamAttemptId\": \"" + n(v.attempt()) + "\" }"; }},
    {"Summary", "POST", [](const Victim&) { return "/Game/GQS/{QSR}"; },
     [](const Victim& v) { return "{ \"ExamAttemptId\": \"" + n(v.attempt()) + "\" }"; }},
    {"AnsweredQuestion", "POST", [](const Victim&) { return "/Game/GQSD/{QSDR}"; },
     [](const Victim& v) {
       // Both ids are sent as quoted strings here, unlike the unquoted numbers of the attempt
       // history request below.
       return "{ \"ExamAttemptId\": \"" + n(v.attempt()) + "\",\"nAssessmentItemId\": \"" +
              n(v.item()) + "\" }";
     }},
    {"AttemptHistory", "POST", [](const Victim&) { return "/Game/GAA/{GAAR}"; },
     [](const Victim& v) {
       return "{ \"RelationGameLevelandStageId\": 1011 ,\"CatExamModuleId\":2,\"UserProfileId\":" +
              n(v.player.profileId()) + " }";
     }},
    {"Recommendations", "POST", [](const Victim&) { return "/Game/GRS/{RR}"; },
     [](const Victim& v) { return "{ \"ExamAttemptId\": \"" + n(v.attempt()) + "\" }"; }},
    {"QuestionOfTheDay", "GET",
     [](const Victim& v) { return "/Game/GQOTD/" + n(v.player.profileId()); }, nullptr},
    {"QuestionOfTheDayAnswer", "POST", [](const Victim&) { return "/Game/SQOTD/{SQOTDR}"; },
     [](const Victim& v) {
       return wire::toJson(
           wire::QuestionOfTheDayAttemptRequest{0, v.player.profileId(), 1, 1, 1, 2, ""});
     }},
    // Last: it ends the victim's attempt when it is let through.
    {"Finish", "POST", [](const Victim&) { return "/Game/FE/{FER}"; },
     [](const Victim& v) {
       return wire::toJson(wire::FinishExamRequest{v.attempt(), 2, v.player.profileId()});
     }},
};

// The method decides whether body is called at all, since calling a null std::function would
// throw. The bearer is passed on even when empty: TestServer then sends no Authorization header,
// whereas leaving it out would fall back to the token it keeps from earlier answers.
httplib::Result send(TestServer& s, const Endpoint& e, const Victim& v, const std::string& bearer) {
  return std::string(e.method) == "GET" ? s.get(e.path(v), bearer)
                                        : s.post(e.path(v), e.body(v), bearer);
}

// The refused requests run first, then the checks that nothing changed, and the user's own
// requests last. Those may really change the password, module and attempt, so running them earlier
// would spoil the checks.
TEST(SignedRequests, EveryUserScopedEndpointRefusesAnybodyButItsUser) {
  TestServer s;
  Victim victim(s);
  Player attacker = Player::ready(s, "attacker@example.com");
  // These two guards keep the cases below meaningful: an empty token would leave nothing to
  // prefix, and equal tokens would turn the other player's bearer into a valid one.
  ASSERT_FALSE(victim.player.token.empty());
  ASSERT_NE(victim.player.token, attacker.token);
  // The prefixed case catches a comparison that accepts the right token at the end of a longer
  // string; the made-up one is well formed text that belongs to no session.
  const struct {
    const char* name;
    std::string bearer;
  } strangers[] = {
      {"NoToken", ""},
      {"MadeUpToken", std::string(64, 'a')},
      {"TokenWithSomethingBefore", "x" + victim.player.token},
      {"AnotherUsersToken", attacker.token},
  };
  for (const auto& e : kEndpoints) {
    for (const auto& stranger : strangers) {
      SCOPED_TRACE(std::string(e.name) + " by " + stranger.name);
      auto answer = send(s, e, victim, stranger.bearer);
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->status, 401);
      EXPECT_EQ(answer->get_header_value("WWW-Authenticate"), "Bearer");
      // Comparing the whole body, not just the status, shows that the refusal is identical for
      // each endpoint and each stranger.
      EXPECT_EQ(answer->body, R"({"Status":0,"Reason":0})");  // nothing of the victim's
    }
  }
  // Nothing of the victim's changed: the module, the password, the attempt.
  auto again = victim.player.signIn("victim@example.com", "Pa55word!");
  // Signing in with the original password proves that the refused password changes did not take
  // effect.
  ASSERT_EQ(again.Reason, 2);
  EXPECT_EQ(again.UserLoginInfo->CatExamModuleId, 2);
  EXPECT_EQ(victim.player.result(victim.attempt()).Reason, 13);  // still running

  // Mixed: the attacker's own profile with the victim's attempt.
  EXPECT_EQ(s.post("/Game/FE/{FER}",
                   wire::toJson(wire::FinishExamRequest{victim.attempt(), 2, attacker.profileId()}),
                   attacker.token)
                ->status,
            401);

  // The victim's own token passes every one of them to the service.
  for (const auto& e : kEndpoints) {
    // One token serves the whole walk, so it has to survive the password request near the top.
    // Finish comes last so that the entries before it still find a running attempt.
    SCOPED_TRACE(std::string(e.name) + " by its user");
    auto answer = send(s, e, victim, victim.player.token);
    ASSERT_TRUE(answer);
    // Status 200 shows only that the request was let through; the service's own verdict is in the
    // body's Reason, which is not judged here.
    EXPECT_EQ(answer->status, 200) << answer->body;
  }
}

// Walks the table as the user and then as another user, reading the SQL that each request caused.
TEST(SignedRequests, EachReadsItsSessionOnceAndOutsideATransaction) {
  TestServer s;
  Victim victim(s);
  Player attacker = Player::ready(s, "attacker@example.com");
  // Declared after the server so that it is destroyed first and unhooks its watcher while the
  // database still exists.
  StatementLog log(s.server().database());
  const struct {
    const char* name;
    const std::string& bearer;
    int status;
  } callers[] = {{"its user", victim.player.token, 200}, {"another user", attacker.token, 401}};
  for (const auto& caller : callers) {
    for (const auto& e : kEndpoints) {
      SCOPED_TRACE(std::string(e.name) + " by " + caller.name);
      // Throws away what earlier requests logged, so that the next take holds this request's
      // statements alone.
      log.take();
      auto answer = send(s, e, victim, caller.bearer);
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->status, caller.status);
      const auto run = log.take();
      // Also protects run.front() below, which needs at least one statement.
      ASSERT_FALSE(run.empty());
      // The lookup comes first, with no BEGIN before it, and only once
      // however many ids the request names. A question that records
      // something has it checked by the write instead, with no lookup of
      // its own (the other user's comes after the finish: nothing to
      // record, so it is looked up).
      const std::string_view lookup =
          "SELECT UserLoginId, UserProfileId, ConversionOnly FROM Session";
      // The name is wrapped in a string_view because comparing two char pointers would compare
      // addresses, not text.
      if (std::string_view(e.name) == "Question" && caller.status == 200) {
        EXPECT_EQ(StatementLog::count(run, lookup), 0);
        // Finds the first statement that mentions the session table, which must be the attempt's
        // UPDATE itself: ownership is then checked and the change written in one statement.
        const auto checking = std::find_if(run.begin(), run.end(), [](const std::string& t) {
          return t.find("FROM Session") != std::string::npos;
        });
        ASSERT_NE(checking, run.end());
        EXPECT_NE(checking->find("UPDATE ExamAttempt"), std::string::npos) << *checking;
      } else {
        // rfind with position 0 can match only at the very start, so a result of 0 means the first
        // statement begins with the lookup.
        EXPECT_EQ(run.front().rfind(lookup, 0), 0u) << run.front();
        EXPECT_EQ(StatementLog::count(run, lookup), 1);
      }
    }
  }
}

TEST(SignedRequests, ASyncOfAnotherProfileHandsOutNothing) {
  TestServer s;
  Victim victim(s);
  Player attacker = Player::ready(s, "attacker@example.com");
  auto answer = s.get(sync(victim.player.profileId()), attacker.token);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 401);
  // Looks for the ids themselves in the raw text, so a leak would be noticed in whatever field it
  // appeared.
  EXPECT_EQ(answer->body.find(n(victim.attempt())), std::string::npos);
  EXPECT_EQ(answer->body.find(n(victim.scope())), std::string::npos);
  EXPECT_EQ(attacker.sync("probe").Reason, 2);  // the attacker's own works
}

TEST(SignedRequests, EverySignInAnswerHandsOutATokenAndNoFailureDoes) {
  TestServer s;
  Player p(s);
  // Reflects only the latest answer, because each get or post replaces the value. It has to be
  // asked right after the request it is about.
  auto issued = [&] { return !s.lastIssuedToken().empty(); };

  ASSERT_EQ(p.registerEmail("new@example.com", "pw-new-12", "جديد").Reason, 2);
  EXPECT_TRUE(issued()) << "registration";
  p.registerEmail("new@example.com", "pw-new-12", "جديد");  // taken
  EXPECT_FALSE(issued()) << "registration of a taken address";
  // The session from the registration is not what counts here: a failed answer carries no token,
  // even though the server handed one out earlier.
  EXPECT_EQ(p.verify("WRONG-CODE").Reason, 3);
  EXPECT_FALSE(issued()) << "wrong code";
  ASSERT_EQ(p.verify(s.lastCode("new@example.com", "verify-email")).Reason, 2);
  EXPECT_TRUE(issued()) << "verification";
  EXPECT_EQ(p.signIn("new@example.com", "wrong-pass").Reason, 6);
  EXPECT_FALSE(issued()) << "wrong password";
  ASSERT_EQ(p.signIn("new@example.com", "pw-new-12").Reason, 2);
  EXPECT_TRUE(issued()) << "sign-in";
  s.get("/user/UFP/new%40example.com/");
  EXPECT_FALSE(issued()) << "forgotten password";
  s.get("/user/VACFP/" + s.lastCode("new@example.com", "reset-password"));
  EXPECT_TRUE(issued()) << "code sign-in";

  // Each token is the account's own and works at once.
  const std::string token = s.lastIssuedToken();
  EXPECT_EQ(s.getAs<wire::SyncDataResponse>(sync(p.profileId()), token).Status, 1);
}

// A sign-in whose session cannot be stored (the file refuses the row, as a
// full disk would) says so: before, it answered success with an empty token,
// and the client took itself for signed in while every request was refused.
TEST(SignedRequests, ASignInWhoseSessionCannotBeStoredFailsAndHandsOutNothing) {
  TestServer s;
  // A non-empty database option means the server does not use the SQLite file that this test opens
  // and alters.
  if (!s.server().options().database.empty()) GTEST_SKIP() << "a refusal written for SQLite";
  const std::string email = "stuck@example.com";
  Player p = Player::ready(s, email, "Pa55word!");
  // A second connection to the server's own file; the trigger it creates belongs to the schema and
  // so applies to the server's inserts too.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((s.dataDir() / "devserver.sqlite").c_str(), &db), SQLITE_OK);
  // SQLite allocates the error text, so it is released with sqlite3_free, which accepts null when
  // there was no error.
  auto run = [&](const char* sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_free(error);
  };
  // Only inserts into Session are refused. Reading accounts and checking passwords still work,
  // which leaves storing the session as the step that fails. The player had to be made ready
  // before this.
  run("CREATE TRIGGER NoRoom BEFORE INSERT ON Session BEGIN SELECT RAISE(ABORT, 'no room'); END");

  // Reason 5 sets this apart from a wrong password, which answers 6.
  EXPECT_EQ(p.signIn(email, "Pa55word!").Reason, 5) << "password sign-in";
  EXPECT_TRUE(s.lastIssuedToken().empty()) << "password sign-in";
  s.get("/user/UFP/stuck%40example.com/");
  auto byCode = s.getAs<wire::AuthenticationResponse>(
      "/user/VACFP/" + TestServer::encode(s.lastCode(email, "reset-password")));
  EXPECT_EQ(byCode.Reason, 5) << "code sign-in";
  EXPECT_TRUE(s.lastIssuedToken().empty()) << "code sign-in";
  // A proof goes out with one request only, so the registration and the sign-in after it each need
  // their own.
  s.proveNext(s.proofFor(2, "g-stuck", "g-stuck@example.com", "G"));
  wire::RegistrationRequest social;
  social.Email = "g-stuck@example.com";
  social.FullName = "G";
  social.IsVerify = true;
  social.AuthenticationType = 2;
  social.SocialType = 2;
  social.SocialUserId = "g-stuck";
  // The answer is left unchecked; the social sign-in that follows is what the test judges.
  s.post("/user/RS/{RR}", wire::toJson(social));
  s.proveNext(s.proofFor(2, "g-stuck"));
  auto bySocial = s.getAs<wire::AuthenticationResponse>(
      "/user/?ud=" + TestServer::encode(R"({"SocialUserId":"g-stuck","SocialType":2})"));
  EXPECT_EQ(bySocial.Reason, 5) << "social sign-in";
  EXPECT_TRUE(s.lastIssuedToken().empty()) << "social sign-in";

  // Room again: the same account signs in, and its token works.
  run("DROP TRIGGER NoRoom");
  sqlite3_close(db);
  ASSERT_EQ(p.signIn(email, "Pa55word!").Reason, 2);
  ASSERT_FALSE(s.lastIssuedToken().empty());
  EXPECT_EQ(s.getAs<wire::SyncDataResponse>(sync(p.profileId()), s.lastIssuedToken()).Status, 1);
}

TEST(SignedRequests, ATokenEndsWithItsLifetimeAndWithTheServersSessions) {
  TestServer s;
  Player p = Player::ready(s, "lasting@example.com");
  // Only the HTTP status is used: a repeated sync from one device may carry another Reason, but it
  // is still a 200.
  auto status = [&](const std::string& token) { return s.get(sync(p.profileId()), token)->status; };
  const std::string first = p.token;
  EXPECT_EQ(status(first), 200);
  s.clock().advance(29 * kDay);
  EXPECT_EQ(status(first), 200);
  // Day 31 in total. With 200 on day 29 and 401 now, the lifetime ends between the two, and the
  // use on day 29 did not extend it.
  s.clock().advance(2 * kDay);
  EXPECT_EQ(status(first), 401);

  p.signIn("lasting@example.com", "Pa55word!");
  EXPECT_EQ(status(p.token), 200);
  // Ends a token that is still well within its lifetime; the sign-in after it shows that the
  // account itself is untouched.
  s.server().forgetSessions();
  EXPECT_EQ(status(p.token), 401);
  p.signIn("lasting@example.com", "Pa55word!");
  EXPECT_EQ(status(p.token), 200);
}

}  // namespace
}  // namespace zaviro::devserver::test
