#include "Ownership.h"

#include "Transaction.h"

namespace zaviro::devserver {

std::optional<std::int64_t> Ownership::profileOfAttempt(std::int64_t attemptId) {
  Transaction tx(db_);
  return tx.scalar("SELECT UserProfileId FROM ExamAttempt WHERE Id = ?", attemptId);
}

std::optional<std::int64_t> Ownership::profileOfExam(std::int64_t examScopeMainId) {
  Transaction tx(db_);
  return tx.scalar("SELECT UserProfileId FROM ExamScope WHERE Id = ?", examScopeMainId);
}

std::optional<std::int64_t> Ownership::loginOfProfile(std::int64_t profileId) {
  Transaction tx(db_);
  return tx.scalar("SELECT Id FROM UserLogin WHERE UserProfileId = ?", profileId);
}

}  // namespace zaviro::devserver
