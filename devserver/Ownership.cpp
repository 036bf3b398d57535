/*
 * Looks up which profile or login a record belongs to, and answers exam owners from memory after
 * the first read.
 */
#include "Ownership.h"

#include "Transaction.h"

namespace zaviro::devserver {

std::optional<std::int64_t> Ownership::remembered(
    std::unordered_map<std::int64_t, std::int64_t>& known, std::int64_t id, const char* sql) {
  {
    // The lock is let go before the query, so a slow database does not hold up other lookups. Two
    // threads may then read the same owner and store the same value.
    std::lock_guard lock(mutex_);
    if (auto it = known.find(id); it != known.end()) return it->second;
  }
  std::optional<std::int64_t> owner;
  {
    Transaction tx(db_, Transaction::OneStatement{});
    owner = tx.scalar(sql, id);
  }
  // A missing id is not remembered, so a record created later is found.
  if (owner) {
    std::lock_guard lock(mutex_);
    // A full map is emptied whole; the owners are simply read again.
    if (known.size() >= kRemembered) known.clear();
    known[id] = *owner;
  }
  return owner;
}

std::optional<std::int64_t> Ownership::profileOfAttempt(std::int64_t attemptId) {
  const auto attempt = store_.attemptMeta(attemptId);
  if (!attempt) return std::nullopt;
  return attempt->ownerId;
}

std::optional<std::int64_t> Ownership::profileOfExam(std::int64_t examScopeMainId) {
  return remembered(exams_, examScopeMainId, "SELECT UserProfileId FROM ExamScope WHERE Id = ?");
}

std::optional<std::int64_t> Ownership::loginOfProfile(std::int64_t profileId) {
  Transaction tx(db_, Transaction::OneStatement{});
  return tx.scalar("SELECT Id FROM UserLogin WHERE UserProfileId = ?", profileId);
}

}  // namespace zaviro::devserver
