#include "AnswerWriter.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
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

// The flag as the futex word. The wait goes to the kernel at once: the
// library's own wait spins and yields first, which cost the request threads
// more CPU than the commit they wait for.
int* word(std::atomic<int>& flag) {
  static_assert(sizeof(std::atomic<int>) == sizeof(int));
  return reinterpret_cast<int*>(&flag);
}

void awaitFlag(std::atomic<int>& flag) {
  while (flag.load(std::memory_order_acquire) == 0)
    ::syscall(SYS_futex, word(flag), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
}

void raiseFlag(std::atomic<int>& flag) {
  flag.store(1, std::memory_order_release);
  ::syscall(SYS_futex, word(flag), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

AnswerWriter::Outcome AnswerWriter::write(const Write& write) {
  auto pending = std::make_shared<Pending>();
  pending->write = write;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return Outcome::Failed;
    queue_.push_back(pending);
  }
  work_.notify_one();
  awaitFlag(pending->done);
  if (pending->unavailable) Database::noteUnavailable();
  return pending->outcome;
}

namespace {

// The running attempt takes the time and section, while the request's
// session (key ?6 at time ?7; none to check when empty) is live and its
// user owns the attempt. No row changed: the attempt was finished meanwhile
// or the session did not hold. Time used never flows back: a report of less
// than the attempt has used is not taken (a client cannot win time back by
// saying so).
constexpr std::string_view kTakeTime =
    "UPDATE ExamAttempt SET ConsumedTimeMinutePart = CASE WHEN ?1 <> 0 AND ?2 * 60 + ?3 >= "
    "ConsumedTimeMinutePart * 60 + ConsumedTimeSecondPart THEN ?2 ELSE ConsumedTimeMinutePart "
    "END, ConsumedTimeSecondPart = CASE WHEN ?1 <> 0 AND ?2 * 60 + ?3 >= ConsumedTimeMinutePart * "
    "60 + ConsumedTimeSecondPart THEN ?3 ELSE ConsumedTimeSecondPart END, AttemptedSection = CASE "
    "WHEN ?4 <> 0 THEN ?4 ELSE AttemptedSection END WHERE Seq = ?5 AND FinishedAt IS NULL AND (?6 "
    "= '' OR EXISTS (SELECT 1 FROM Session WHERE Digest = ?6 AND ExpiresAt > ?7 AND "
    "ConversionOnly = 0 AND UserProfileId = ExamAttempt.UserProfileId))";
constexpr std::string_view kTakeAnswer =
    "INSERT INTO ExamAnswer(AttemptSeq, AssessmentItemId, ReplyOptionId, IsCorrect) VALUES (?, ?, "
    "?, ?) ON CONFLICT(AttemptSeq, AssessmentItemId) DO UPDATE SET ReplyOptionId = "
    "excluded.ReplyOptionId, IsCorrect = excluded.IsCorrect";
// The same session check alone: whether a write that changed nothing was
// refused.
constexpr std::string_view kSessionHolds =
    "SELECT 1 FROM Session s JOIN ExamAttempt a ON a.UserProfileId = s.UserProfileId WHERE a.Seq = "
    "? AND s.Digest = ? AND s.ExpiresAt > ? AND s.ConversionOnly = 0";

// A whole batch in one PostgreSQL statement, its writes as arrays (?2 to
// ?10, one element a write; ?1 the time): the session check, the time, the
// answers where the attempt was running. One row a write, in order: whether
// its session held, whether its attempt was running. Two writes for one
// attempt must not meet in it (an upsert cannot change a row twice).
constexpr std::string_view kTakeBatch =
    "WITH w AS (SELECT * FROM unnest(?2::BIGINT[], ?3::BIGINT[], ?4::BIGINT[], ?5::BIGINT[], "
    "?6::BIGINT[], ?7::BIGINT[], ?8::BIGINT[], ?9::BIGINT[], ?10::TEXT[]) WITH ORDINALITY AS "
    "w(Seq, Item, Reply, Correct, StoreTime, Minutes, Seconds, Section, SessionKey, N)), held AS "
    "(SELECT w.* FROM w WHERE w.SessionKey = '' OR EXISTS (SELECT 1 FROM Session s JOIN "
    "ExamAttempt a ON a.UserProfileId = s.UserProfileId WHERE a.Seq = w.Seq AND s.Digest = "
    "w.SessionKey AND s.ExpiresAt > ?1 AND s.ConversionOnly = 0)), running AS (UPDATE "
    "ExamAttempt a SET ConsumedTimeMinutePart = CASE WHEN h.StoreTime <> 0 AND h.Minutes * 60 + "
    "h.Seconds >= a.ConsumedTimeMinutePart * 60 + a.ConsumedTimeSecondPart THEN h.Minutes ELSE "
    "a.ConsumedTimeMinutePart END, ConsumedTimeSecondPart = CASE WHEN h.StoreTime <> 0 AND "
    "h.Minutes * 60 + h.Seconds >= a.ConsumedTimeMinutePart * 60 + a.ConsumedTimeSecondPart THEN "
    "h.Seconds ELSE a.ConsumedTimeSecondPart END, AttemptedSection = CASE WHEN h.Section <> 0 "
    "THEN h.Section ELSE a.AttemptedSection END FROM held h WHERE a.Seq = h.Seq AND a.FinishedAt "
    "IS NULL RETURNING h.N), answered AS (INSERT INTO ExamAnswer(AttemptSeq, AssessmentItemId, "
    "ReplyOptionId, IsCorrect) SELECT h.Seq, h.Item, h.Reply, h.Correct FROM held h JOIN running "
    "r ON r.N = h.N WHERE h.Item <> 0 ON CONFLICT(AttemptSeq, AssessmentItemId) DO UPDATE SET "
    "ReplyOptionId = excluded.ReplyOptionId, IsCorrect = excluded.IsCorrect) SELECT w.N, h.N IS "
    "NOT NULL, r.N IS NOT NULL FROM w LEFT JOIN held h ON h.N = w.N LEFT JOIN running r ON r.N = "
    "w.N ORDER BY w.N";

// A PostgreSQL array literal of one field of each write.
template <typename Field>
std::string arrayOf(const std::vector<AnswerWriter::Write*>& writes, Field field) {
  std::string out = "{";
  for (const AnswerWriter::Write* w : writes) {
    if (out.size() > 1) out += ',';
    if constexpr (std::is_same_v<decltype(field(*w)), std::string>) {
      out += '"' + field(*w) + '"';  // keys are hexadecimal: nothing to escape
    } else {
      out += std::to_string(field(*w));
    }
  }
  return out + "}";
}

// Records a write for a running attempt on SQLite: false when nothing
// changed (the attempt was not running, or the session did not hold).
bool takeRunning(Transaction& tx, const AnswerWriter::Write& w, std::int64_t now) {
  if (tx.exec(kTakeTime, w.storeTime ? 1 : 0, w.minutes, w.seconds, w.section, w.attemptSeq,
              w.sessionKey, now) != 1)
    return false;
  if (w.itemId != 0) tx.exec(kTakeAnswer, w.attemptSeq, w.itemId, w.reply, w.correct ? 1 : 0);
  return true;
}

// Whether a write for a finished attempt may still land somewhere.
bool mayLandLate(const AnswerWriter::Write& w) {
  return w.itemId != 0 && w.reply != 0;
}

}  // namespace

void AnswerWriter::settle(Transaction& tx, Pending& pending, std::int64_t now) {
  const Write& w = pending.write;
  if (!w.sessionKey.empty() && !tx.scalar(kSessionHolds, w.attemptSeq, w.sessionKey, now)) {
    pending.refused = tx.ok();
    return;
  }
  late(tx, w, now);
}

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

void AnswerWriter::commitEach(const std::vector<std::shared_ptr<Pending>>& batch,
                              std::int64_t now) {
  // A time report alone is one statement and needs no transaction around
  // it; a batch is one commit.
  const Write& first = batch.front()->write;
  const bool alone = batch.size() == 1 && first.itemId == 0;
  bool stranded = false;
  bool ok = false;
  {
    std::optional<Transaction> tx;
    if (alone) {
      tx.emplace(db_, Transaction::OneStatement{});
    } else {
      tx.emplace(db_);
    }
    for (const auto& p : batch) {
      if (takeRunning(*tx, p->write, now)) continue;
      if (alone) {
        // Settled in a unit of its own below.
        stranded = tx->ok() && (!first.sessionKey.empty() || mayLandLate(first));
      } else {
        settle(*tx, *p, now);
      }
    }
    ok = tx->commit();
    if (!ok) log_.line("answers not stored: " + tx->error());
  }
  if (ok && stranded) {
    // Nothing was changed above.
    Transaction tx(db_);
    settle(tx, *batch.front(), now);
    ok = tx.commit();
    if (!ok) log_.line("answers not stored: " + tx.error());
  }
  for (const auto& p : batch)
    p->outcome = !ok ? Outcome::Failed : p->refused ? Outcome::Refused : Outcome::Stored;
}

void AnswerWriter::commitTogether(const std::vector<std::shared_ptr<Pending>>& batch,
                                  std::int64_t now) {
  // Rounds in which no attempt comes twice; nearly always one.
  std::vector<std::vector<Pending*>> rounds;
  std::unordered_map<std::int64_t, std::size_t> seen;
  for (const auto& p : batch) {
    std::size_t& round = seen[p->write.attemptSeq];
    if (rounds.size() <= round) rounds.emplace_back();
    rounds[round++].push_back(p.get());
  }
  std::vector<Pending*> stranded;  // session held, attempt no longer running
  bool ok = false;
  {
    std::optional<Transaction> tx;
    if (rounds.size() == 1) {
      tx.emplace(db_, Transaction::OneStatement{});
    } else {
      tx.emplace(db_);
    }
    for (const auto& round : rounds) {
      std::vector<Write*> writes;
      for (Pending* p : round) writes.push_back(&p->write);
      Statement& s =
          tx->query(kTakeBatch, now, arrayOf(writes, [](const Write& w) { return w.attemptSeq; }),
                    arrayOf(writes, [](const Write& w) { return w.itemId; }),
                    arrayOf(writes, [](const Write& w) { return w.reply; }),
                    arrayOf(writes, [](const Write& w) { return w.correct ? 1 : 0; }),
                    arrayOf(writes, [](const Write& w) { return w.storeTime ? 1 : 0; }),
                    arrayOf(writes, [](const Write& w) { return w.minutes; }),
                    arrayOf(writes, [](const Write& w) { return w.seconds; }),
                    arrayOf(writes, [](const Write& w) { return w.section; }),
                    arrayOf(writes, [](const Write& w) { return w.sessionKey; }));
      std::size_t rows = 0;
      while (s.next()) {
        const std::int64_t n = s.i64(0);
        if (n < 1 || n > static_cast<std::int64_t>(round.size())) continue;
        ++rows;
        Pending* p = round[static_cast<std::size_t>(n - 1)];
        if (s.i64(1) == 0) {
          p->refused = true;
        } else if (s.i64(2) == 0 && mayLandLate(p->write)) {
          stranded.push_back(p);
        }
      }
      if (rows != round.size() && tx->ok()) tx->fail("a write of the batch went unanswered");
    }
    ok = tx->commit();
    if (!ok) log_.line("answers not stored: " + tx->error());
  }
  for (const auto& p : batch)
    p->outcome = !ok ? Outcome::Failed : p->refused ? Outcome::Refused : Outcome::Stored;
  if (!ok || stranded.empty()) return;
  // Finished meanwhile (by any process): each may land as a late answer.
  Transaction tx(db_);
  for (Pending* p : stranded) late(tx, p->write, now);
  if (tx.commit()) return;
  log_.line("answers not stored: " + tx.error());
  for (Pending* p : stranded) p->outcome = Outcome::Failed;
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
    if (db_.kind() == Database::Kind::Postgresql) {
      commitTogether(batch, now);
    } else {
      commitEach(batch, now);
    }
    const bool unavailable = Database::takeUnavailable();
    for (const auto& p : batch) {
      p->unavailable = unavailable;
      raiseFlag(p->done);
    }
    batch.clear();
  }
}

}  // namespace zaviro::devserver
