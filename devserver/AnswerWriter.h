#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "Database.h"
#include "ServerLog.h"

namespace zaviro::devserver {

class Transaction;

// Group commit for the answers and times reported during exams: requests
// hand in their writes and wait; one thread commits whatever has gathered in
// a single transaction and wakes them. Every request still returns only once
// its write is on disk, but hundreds share one commit. On PostgreSQL a
// batch is one statement: one round trip however many writes it carries.
// There a process may commit in several lanes at once, each with its own
// thread and its share of the attempts (an attempt's writes always take the
// same lane, so two batches of one process never wait on each other's rows).
class AnswerWriter {
 public:
  struct Write {
    std::int64_t attemptId = 0;
    std::int64_t attemptSeq = 0;  // where the attempt is stored
    std::int64_t itemId = 0;      // 0: no answer to record
    std::int64_t reply = 0;
    bool correct = false;
    bool storeTime = false;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::int32_t section = 0;  // 0: keep the one stored
    // The stored key of the request's session ("" for none to check): the
    // write lands only while that session is live and its user owns the
    // attempt, as the statement that writes finds it, so the request needs
    // no read of its own.
    std::string sessionKey;
  };
  enum class Outcome {
    Stored,   // committed (an answer for a finished attempt as a late one)
    Refused,  // the session did not hold: nothing written
    Failed,   // not committed
  };

  // `lanes` applies to PostgreSQL; SQLite has one writer at a time anyway.
  AnswerWriter(Database& db, const Clock& clock, ServerLog& log, std::int64_t lateAnswerSeconds,
               int lanes = 1);
  ~AnswerWriter();

  // Once the outcome is known. An answer for an attempt finished meanwhile
  // counts only as a late answer would.
  Outcome write(const Write& write);
  void stop();

 private:
  // Each waiting request sleeps on its own flag: waking hundreds through one
  // shared lock would cost more than the commit.
  struct Pending {
    Write write;
    Outcome outcome = Outcome::Failed;
    bool refused = false;
    bool unavailable = false;  // the store could not be reached: the request answers 503
    std::atomic<int> done{0};  // an int: the platform waits on it directly (a futex)
  };
  // One commit thread and the writes waiting for it.
  struct Lane {
    std::mutex mutex;
    std::condition_variable work;
    // Shared with the request: the flag outlives whichever side finishes first.
    std::deque<std::shared_ptr<Pending>> queue;
    bool stopping = false;
    std::thread thread;
  };
  void run(Lane& lane);
  // The batch on SQLite: its writes one by one in one transaction.
  void commitEach(const std::vector<std::shared_ptr<Pending>>& batch, std::int64_t now);
  // The batch on PostgreSQL: one statement (one per write of an attempt
  // when a batch holds several for it), then the rare late answers.
  void commitTogether(const std::vector<std::shared_ptr<Pending>>& batch, std::int64_t now);
  // A write that changed nothing: refused when its session does not hold,
  // otherwise its attempt was no longer running and it is a late one.
  void settle(Transaction& tx, Pending& pending, std::int64_t now);
  // A write for an attempt that was no longer running: a late answer lands
  // where none was given, while the results are unseen.
  void late(Transaction& tx, const Write& write, std::int64_t now);

  Database& db_;
  const Clock& clock_;
  ServerLog& log_;
  std::int64_t lateAnswerSeconds_;
  std::vector<std::unique_ptr<Lane>> lanes_;
};

}  // namespace zaviro::devserver
