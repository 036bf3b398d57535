#include "AnswerWriter.h"

#include <vector>

#include "Transaction.h"

namespace zaviro::devserver {

AnswerWriter::AnswerWriter(Database& db, const Clock& clock, ServerLog& log,
                           std::int64_t lateAnswerSeconds)
    : db_(db), clock_(clock), log_(log), lateAnswerSeconds_(lateAnswerSeconds), thread_([this] {
        run();
      }) {}

AnswerWriter::~AnswerWriter() {
  stop();
}

void AnswerWriter::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool AnswerWriter::write(const Write& write) {
  auto pending = std::make_shared<Pending>();
  pending->write = write;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(pending);
  }
  work_.notify_one();
  pending->done.wait(0);
  if (pending->unavailable) Database::noteUnavailable();
  return pending->ok;
}

void AnswerWriter::run() {
  std::vector<std::shared_ptr<Pending>> batch;
  while (true) {
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty() && stopping_) return;
      batch.assign(queue_.begin(), queue_.end());
      queue_.clear();
    }
    bool ok = false;
    {
      Transaction tx(db_);
      const std::int64_t now = clock_.nowSeconds();
      for (const auto& p : batch) {
        const Write& w = p->write;
        // The running attempt takes the time and section in one statement;
        // no row changed means it was finished meanwhile. Time used never
        // flows back: a report of less than the attempt has used is not
        // taken (a client cannot win time back by saying so).
        const int running = tx.exec(
            "UPDATE ExamAttempt SET ConsumedTimeMinutePart = CASE WHEN ?1 <> 0 AND ?2 * 60 + ?3 >= "
            "ConsumedTimeMinutePart * 60 + ConsumedTimeSecondPart THEN ?2 ELSE "
            "ConsumedTimeMinutePart END, ConsumedTimeSecondPart = CASE WHEN ?1 <> 0 AND ?2 * 60 + ?3 "
            ">= ConsumedTimeMinutePart * 60 + ConsumedTimeSecondPart THEN ?3 ELSE "
            "ConsumedTimeSecondPart END, AttemptedSection = CASE WHEN ?4 <> 0 THEN ?4 ELSE "
            "AttemptedSection END WHERE Seq = ?5 AND FinishedAt IS NULL",
            w.storeTime ? 1 : 0, w.minutes, w.seconds, w.section, w.attemptSeq);
        if (running == 1) {
          if (w.itemId != 0)
            tx.exec(
                "INSERT INTO ExamAnswer(AttemptSeq, AssessmentItemId, ReplyOptionId, IsCorrect) "
                "VALUES (?, ?, ?, ?) ON CONFLICT(AttemptSeq, AssessmentItemId) DO UPDATE SET "
                "ReplyOptionId = excluded.ReplyOptionId, IsCorrect = excluded.IsCorrect",
                w.attemptSeq, w.itemId, w.reply, w.correct ? 1 : 0);
          continue;
        }
        // Finished and its results shown (by any process): nothing lands.
        const auto finishedAt = tx.scalar(
            "SELECT FinishedAt FROM ExamAttempt WHERE Seq = ? AND Revealed = 0", w.attemptSeq);
        if (!finishedAt) continue;
        const std::int64_t seq = w.attemptSeq;
        if (w.itemId != 0 && w.reply != 0 && now - *finishedAt <= lateAnswerSeconds_) {
          // Finished while this answer was on its way: it lands only where
          // no answer was given.
          tx.exec(
              "INSERT INTO ExamAnswer(AttemptSeq, AssessmentItemId, ReplyOptionId, IsCorrect) "
              "VALUES (?, ?, ?, ?) ON CONFLICT(AttemptSeq, AssessmentItemId) DO UPDATE SET "
              "ReplyOptionId = excluded.ReplyOptionId, IsCorrect = excluded.IsCorrect WHERE "
              "ExamAnswer.ReplyOptionId = 0",
              seq, w.itemId, w.reply, w.correct ? 1 : 0);
          tx.exec(
              "UPDATE ExamAttempt SET CorrectQuestions = (SELECT COUNT(*) FROM ExamAnswer WHERE "
              "AttemptSeq = ? AND IsCorrect = 1) WHERE Seq = ?",
              seq, seq);
        }
      }
      ok = tx.commit();
      if (!ok) log_.line("answers not stored: " + tx.error());
    }
    const bool unavailable = Database::takeUnavailable();
    for (const auto& p : batch) {
      p->ok = ok;
      p->unavailable = unavailable;
      p->done.store(1);
      p->done.notify_one();
    }
    batch.clear();
  }
}

}  // namespace zaviro::devserver
