/*
 * Two tests drive the question-of-the-day endpoints of a test server: GQOTD fetches the question
 * and SQOTD takes a reply. The helpers keep the signed-in player apart from the user id in the
 * request, so a test can sign in as one and name another. What a reply did is read twice: from its
 * own Status and from the ReplyId that a later fetch brings back.
 */
#include <gtest/gtest.h>

#include "Player.h"
#include "TestServer.h"

namespace zaviro::devserver::test {
namespace {

// One day in the microseconds that the test server's clock counts in.
constexpr platform::Micros kDay = 86400 * platform::kMicrosPerSecond;

// As `by` asks for the question of `user` (the same one, but for the
// refusal cases).
wire::ExamAssessmentItemResponse today(TestServer& s, const Player& by, std::int64_t user) {
  return s.getAs<wire::ExamAssessmentItemResponse>("/Game/GQOTD/" + std::to_string(user), by.token);
}
wire::ExamAssessmentItemResponse today(TestServer& s, const Player& p) {
  return today(s, p, p.profileId());
}

wire::ExamAssessmentItemResponse answer(TestServer& s, const Player& by, std::int64_t user,
                                        std::int64_t question, std::int64_t item,
                                        std::int64_t option) {
  return s.postAs<wire::ExamAssessmentItemResponse>(
      "/Game/SQOTD/{SQOTDR}",
      wire::toJson(wire::QuestionOfTheDayAttemptRequest{0, user, question, item, option, 2, ""}),
      by.token);
}

TEST(QuestionOfTheDay, OneQuestionADayForEverybodyAnsweredOnceEach) {
  TestServer s;
  Player a = Player::ready(s, "a@example.com");
  Player b = Player::ready(s, "b@example.com");
  auto forA = today(s, a);
  auto forB = today(s, b);
  ASSERT_EQ(forA.Reason, 2);
  EXPECT_EQ(forA.QuestionOfTheDayId, forB.QuestionOfTheDayId);
  EXPECT_EQ(forA.nAssessmentItemId, forB.nAssessmentItemId);
  // Whether the option is right does not matter here: the reply only has to belong to the item.
  const auto option = (*forA.nAssessmentItemOption)[0].Id;
  EXPECT_EQ(
      answer(s, a, a.profileId(), forA.QuestionOfTheDayId, forA.nAssessmentItemId, option).Status,
      1);
  EXPECT_EQ(today(s, a).ReplyId, option);
  EXPECT_EQ(today(s, b).ReplyId, 0);  // B has not answered

  // Moving the clock changes the question; ReplyId is then 0 for A again, since a reply counts for
  // its own question only.
  s.clock().advance(2 * kDay);
  auto later = today(s, a);
  ASSERT_EQ(later.Reason, 2);
  EXPECT_NE(later.QuestionOfTheDayId, forA.QuestionOfTheDayId);
  EXPECT_EQ(later.ReplyId, 0);
  // Yesterday's question cannot be answered any more.
  EXPECT_EQ(
      answer(s, b, b.profileId(), forA.QuestionOfTheDayId, forA.nAssessmentItemId, option).Status,
      0);
}

TEST(QuestionOfTheDay, RefusesRepliesThatDoNotBelong) {
  TestServer s;
  Player p = Player::ready(s, "q@example.com");
  auto q = today(s, p);
  const auto option = (*q.nAssessmentItemOption)[1].Id;
  struct Case {
    const char* name;
    std::int64_t user, question, item, option;
    std::int32_t reason;
  };
  // Each row spoils one field of an otherwise valid reply, so the expected reason belongs to that
  // field: 1 for a missing option, 3 for ids that do not fit together.
  const Case cases[] = {
      {"NoOption", p.profileId(), q.QuestionOfTheDayId, q.nAssessmentItemId, 0, 1},
      {"OptionOfAnotherItem", p.profileId(), q.QuestionOfTheDayId, q.nAssessmentItemId, 11, 3},
      {"OtherItem", p.profileId(), q.QuestionOfTheDayId, q.nAssessmentItemId + 1, option, 3},
      {"OtherQuestion", p.profileId(), q.QuestionOfTheDayId + 5, q.nAssessmentItemId, option, 3},
      // refused before it is read: not the signed-in user
      {"UnknownUser", p.profileId() + 77, q.QuestionOfTheDayId, q.nAssessmentItemId, option, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto refused = answer(s, p, c.user, c.question, c.item, c.option);
    EXPECT_EQ(refused.Status, 0);
    EXPECT_EQ(refused.Reason, c.reason);
  }
  // None of the refused replies was stored.
  EXPECT_EQ(today(s, p).ReplyId, 0);
  EXPECT_EQ(today(s, p, p.profileId() + 77).Reason, 0);
  EXPECT_EQ(s.getAs<wire::ExamAssessmentItemResponse>("/Game/GQOTD/abc").Reason, 1);
}

}  // namespace
}  // namespace zaviro::devserver::test
