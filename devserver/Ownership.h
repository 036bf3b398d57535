#pragma once

#include <cstdint>
#include <optional>

#include "Database.h"

namespace zaviro::devserver {

// Whose an attempt, an exam or a profile is: what the signed request checks
// before a service sees a request that names one.
class Ownership {
 public:
  explicit Ownership(Database& db) : db_(db) {}

  // The profile the thing belongs to; nullopt when it does not exist (the
  // service then answers its own refusal).
  std::optional<std::int64_t> profileOfAttempt(std::int64_t attemptId);
  std::optional<std::int64_t> profileOfExam(std::int64_t examScopeMainId);
  std::optional<std::int64_t> loginOfProfile(std::int64_t profileId);

 private:
  Database& db_;
};

}  // namespace zaviro::devserver
