/*
 * Checks how the answers and the item of the question of the day are stored. Each test hands
 * request objects to the manager `dm`, reads them back through its getters and then looks at the
 * raw tables with `query` or `scalar`, because a getter could hide a leftover row or the stored
 * encoding.
 */
#include "DatabaseTestFixture.h"

namespace zaviro::db::testing {
namespace {

class QuestionOfTheDayTest : public DatabaseTest {
 protected:
  static wire::QuestionOfTheDayAttemptRequest answer(std::int64_t user, std::int64_t question,
                                                     std::int64_t reply, std::string date) {
    wire::QuestionOfTheDayAttemptRequest a;
    a.UserProfileId = user;
    a.QuestionOfTheDayId = question;
    // Derived from the question, so a read-back shows which answer it belongs to: question 2 gives
    // 20, question 1 gives 10.
    a.nAssessmentItemId = question * 10;
    a.ReplyOptionId = reply;
    a.ReplyDate = std::move(date);
    return a;
  }
};

TEST_F(QuestionOfTheDayTest, AnsweringAgainReplacesTheUsersSingleAnswer) {
  dm.insertQuestionOfTheDayAttempt(answer(5, 1, 11, "2026-03-01"));
  dm.insertQuestionOfTheDayAttempt(answer(6, 1, 12, "2026-03-01"));
  dm.insertQuestionOfTheDayAttempt(answer(5, 2, 21, "2026-03-02"));
  auto mine = dm.getQuestionOfTheDayAttempt(5);
  ASSERT_TRUE(mine.has_value());
  EXPECT_EQ(mine->QuestionOfTheDayId, 2);
  EXPECT_EQ(mine->nAssessmentItemId, 20);
  EXPECT_EQ(mine->ReplyOptionId, 21);
  EXPECT_EQ(mine->UserProfileId, 5);
  EXPECT_EQ(dm.getQuestionOfTheDayAttempt(6)->ReplyOptionId, 12);
  EXPECT_FALSE(dm.getQuestionOfTheDayAttempt(7).has_value());
  // Ordered by Id, user 6 now comes first: user 5's old row was not updated in place, the second
  // answer is a later row.
  EXPECT_EQ(query("SELECT UserProfileId, ReplyDate FROM QuestionOfTheDayAttempt ORDER BY Id"),
            (Rows{{"6", "2026-03-01"}, {"5", "2026-03-02"}}));
}

TEST_F(QuestionOfTheDayTest, ItemTextsRoundTripEncodedAndTheItemIsReplaced) {
  EXPECT_FALSE(dm.getItemForQuestionOfTheDay().has_value());
  wire::ItemForQuestionOfTheDayRequest first;
  first.Question = "old";
  dm.insertItemForQuestionOfTheDay(first);

  wire::ItemForQuestionOfTheDayRequest item;
  item.Id = 99;
  item.Question = "إذا كان س + ٣ = ٧، فما قيمة س؟";
  item.Stem = "<p dir=\"rtl\">اختر الإجابة الصحيحة: 50% & 'more'</p>";
  item.Option1Text = "٤";
  item.Option1Id = 401;
  item.Option2Text = "a+b c/d?e=f#g";
  item.Option2Id = 402;
  // Already looks like an escape. Its percent sign has to be escaped too, or decoding would return
  // "A stays literal".
  item.Option3Text = "%41 stays literal";
  item.Option3Id = 403;
  item.Option4Text = "";
  item.Option4Id = 404;
  dm.insertItemForQuestionOfTheDay(item);

  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ItemDetail"), "1");
  // Stored as printable ASCII escapes, not as the text itself.
  EXPECT_EQ(scalar("SELECT Question GLOB '*[^A-Za-z0-9%._~-]*' FROM ItemDetail"), "0");
  // A space becomes %20 and a plus %2B, so the two stay distinct when decoded.
  EXPECT_EQ(scalar("SELECT Option2Text FROM ItemDetail"), "a%2Bb%20c%2Fd%3Fe%3Df%23g");

  auto read = dm.getItemForQuestionOfTheDay();
  ASSERT_TRUE(read.has_value());
  // The Id 99 given on insert does not come back.
  EXPECT_EQ(read->Id, 0);
  EXPECT_EQ(read->Question, item.Question);
  EXPECT_EQ(read->Stem, item.Stem);
  EXPECT_EQ(read->Option1Text, item.Option1Text);
  EXPECT_EQ(read->Option2Text, item.Option2Text);
  EXPECT_EQ(read->Option3Text, item.Option3Text);
  EXPECT_EQ(read->Option4Text, "");
  EXPECT_EQ(read->Option1Id, 401);
  EXPECT_EQ(read->Option4Id, 404);
}

}  // namespace
}  // namespace zaviro::db::testing
