/*
 * Picks one question per local day, stores the pick in QuestionOfTheDay and lets a profile answer
 * it once. today() and answer() both go through todaysQuestion() inside their transaction, so the
 * first request of a day creates the row and later ones read it back. Both build the question's
 * content only after the commit has succeeded.
 */
#include "QuestionOfTheDayService.h"

#include <ctime>

#include "Answers.h"

namespace zaviro::devserver {

namespace reasons = wire::Enumerations::WebRequestReasonList;

// The text is also the lookup key in the Day column, so another format would no longer match
// stored rows. localtime_r fills a local tm, so concurrent requests share no buffer.
std::string QuestionOfTheDayService::day(std::int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
  return buffer;
}

std::pair<std::int64_t, std::int64_t> QuestionOfTheDayService::todaysQuestion(Transaction& tx) {
  const std::string today = day(store_.clock().nowSeconds());
  {
    // A stored row wins over the calculation below, so a bank that changes during the day does not
    // change the day's question.
    Statement& s =
        tx.query("SELECT Id, AssessmentItemId FROM QuestionOfTheDay WHERE Day = ?", today);
    if (s.next()) {
      std::pair<std::int64_t, std::int64_t> found{s.i64(0), s.i64(1)};
      s.reset();
      return found;
    }
  }
  // Questions that stand alone with four options (the page keeps four).
  std::vector<std::int64_t> eligible;
  for (const auto& item : store_.bank().items())
    if (item.vignetteId == 0 && item.options.size() == 4 && store_.bank().drawn(item.id))
      eligible.push_back(item.id);
  // Nothing is stored when no question qualifies, so a later request tries again. The zero ids
  // never match in answer(), which requires positive ones.
  if (eligible.empty()) return {0, 0};
  // The day picks the question, so it does not depend on who asks first;
  // days in turn walk through the bank in a scattered order.
  const std::int64_t dayNumber = store_.clock().nowSeconds() / 86400;
  // With 7 eligible questions the multiplier leaves remainder 5, so the index moves on by 5 each
  // day: 0, 5, 3, 1, 6, 4, 2, then 0 again.
  const std::size_t index = static_cast<std::size_t>(
      (static_cast<std::uint64_t>(dayNumber) * 2654435761u) % eligible.size());
  const auto id =
      tx.scalar("INSERT INTO QuestionOfTheDay(Day, AssessmentItemId) VALUES (?, ?) RETURNING Id",
                today, eligible[index]);
  return {id.value_or(0), eligible[index]};
}

wire::ExamAssessmentItemResponse QuestionOfTheDayService::today(std::int64_t profileId) {
  using Answer = wire::ExamAssessmentItemResponse;
  if (profileId <= 0) return Answers::with<Answer>(reasons::EmptyParameters);
  Transaction tx(db_);
  auto account = accounts_.accountOfProfile(tx, profileId);
  // ok() is asked before the empty account is judged, so a database failure is not reported as an
  // unknown profile.
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  if (!account) return Answers::with<Answer>(reasons::Error);
  const auto [questionId, itemId] = todaysQuestion(tx);
  const auto reply = tx.scalar(
      "SELECT ReplyOptionId FROM QuestionOfTheDayAnswer WHERE QuestionOfTheDayId = ? AND "
      "UserProfileId = ?",
      questionId, profileId);
  // Needed even though this looks like a read: todaysQuestion() may have inserted the day's row.
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  const BankItem* item = store_.bank().item(itemId);
  if (item == nullptr) return Answers::success<Answer>();  // nAssessmentItemId 0: none today
  // The correct option shows once the user has answered.
  Answer answer = store_.content(*item, reply.has_value());
  answer.QuestionOfTheDayId = questionId;
  answer.ReplyId = static_cast<std::int32_t>(reply.value_or(0));
  answer.Status = wire::Enumerations::WebRequestStatusList::Success;
  answer.Reason = reasons::Success;
  return answer;
}

wire::ExamAssessmentItemResponse QuestionOfTheDayService::answer(
    const wire::QuestionOfTheDayAttemptRequest& request) {
  using Answer = wire::ExamAssessmentItemResponse;
  // 0 cannot be a choice, since today() reports ReplyId 0 for a question not yet answered.
  if (request.UserProfileId <= 0 || request.QuestionOfTheDayId <= 0 ||
      request.nAssessmentItemId <= 0 || request.ReplyOptionId == 0)
    return Answers::with<Answer>(reasons::EmptyParameters);
  Transaction tx(db_);
  auto account = accounts_.accountOfProfile(tx, request.UserProfileId);
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  if (!account) return Answers::with<Answer>(reasons::Error);
  // A question fetched before midnight and answered after it is compared with the new day's
  // question and refused.
  const auto [questionId, itemId] = todaysQuestion(tx);
  // Only today's question, only its options, only once.
  if (questionId != request.QuestionOfTheDayId || itemId != request.nAssessmentItemId ||
      !store_.bank().hasOption(itemId, request.ReplyOptionId))
    return Answers::with<Answer>(reasons::Error);
  if (tx.scalar("SELECT 1 FROM QuestionOfTheDayAnswer WHERE QuestionOfTheDayId = ? AND "
                "UserProfileId = ?",
                questionId, request.UserProfileId))
    return Answers::with<Answer>(reasons::Error);
  tx.exec(
      "INSERT INTO QuestionOfTheDayAnswer(QuestionOfTheDayId, UserProfileId, ReplyOptionId, "
      "AnsweredAt) VALUES (?, ?, ?, ?)",
      questionId, request.UserProfileId, request.ReplyOptionId, store_.clock().nowSeconds());
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  const BankItem* item = store_.bank().item(itemId);
  Answer answer = item ? store_.content(*item, true) : Answer{};
  answer.QuestionOfTheDayId = questionId;
  answer.ReplyId = static_cast<std::int32_t>(request.ReplyOptionId);
  answer.Status = wire::Enumerations::WebRequestStatusList::Success;
  answer.Reason = reasons::Success;
  return answer;
}

}  // namespace zaviro::devserver
