#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "Catalogue.h"
#include "Clock.h"
#include "ExamPlan.h"
#include "Transaction.h"
#include "content/ContentBank.h"
#include "wire/GameRecords.h"

namespace zaviro::devserver {

// What the game endpoints share: generated exams (cached, they never change),
// attempts, answers, the state of each level for a user, and the records
// built from them.
class ExamStore {
 public:
  struct Attempt {
    std::int64_t id = 0;
    std::int64_t seq = 0;  // storage order
    std::int64_t scopeId = 0;
    std::int64_t ownerId = 0;
    std::int32_t number = 0;
    std::int64_t startedAt = 0;
    std::optional<std::int64_t> finishedAt;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::int32_t section = 0;
    std::int32_t correct = 0;
  };
  struct Answer {
    std::int64_t reply = 0;
    bool correct = false;
  };
  // A user's state on one level.
  struct LevelState {
    std::int64_t scopeId = 0;       // generated exam; 0 when the level is locked
    std::optional<Attempt> latest;  // the latest attempt
    std::optional<Attempt> lastFinished;
    std::int32_t levelStatus() const;  // LevelStatus
    std::int32_t syncStatus() const;   // 0 not started, 1 in progress, 2 completed
  };

  // What the question endpoint needs of an attempt, kept in memory so that
  // the busiest request reads no database.
  struct AttemptMeta {
    std::int64_t seq = 0;
    std::int64_t scopeId = 0;
    std::int64_t ownerId = 0;
    std::optional<std::int64_t> finishedAt;
    // A result or review of the finished attempt has been served: from then
    // on the right options are known, so late answers no longer land.
    bool revealed = false;
  };

  ExamStore(Database& db, const ContentBank& bank, const Catalogue& catalogue, const Clock& clock);

  std::optional<Attempt> attempt(Transaction& tx, std::int64_t attemptId);
  std::shared_ptr<const ExamPlan> plan(Transaction& tx, std::int64_t scopeId);
  // The same from memory, read from the database (in a transaction of its
  // own) the first time only. Not to be called inside a transaction.
  std::shared_ptr<const ExamPlan> plan(std::int64_t scopeId);
  std::optional<AttemptMeta> attemptMeta(std::int64_t attemptId);
  void rememberFinished(std::int64_t attemptId, std::int64_t finishedAt);
  void rememberRevealed(std::int64_t attemptId);
  std::map<std::int64_t, Answer> answers(Transaction& tx, std::int64_t attemptId);
  // Every level the user has a generated exam for.
  std::map<std::int64_t, LevelState> levelStates(Transaction& tx, std::int64_t profileId);
  LevelState levelState(Transaction& tx, std::int64_t profileId, std::int64_t levelId);
  // How often the user met each item in the exams made for them so far.
  std::unordered_map<std::int64_t, int> itemsSeen(Transaction& tx, std::int64_t profileId);

  // The top score of a level over all users' finished attempts, and whether
  // `viewer` holds it.
  std::pair<std::int32_t, bool> highestScore(Transaction& tx, std::int64_t levelId,
                                             std::int64_t viewer);

  // The level record for `viewer`, with its state. The top scorer is named
  // only to themselves.
  wire::RelationGameLevelandStage levelRecord(Transaction& tx, std::int64_t levelId,
                                              std::int64_t viewer, const LevelState& state);
  std::vector<wire::CourseExperty> skills(const ExamPlan& plan) const;
  wire::ExamQuestion question(const ExamPlan& plan, std::size_t index,
                              const std::map<std::int64_t, Answer>& answers,
                              bool withOutcome) const;
  // An item's texts; the correct option is marked only when `reveal`.
  wire::ExamAssessmentItemResponse content(const BankItem& item, bool reveal) const;

  // The question endpoint's answer for an item during an attempt, as JSON,
  // made once at start-up.
  const std::string& examItemJson(const BankItem& item) const;

  // "23/12/2025", local time.
  static std::string date(std::int64_t seconds);
  static constexpr std::int64_t kMinRandomId = 1'000'000;
  static constexpr std::int64_t kMaxRandomId = 2'147'483'647;

  const ContentBank& bank() const { return bank_; }
  const Catalogue& catalogue() const { return catalogue_; }
  const Clock& clock() const { return clock_; }

 private:
  static Attempt readAttempt(Statement& s);

  Database& db_;
  const ContentBank& bank_;
  const Catalogue& catalogue_;
  const Clock& clock_;
  std::shared_mutex plansMutex_;
  std::unordered_map<std::int64_t, std::shared_ptr<const ExamPlan>> plans_;
  std::unordered_map<std::int64_t, std::string> examItemJson_;  // immutable after start-up
  std::shared_mutex attemptsMutex_;
  std::unordered_map<std::int64_t, AttemptMeta> attempts_;
};

}  // namespace zaviro::devserver
