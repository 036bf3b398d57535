// The group commit under a crowd: requests that gathered while a commit was
// held up make one large batch, and every one of them still returns, its
// write stored.

#include "AnswerWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "Player.h"
#include "ServerLog.h"
#include "TestServer.h"
#include "Transaction.h"
#include "content/ContentBank.h"

namespace zaviro::devserver::test {
namespace {

TEST(AnswerWriter, EveryRequestOfABatchGatheredBehindAHeldCommitReturnsWithItsWriteStored) {
  TestServer s;
  Player p = Player::ready(s, "crowd@example.com");
  auto opened = p.openLevel(1011);
  auto started = p.start(opened.ExamScopeMainId, 1);
  ASSERT_EQ(started.Reason, 2);
  const auto& questions = *started.ExamQuestions;
  const ContentBank& bank = s.server().bank();
  Database& db = s.server().database();
  std::int64_t seq = 0;
  {
    Transaction tx(db, Transaction::OneStatement{});
    seq = tx.scalar("SELECT Seq FROM ExamAttempt WHERE Id = ?", started.ExamAttemptId).value_or(0);
  }
  ASSERT_NE(seq, 0);

  VirtualServerClock clock(s.clock());
  ServerLog log([](std::string_view) {});
  AnswerWriter writer(db, clock, log, 60);
  // More than the server has request threads.
  constexpr std::size_t kRequests = 192;
  std::atomic<int> stored{0};
  std::latch allStarted(static_cast<std::ptrdiff_t>(kRequests));
  // The commit waits for the writing connection (on SQLite, the one this
  // holds) while the requests gather behind it.
  Connection* held = db.acquire();
  ASSERT_NE(held, nullptr);
  std::vector<std::thread> requests;
  for (std::size_t i = 0; i < kRequests; ++i) {
    requests.emplace_back([&, i] {
      const std::int64_t item = questions[i % questions.size()].nAssessmentItemId;
      AnswerWriter::Write w;
      w.attemptId = started.ExamAttemptId;
      w.attemptSeq = seq;
      w.itemId = item;
      w.reply = bank.correctOption(item);
      w.correct = true;
      w.storeTime = true;
      w.minutes = 1;
      w.seconds = static_cast<std::int32_t>(i % 60);
      allStarted.count_down();
      if (writer.write(w) == AnswerWriter::Outcome::Stored) ++stored;
    });
  }
  allStarted.wait();
  db.release(held);
  for (auto& r : requests) r.join();
  EXPECT_EQ(stored, static_cast<int>(kRequests));

  Transaction tx(db);
  EXPECT_EQ(
      tx.scalar("SELECT COUNT(*) FROM ExamAnswer WHERE AttemptSeq = ? AND IsCorrect = 1", seq),
      static_cast<std::int64_t>(questions.size()));
  // The time used only grows: the longest report stands.
  EXPECT_EQ(tx.scalar("SELECT ConsumedTimeMinutePart * 60 + ConsumedTimeSecondPart FROM "
                      "ExamAttempt WHERE Seq = ?",
                      seq),
            60 + 59);
  EXPECT_TRUE(tx.commit());
}

}  // namespace
}  // namespace zaviro::devserver::test
