#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "Database.h"
#include "ExamStore.h"

namespace zaviro::devserver {

// Whose an attempt, an exam or a profile is: what the signed request checks
// before a service sees a request that names one.
class Ownership {
 public:
  Ownership(Database& db, ExamStore& store) : db_(db), store_(store) {}

  // An attempt or an exam never changes hands: once read, its owner is
  // remembered, so the busiest requests do not go to the database for it.
  // An attempt's is the exam store's record of it, which the requests on the
  // attempt read anyway; exams' owners are kept here (up to kRemembered).
  static constexpr std::size_t kRemembered = 100'000;

  // The profile the thing belongs to; nullopt when it does not exist (the
  // service then answers its own refusal).
  std::optional<std::int64_t> profileOfAttempt(std::int64_t attemptId);
  std::optional<std::int64_t> profileOfExam(std::int64_t examScopeMainId);
  std::optional<std::int64_t> loginOfProfile(std::int64_t profileId);

 private:
  std::optional<std::int64_t> remembered(std::unordered_map<std::int64_t, std::int64_t>& known,
                                         std::int64_t id, const char* sql);

  Database& db_;
  ExamStore& store_;
  std::mutex mutex_;
  std::unordered_map<std::int64_t, std::int64_t> exams_;
};

}  // namespace zaviro::devserver
