// The group commit under a crowd: requests that gathered while a commit was
// held up make one large batch (or one per lane), and every one of them
// still returns, told its own outcome.

#include "AnswerWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "Player.h"
#include "ServerLog.h"
#include "TestServer.h"
#include "Transaction.h"
#include "content/ContentBank.h"

namespace zaviro::devserver::test {
namespace {

// How many lanes the writer commits in: one, and three (on PostgreSQL each
// lane commits its share of the attempts; SQLite keeps one writer).
class AnswerWriterLanes : public ::testing::TestWithParam<int> {};

TEST_P(AnswerWriterLanes, EveryRequestOfABatchGatheredBehindAHeldCommitIsToldItsOwnOutcome) {
  TestServer s;
  const ContentBank& bank = s.server().bank();
  Database& db = s.server().database();
  struct Exam {
    std::int64_t attemptId = 0, seq = 0;
    std::vector<std::int64_t> items;
  };
  std::vector<Exam> exams;
  for (const char* email : {"crowd@example.com", "crowd2@example.com"}) {
    Player p = Player::ready(s, email);
    auto opened = p.openLevel(1011);
    auto started = p.start(opened.ExamScopeMainId, 1);
    ASSERT_EQ(started.Reason, 2);
    Exam exam;
    exam.attemptId = started.ExamAttemptId;
    for (const auto& q : *started.ExamQuestions) exam.items.push_back(q.nAssessmentItemId);
    Transaction tx(db, Transaction::OneStatement{});
    exam.seq = tx.scalar("SELECT Seq FROM ExamAttempt WHERE Id = ?", exam.attemptId).value_or(0);
    ASSERT_NE(exam.seq, 0);
    exams.push_back(exam);
  }

  VirtualServerClock clock(s.clock());
  ServerLog log([](std::string_view) {});
  AnswerWriter writer(db, clock, log, 60, GetParam());
  // More than the server has request threads; every eighth comes with a
  // session that does not hold and reports more time than any other.
  constexpr std::size_t kRequests = 192;
  auto refusedOne = [](std::size_t i) { return i / 2 % 8 == 7; };
  std::atomic<int> stored{0}, refused{0}, wrong{0};
  std::latch allStarted(static_cast<std::ptrdiff_t>(kRequests));
  // The commit waits for the writing connection (on SQLite, the one this
  // holds) while the requests gather behind it.
  Connection* held = db.acquire();
  ASSERT_NE(held, nullptr);
  std::vector<std::thread> requests;
  for (std::size_t i = 0; i < kRequests; ++i) {
    requests.emplace_back([&, i] {
      const Exam& exam = exams[i % exams.size()];
      const std::int64_t item = exam.items[i / exams.size() % exam.items.size()];
      AnswerWriter::Write w;
      w.attemptId = exam.attemptId;
      w.attemptSeq = exam.seq;
      w.itemId = item;
      w.reply = bank.correctOption(item);
      w.correct = true;
      w.storeTime = true;
      w.minutes = refusedOne(i) ? 2 : 1;
      w.seconds = static_cast<std::int32_t>(refusedOne(i) ? 59 : i / 2 % 60);
      if (refusedOne(i)) w.sessionKey = std::string(64, '0');
      allStarted.count_down();
      const auto outcome = writer.write(w);
      if (outcome == AnswerWriter::Outcome::Stored && !refusedOne(i)) {
        ++stored;
      } else if (outcome == AnswerWriter::Outcome::Refused && refusedOne(i)) {
        ++refused;
      } else {
        ++wrong;
      }
    });
  }
  allStarted.wait();
  db.release(held);
  for (auto& r : requests) r.join();
  EXPECT_EQ(stored, static_cast<int>(kRequests - kRequests / 8));
  EXPECT_EQ(refused, static_cast<int>(kRequests / 8));
  EXPECT_EQ(wrong, 0);

  Transaction tx(db);
  for (const Exam& exam : exams) {
    EXPECT_EQ(tx.scalar("SELECT COUNT(*) FROM ExamAnswer WHERE AttemptSeq = ? AND IsCorrect = 1",
                        exam.seq),
              static_cast<std::int64_t>(exam.items.size()));
    // The time used only grows: the longest report stands, and none of the
    // refused ones landed.
    EXPECT_EQ(tx.scalar("SELECT ConsumedTimeMinutePart * 60 + ConsumedTimeSecondPart FROM "
                        "ExamAttempt WHERE Seq = ?",
                        exam.seq),
              60 + 59);
  }
  EXPECT_TRUE(tx.commit());
}

INSTANTIATE_TEST_SUITE_P(Lanes, AnswerWriterLanes, ::testing::Values(1, 3));

}  // namespace
}  // namespace zaviro::devserver::test
