#include <gtest/gtest.h>

#include <thread>

#include "AccountService.h"
#include "GuessLimiter.h"
#include "Player.h"
#include "TestServer.h"

namespace zaviro::devserver::test {
namespace {

constexpr platform::Micros kSecond = platform::kMicrosPerSecond;
const std::string kDemo = "demo@zaviro.test";
const std::string kDemoPassword = "zaviro-demo";

std::string signInPath(const std::string& email, const std::string& password) {
  return "/user/?u=" + TestServer::encode(email) + "&p=" + TestServer::encode(password);
}

int reasonOf(const httplib::Result& answer) {
  if (!answer) return -1;
  auto parsed = wire::fromJson<wire::AuthenticationResponse>(answer->body);
  return parsed ? parsed->Reason : -1;
}

TEST(GuessLimiter, TheDelayDoublesAfterTheFreeFailures) {
  using Outcome = GuessLimiter::Outcome;
  GuessLimiter limiter({3, 3600, 1, 8});
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(limiter.begin("k", 0));
    limiter.finish("k", 0, Outcome::Failed);
  }
  // After each failure past the free ones: refused until its delay, then one check.
  struct Step {
    std::int64_t refusedAt, allowedAt;
  };
  const Step steps[] = {{0, 1}, {2, 3}, {6, 7}, {14, 15}, {22, 23}, {30, 31}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.allowedAt);
    EXPECT_FALSE(limiter.begin("k", step.refusedAt));
    ASSERT_TRUE(limiter.begin("k", step.allowedAt));
    EXPECT_FALSE(limiter.begin("k", step.allowedAt));  // one at a time past the free ones
    limiter.finish("k", step.allowedAt, Outcome::Failed);
  }
  EXPECT_TRUE(limiter.begin("other", 31));
  limiter.finish("other", 31, Outcome::NotChecked);
  // A success forgets the failures.
  ASSERT_TRUE(limiter.begin("k", 39));
  limiter.finish("k", 39, Outcome::Succeeded);
  EXPECT_TRUE(limiter.begin("k", 39));
}

TEST(GuessLimiter, ChecksUnderWayCountUntilTheyEnd) {
  using Outcome = GuessLimiter::Outcome;
  GuessLimiter limiter({2, 3600, 1, 60});
  ASSERT_TRUE(limiter.begin("k", 0));
  ASSERT_TRUE(limiter.begin("k", 0));
  EXPECT_FALSE(limiter.begin("k", 0));
  limiter.finish("k", 0, Outcome::NotChecked);
  EXPECT_TRUE(limiter.begin("k", 0));

  GuessLimiter cap(3, 600);  // no delay: a cap over the window
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(cap.begin("k", 0));
    cap.finish("k", 0, Outcome::Failed);
  }
  EXPECT_FALSE(cap.begin("k", 599));
  EXPECT_TRUE(cap.begin("k", 600));
}

TEST(PasswordGuesses, AConcurrentBurstRunsNoMoreChecksThanTheLimit) {
  // All 200 connections at once from one address: above the per-address
  // connection cap some would be turned away by the HTTP layer before any
  // guess is counted, the more so on a slower store.
  ServerOptions options = TestServer::defaults();
  options.maxConnectionsPerAddress = 256;
  TestServer s(options);
  const long before = s.server().passwordChecks();
  std::vector<int> reasons(200, 0);
  std::vector<std::thread> guessers;
  for (std::size_t i = 0; i < reasons.size(); ++i)
    guessers.emplace_back([&s, &reasons, i] {
      httplib::Client client("127.0.0.1", s.server().port());
      client.set_read_timeout(60, 0);
      reasons[i] = reasonOf(client.Get(signInPath(kDemo, "wrong-" + std::to_string(i))));
    });
  for (auto& t : guessers) t.join();
  for (int reason : reasons) EXPECT_EQ(reason, 6);
  const long checks = s.server().passwordChecks() - before;
  std::printf("200 concurrent wrong guesses ran %ld password checks\n", checks);
  EXPECT_GT(checks, 0);
  EXPECT_LE(checks, 10);

  // The right password after the burst is refused without a check while
  // the delay holds, and accepted once it has passed.
  Player p(s);
  EXPECT_EQ(p.signIn(kDemo, kDemoPassword).Reason, 6);
  EXPECT_EQ(s.server().passwordChecks() - before, checks);
  s.clock().advance(2 * kSecond);
  EXPECT_EQ(p.signIn(kDemo, kDemoPassword).Reason, 2);
}

TEST(PasswordGuesses, ADeviceThatSignedInBeforeGetsInPastAStranger) {
  TestServer s;
  httplib::Client owner("127.0.0.1", s.server().port());
  auto first = owner.Get(signInPath(kDemo, kDemoPassword));
  ASSERT_EQ(reasonOf(first), 2);
  std::string mark = first->get_header_value("Set-Cookie");
  ASSERT_EQ(mark.rfind("zaviro-device=", 0), 0u) << mark;
  EXPECT_NE(mark.find("HttpOnly"), std::string::npos);
  mark = mark.substr(0, mark.find(';'));

  // A stranger from the same address guesses far past the limit.
  Player stranger(s);
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(stranger.signIn(kDemo, "guess-" + std::to_string(i)).Reason, 6);
  EXPECT_EQ(stranger.signIn(kDemo, kDemoPassword).Reason, 6);
  EXPECT_EQ(reasonOf(owner.Get(signInPath(kDemo, kDemoPassword),
                               {{"Cookie", "zaviro-device=0123456789abcdef"}})),
            6);

  // The owner's device, with its mark, signs in; a wrong password from it
  // is still wrong.
  EXPECT_EQ(reasonOf(owner.Get(signInPath(kDemo, kDemoPassword), {{"Cookie", "a=b; " + mark}})), 2);
  EXPECT_EQ(reasonOf(owner.Get(signInPath(kDemo, "not-it"), {{"Cookie", mark}})), 6);
  EXPECT_EQ(reasonOf(owner.Get(signInPath(kDemo, kDemoPassword), {{"Cookie", mark}})), 2);
}

TEST(PasswordGuesses, StrangersElsewhereCannotLockTheOwnerOut) {
  TestServer s;
  Player::ready(s, "owner@example.com", "owner-pass");
  auto& accounts = s.server().accounts();
  const AccountService::Caller home{"192.0.2.10", ""};
  ASSERT_EQ(accounts.signIn("owner@example.com", "owner-pass", home).Reason, 2);
  for (int i = 0; i < 40; ++i)
    accounts.signIn("owner@example.com", "guess-" + std::to_string(i),
                    {i % 2 == 0 ? "198.51.100.7" : "198.51.100.8", ""});
  // The stranger's right guess is held: from a new address by the
  // account's delay, from a guessing one by that address's.
  EXPECT_EQ(accounts.signIn("owner@example.com", "owner-pass", {"198.51.100.9", ""}).Reason, 6);
  EXPECT_EQ(accounts.signIn("owner@example.com", "owner-pass", {"198.51.100.7", ""}).Reason, 6);
  // The owner, from the address that signed in before, gets in.
  EXPECT_EQ(accounts.signIn("owner@example.com", "owner-pass", home).Reason, 2);
  EXPECT_EQ(accounts.signIn("owner@example.com", "guess", home).Reason, 6);
}

TEST(CodeGuesses, WrongCodesFromOneAddressDoNotBlockOthers) {
  TestServer s;
  Player p(s);
  ASSERT_EQ(p.registerEmail("new@example.com", "new-pass", "طالب").Reason, 2);
  const std::string code = s.lastCode("new@example.com", "verify-email");
  ASSERT_FALSE(code.empty());
  auto& accounts = s.server().accounts();
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(accounts.verify("ZZZZ-ZZZ" + std::to_string(i % 8 + 2), "198.51.100.7").Reason, 3);
  EXPECT_EQ(accounts.verify(code, "198.51.100.7").Reason, 3);  // held by its delay
  EXPECT_EQ(accounts.verify(code, "192.0.2.10").Reason, 2);
}

}  // namespace
}  // namespace zaviro::devserver::test
