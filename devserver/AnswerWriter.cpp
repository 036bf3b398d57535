#include "AnswerWriter.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>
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

namespace {

// The request sleeps in the kernel until its flag is set, without the
// spinning and yielding of the library's wait: a commit takes far longer
// than a spin, and a yield per waiter only adds system calls.
void sleepUntilSet(std::atomic<int>& flag) {
  while (flag.load(std::memory_order_acquire) == 0)
    ::syscall(SYS_futex, reinterpret_cast<int*>(&flag), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
}

void set(std::atomic<int>& flag) {
  flag.store(1, std::memory_order_release);
  ::syscall(SYS_futex, reinterpret_cast<int*>(&flag), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr,
            0);
}

}  // namespace

bool AnswerWriter::write(const Write& write) {
  auto pending = std::make_shared<Pending>();
  pending->write = write;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(pending);
  }
  work_.notify_one();
  sleepUntilSet(pending->done);
  for (auto& next : pending->wakes) {
    if (!next) continue;
    set(next->done);
    next.reset();
  }
  if (pending->unavailable) Database::noteUnavailable();
  return pending->ok;
}

namespace {

// The running attempt takes the time and section; no row changed means it
// was finished meanwhile. Time used never flows back: a report of less than
// the attempt has used is not taken (a client cannot win time back by
// saying so).
constexpr std::string_view kTakeTime =
    "UPDATE ExamAttempt SET ConsumedTimeMinutePart = CASE WHEN ?1 <> 0 AND ?2 * 60 + ?3 >= "
    "ConsumedTimeMinutePart * 60 + ConsumedTimeSecondPart THEN ?2 ELSE ConsumedTimeMinutePart "
    "END, ConsumedTimeSecondPart = CASE WHEN ?1 <> 0 AND ?2 * 60 + ?3 >= ConsumedTimeMinutePart * "
    "60 + ConsumedTimeSecondPart THEN ?3 ELSE ConsumedTimeSecondPart END, AttemptedSection = CASE "
    "WHEN ?4 <> 0 THEN ?4 ELSE AttemptedSection END WHERE Seq = ?5 AND FinishedAt IS NULL";
constexpr std::string_view kTakeAnswer =
    "INSERT INTO ExamAnswer(AttemptSeq, AssessmentItemId, ReplyOptionId, IsCorrect) VALUES (?, ?, "
    "?, ?) ON CONFLICT(AttemptSeq, AssessmentItemId) DO UPDATE SET ReplyOptionId = "
    "excluded.ReplyOptionId, IsCorrect = excluded.IsCorrect";

// PostgreSQL takes both in one statement (the answer only where the time
// update found the attempt running) and counts the running attempt.
const std::string& takeBoth() {
  static const std::string text =
      "WITH running AS (" + std::string(kTakeTime) +
      " RETURNING Seq), answered AS (INSERT INTO ExamAnswer(AttemptSeq, AssessmentItemId, "
      "ReplyOptionId, IsCorrect) SELECT Seq, ?6::BIGINT, ?7::BIGINT, ?8::BIGINT FROM running WHERE "
      "?6::BIGINT <> 0 ON CONFLICT(AttemptSeq, AssessmentItemId) DO UPDATE SET ReplyOptionId = "
      "excluded.ReplyOptionId, IsCorrect = excluded.IsCorrect RETURNING 1) SELECT COUNT(*) FROM "
      "running";
  return text;
}

// Records a write for a running attempt: false when the attempt was not
// running (nothing changed then).
bool takeRunning(Transaction& tx, const AnswerWriter::Write& w) {
  const int storeTime = w.storeTime ? 1 : 0;
  if (tx.kind() == Database::Kind::Postgresql)
    return tx.scalar(takeBoth(), storeTime, w.minutes, w.seconds, w.section, w.attemptSeq, w.itemId,
                     w.reply, w.correct ? 1 : 0)
               .value_or(0) == 1;
  if (tx.exec(kTakeTime, storeTime, w.minutes, w.seconds, w.section, w.attemptSeq) != 1)
    return false;
  if (w.itemId != 0) tx.exec(kTakeAnswer, w.attemptSeq, w.itemId, w.reply, w.correct ? 1 : 0);
  return true;
}

// Whether a write for a finished attempt may still land somewhere.
bool mayLandLate(const AnswerWriter::Write& w) {
  return w.itemId != 0 && w.reply != 0;
}

}  // namespace

void AnswerWriter::late(Transaction& tx, const Write& w, std::int64_t now) {
  // Finished and its results shown (by any process): nothing lands.
  const auto finishedAt =
      tx.scalar("SELECT FinishedAt FROM ExamAttempt WHERE Seq = ? AND Revealed = 0", w.attemptSeq);
  if (!finishedAt) return;
  const std::int64_t seq = w.attemptSeq;
  if (mayLandLate(w) && now - *finishedAt <= lateAnswerSeconds_) {
    // Finished while this answer was on its way: it lands only where no
    // answer was given.
    tx.exec(std::string(kTakeAnswer) + " WHERE ExamAnswer.ReplyOptionId = 0", seq, w.itemId,
            w.reply, w.correct ? 1 : 0);
    tx.exec(
        "UPDATE ExamAttempt SET CorrectQuestions = (SELECT COUNT(*) FROM ExamAnswer WHERE "
        "AttemptSeq = ? AND IsCorrect = 1) WHERE Seq = ?",
        seq, seq);
  }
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
    const std::int64_t now = clock_.nowSeconds();
    // A write alone that is one statement (a time report; on PostgreSQL an
    // answer too) needs no transaction around it; a batch is one commit.
    const Write& first = batch.front()->write;
    const bool alone =
        batch.size() == 1 && (db_.kind() == Database::Kind::Postgresql || first.itemId == 0);
    bool lateToo = false;
    bool ok = false;
    {
      std::optional<Transaction> tx;
      if (alone) {
        tx.emplace(db_, Transaction::OneStatement{});
      } else {
        tx.emplace(db_);
      }
      for (const auto& p : batch) {
        if (takeRunning(*tx, p->write)) continue;
        if (alone) {
          lateToo = tx->ok() && mayLandLate(p->write);  // in a unit of its own below
        } else {
          late(*tx, p->write, now);
        }
      }
      ok = tx->commit();
      if (!ok) log_.line("answers not stored: " + tx->error());
    }
    if (ok && lateToo) {
      // The attempt was finished meanwhile and nothing was changed above.
      Transaction tx(db_);
      late(tx, first, now);
      ok = tx.commit();
      if (!ok) log_.line("answers not stored: " + tx.error());
    }
    const bool unavailable = Database::takeUnavailable();
    for (std::size_t i = 0; i < batch.size(); ++i) {
      Pending& p = *batch[i];
      p.ok = ok;
      p.unavailable = unavailable;
      for (std::size_t k = 0; k < kFanOut; ++k)
        if (const std::size_t child = kFanOut * (i + 1) + k; child < batch.size())
          p.wakes[k] = batch[child];
    }
    for (std::size_t i = 0; i < kFanOut && i < batch.size(); ++i) set(batch[i]->done);
    batch.clear();
  }
}

}  // namespace zaviro::devserver
