#pragma once

#include <string>

#include "AccountService.h"
#include "ExamStore.h"
#include "wire/GameRecords.h"

namespace zaviro::devserver {

// One question a day for everybody (the day of the server's local time),
// answered once per user.
class QuestionOfTheDayService {
 public:
  QuestionOfTheDayService(Database& db, ExamStore& store, AccountService& accounts)
      : db_(db), store_(store), accounts_(accounts) {}

  wire::ExamAssessmentItemResponse today(std::int64_t profileId);  // "GQOTD/"
  wire::ExamAssessmentItemResponse answer(
      const wire::QuestionOfTheDayAttemptRequest& request);  // "SQOTD/{SQOTDR}"

  // "2025-12-23"
  static std::string day(std::int64_t seconds);

 private:
  // Today's question id and item, chosen on the day's first request.
  std::pair<std::int64_t, std::int64_t> todaysQuestion(Transaction& tx);

  Database& db_;
  ExamStore& store_;
  AccountService& accounts_;
};

}  // namespace zaviro::devserver
