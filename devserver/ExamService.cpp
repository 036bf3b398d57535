#include "ExamService.h"

#include "Answers.h"
#include "Secrets.h"
#include "Subjects.h"

namespace zaviro::devserver {

namespace reasons = wire::Enumerations::WebRequestReasonList;
namespace status = wire::Enumerations::LevelStatus;

namespace {

// A free random id in [kMinRandomId, kMaxRandomId] for `table`; 0 when none
// was found (the range is large enough that this does not happen).
std::int64_t freshId(Transaction& tx, std::string_view existsSql) {
  for (int tries = 0; tries < 16; ++tries) {
    const std::int64_t id = Secrets::randomId(ExamStore::kMinRandomId, ExamStore::kMaxRandomId);
    if (!tx.scalar(existsSql, id)) return id;
  }
  return 0;
}

}  // namespace

wire::UnlockLevelResponse ExamService::openLevel(const wire::UnLockLevelRequest& request,
                                                 bool stageExam) {
  using Answer = wire::UnlockLevelResponse;
  if (request.UserProfileId <= 0 || request.RelationGameLevelandStageId <= 0 ||
      request.CatExamModuleId == 0)
    return Answers::with<Answer>(reasons::EmptyParameters);
  if (request.CatExamModuleId != Subjects::kQudratModule)
    return Answers::with<Answer>(reasons::InvalidExamModuleId);
  const auto level = store_.catalogue().level(request.RelationGameLevelandStageId);
  const bool isStage = request.RelationGameLevelandStageId == Subjects::kStartLevelId ||
                       request.RelationGameLevelandStageId == Subjects::kEndLevelId;
  if (!level || isStage != stageExam)
    return Answers::with<Answer>(reasons::InvalidRelationGameLevelandStageId);

  Transaction tx(db_);
  auto account = accounts_.accountOfProfile(tx, request.UserProfileId);
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  if (!account || !account->verified) return Answers::with<Answer>(reasons::Error);
  if (account->module != Subjects::kQudratModule)
    return Answers::with<Answer>(reasons::InvalidExamModuleId);

  const auto state = store_.levelState(tx, request.UserProfileId, level->Id);
  switch (state.levelStatus()) {
    case status::AVAILABLE:
      return Answers::with<Answer>(stageExam ? reasons::ExamAlreadyGenerated
                                             : reasons::ExamAlreadyUnlocked);
    case status::INPROGRESS:
      return Answers::with<Answer>(reasons::ExamAttemptInProgress);
    case status::COMPLETED:
      return Answers::with<Answer>(reasons::ExamCompleted);
    default:
      break;
  }

  const auto picks = generator_.generate(*level, store_.itemsSeen(tx, request.UserProfileId),
                                         static_cast<std::uint64_t>(Secrets::randomId(1, INT64_MAX)));
  if (picks.empty()) return Answers::with<Answer>(reasons::Error);
  const std::int64_t scopeId = freshId(tx, "SELECT 1 FROM ExamScope WHERE Id = ?");
  if (scopeId == 0) return Answers::with<Answer>(reasons::Error);
  tx.exec(
      "INSERT INTO ExamScope(Id, UserProfileId, RelationGameLevelandStageId, CreatedAt) VALUES "
      "(?, ?, ?, ?)",
      scopeId, request.UserProfileId, level->Id, store_.clock().nowSeconds());
  std::map<std::int32_t, std::int64_t> courseScopes;
  int order = 0;
  for (const auto& pick : picks) {
    const Subject* subject = Subjects::byStage(pick.stageId);
    const std::int32_t courseId = subject ? subject->courseId : 0;
    auto it = courseScopes.find(courseId);
    if (it == courseScopes.end()) {
      tx.exec("INSERT INTO ExamScopeCourse(ExamScopeMainId, CourseId) VALUES (?, ?)", scopeId,
              courseId);
      it = courseScopes.emplace(courseId, tx.lastInsertId()).first;
    }
    tx.exec(
        "INSERT INTO ExamScopeItem(ExamScopeMainId, ItemOrder, AssessmentItemId, "
        "ExamScopeCourseId) VALUES (?, ?, ?, ?)",
        scopeId, ++order, pick.itemId, it->second);
  }
  auto plan = store_.plan(tx, scopeId);
  if (!plan) return Answers::with<Answer>(reasons::SQLException);
  const auto newState = store_.levelState(tx, request.UserProfileId, level->Id);
  Answer answer = Answers::success<Answer>();
  answer.UserProfileId = request.UserProfileId;
  answer.RelationGameLevelandStageId = level->Id;
  answer.ExamScopeMainId = scopeId;
  std::vector<wire::ExamQuestion> questions;
  for (std::size_t i = 0; i < plan->items.size(); ++i)
    questions.push_back(store_.question(*plan, i, {}, false));
  answer.ExamQuestions = std::move(questions);
  answer.ExamAttempt = wire::ExamAttempt{scopeId, static_cast<std::int32_t>(level->TotalTime), 0, 0, 0};
  answer.ExamAttemptDetails = std::vector<wire::ExamAttemptDetails>{};
  answer.RelationGameLevelandStageData =
      store_.levelRecord(tx, level->Id, request.UserProfileId, newState);
  answer.CourseExperty = store_.skills(*plan);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  return answer;
}

wire::UnlockLevelResponse ExamService::startExam(std::int64_t scopeId, std::int64_t module,
                                                 std::int64_t flag) {
  using Answer = wire::UnlockLevelResponse;
  if (scopeId <= 0 || module == 0 || (flag != 0 && flag != 1))
    return Answers::with<Answer>(reasons::EmptyParameters);
  if (module != Subjects::kQudratModule) return Answers::with<Answer>(reasons::InvalidExamModuleId);
  Transaction tx(db_);
  auto plan = store_.plan(tx, scopeId);
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  if (!plan) return Answers::with<Answer>(reasons::Error);
  auto state = store_.levelState(tx, plan->ownerId, plan->levelId);
  if (!state.latest || state.latest->finishedAt) {
    // No attempt yet, or the last one is finished: a new attempt (a retake
    // keeps the same questions).
    const std::int64_t attemptId = freshId(tx, "SELECT 1 FROM ExamAttempt WHERE Id = ?");
    if (attemptId == 0) return Answers::with<Answer>(reasons::Error);
    tx.exec(
        "INSERT INTO ExamAttempt(Id, ExamScopeMainId, UserProfileId, AttemptNumber, StartedAt) "
        "VALUES (?, ?, ?, ?, ?)",
        attemptId, scopeId, plan->ownerId, state.latest ? state.latest->number + 1 : 1,
        store_.clock().nowSeconds());
    state = store_.levelState(tx, plan->ownerId, plan->levelId);
  }
  if (!state.latest) return Answers::with<Answer>(reasons::SQLException);
  const ExamStore::Attempt& attempt = *state.latest;
  const auto given = store_.answers(tx, attempt.id);
  const auto level = store_.catalogue().level(plan->levelId);

  Answer answer = Answers::success<Answer>();
  answer.UserProfileId = plan->ownerId;
  answer.RelationGameLevelandStageId = plan->levelId;
  answer.ExamScopeMainId = scopeId;
  answer.ExamAttemptId = attempt.id;
  if (flag == 1) {
    std::vector<wire::ExamQuestion> questions;
    for (std::size_t i = 0; i < plan->items.size(); ++i)
      questions.push_back(store_.question(*plan, i, given, false));
    answer.ExamQuestions = std::move(questions);
  }
  answer.ExamAttempt =
      wire::ExamAttempt{scopeId, level ? static_cast<std::int32_t>(level->TotalTime) : 0,
                        attempt.section, attempt.minutes, attempt.seconds};
  // Whether an answer was right stays unknown until the attempt is finished.
  std::vector<wire::ExamAttemptDetails> details;
  for (const auto& planned : plan->items)
    if (auto it = given.find(planned.itemId); it != given.end())
      details.push_back(wire::ExamAttemptDetails{planned.itemId, false, it->second.reply});
  answer.ExamAttemptDetails = std::move(details);
  answer.RelationGameLevelandStageData =
      store_.levelRecord(tx, plan->levelId, plan->ownerId, state);
  answer.CourseExperty = store_.skills(*plan);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  return answer;
}

void ExamService::recordTime(Transaction& tx, const ExamStore::Attempt& attempt,
                             const ExamPlan& plan, std::int32_t minutes, std::int32_t seconds,
                             std::int32_t section) {
  const auto level = store_.catalogue().level(plan.levelId);
  const std::int32_t limit = level ? static_cast<std::int32_t>(level->TotalTime) : 0;
  // The app reports 60 - the seconds left, so 60 is a valid seconds part.
  const bool plausible = minutes >= 0 && minutes <= limit && seconds >= 0 && seconds <= 60;
  if (plausible && (minutes != 0 || seconds != 0))
    tx.exec(
        "UPDATE ExamAttempt SET ConsumedTimeMinutePart = ?, ConsumedTimeSecondPart = ? WHERE Id "
        "= ?",
        minutes, seconds, attempt.id);
  if (section != 0)
    tx.exec("UPDATE ExamAttempt SET AttemptedSection = ? WHERE Id = ?", section, attempt.id);
}

wire::ExamAssessmentItemResponse ExamService::nextItem(
    const wire::ExamAssessmentItemRequest& request) {
  using Answer = wire::ExamAssessmentItemResponse;
  constexpr std::int64_t kNoNextItem = -100;
  if (request.ExamAttemptId <= 0 || request.NextnAssessmentItemId == 0)
    return Answers::with<Answer>(reasons::EmptyParameters);
  if (request.CatExamModuleId != 0 && request.CatExamModuleId != Subjects::kQudratModule)
    return Answers::with<Answer>(reasons::InvalidExamModuleId);

  Transaction tx(db_);
  auto attempt = store_.attempt(tx, request.ExamAttemptId);
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  if (!attempt) return Answers::with<Answer>(reasons::Error);
  auto plan = store_.plan(tx, attempt->scopeId);
  if (!plan) return Answers::with<Answer>(reasons::SQLException);

  const BankItem* next = nullptr;
  if (request.NextnAssessmentItemId != kNoNextItem) {
    if (plan->indexOf(request.NextnAssessmentItemId) < 0)
      return Answers::with<Answer>(reasons::Error);
    next = store_.bank().item(request.NextnAssessmentItemId);
    if (next == nullptr) return Answers::with<Answer>(reasons::Error);
  }
  const std::int64_t reported = request.AttemptednAssessmentItemId;
  if (reported != 0) {
    if (plan->indexOf(reported) < 0) return Answers::with<Answer>(reasons::Error);
    if (request.ReplyOptionId != 0 && !store_.bank().hasOption(reported, request.ReplyOptionId))
      return Answers::with<Answer>(reasons::Error);
  }
  const bool correct =
      request.ReplyOptionId != 0 && request.ReplyOptionId == store_.bank().correctOption(reported);

  if (attempt->finishedAt) {
    // Only a late answer to a question left open still lands.
    const bool late = store_.clock().nowSeconds() - *attempt->finishedAt <= kLateAnswerSeconds;
    if (!late || reported == 0 || request.ReplyOptionId == 0 || next != nullptr)
      return Answers::with<Answer>(reasons::Error);
    tx.exec(
        "INSERT INTO ExamAnswer(ExamAttemptId, AssessmentItemId, ReplyOptionId, IsCorrect) "
        "VALUES (?, ?, ?, ?) ON CONFLICT(ExamAttemptId, AssessmentItemId) DO UPDATE SET "
        "ReplyOptionId = excluded.ReplyOptionId, IsCorrect = excluded.IsCorrect WHERE "
        "ReplyOptionId = 0",
        attempt->id, reported, request.ReplyOptionId, correct ? 1 : 0);
    tx.exec(
        "UPDATE ExamAttempt SET CorrectQuestions = (SELECT COUNT(*) FROM ExamAnswer WHERE "
        "ExamAttemptId = ? AND IsCorrect = 1) WHERE Id = ?",
        attempt->id, attempt->id);
    if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
    return Answers::success<Answer>();
  }

  if (reported != 0)
    tx.exec(
        "INSERT INTO ExamAnswer(ExamAttemptId, AssessmentItemId, ReplyOptionId, IsCorrect) "
        "VALUES (?, ?, ?, ?) ON CONFLICT(ExamAttemptId, AssessmentItemId) DO UPDATE SET "
        "ReplyOptionId = excluded.ReplyOptionId, IsCorrect = excluded.IsCorrect",
        attempt->id, reported, request.ReplyOptionId, correct ? 1 : 0);
  recordTime(tx, *attempt, *plan, request.ConsumedTimeMinutePart, request.ConsumedTimeSecondPart,
             request.AttemptedSection);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);

  if (next == nullptr) return Answers::success<Answer>();
  // The correct option stays unmarked while the attempt runs.
  Answer answer = store_.content(*next, false);
  answer.Status = wire::Enumerations::WebRequestStatusList::Success;
  answer.Reason = reasons::Success;
  return answer;
}

wire::ExamAttemptTimeResponse ExamService::updateTime(
    const wire::ExamAssessmentItemRequest& request) {
  wire::ExamAttemptTimeResponse answer;
  answer.Status = wire::Enumerations::WebRequestStatusList::Error;
  if (request.ExamAttemptId <= 0) return answer;
  Transaction tx(db_);
  auto attempt = store_.attempt(tx, request.ExamAttemptId);
  if (!attempt || attempt->finishedAt) return answer;
  auto plan = store_.plan(tx, attempt->scopeId);
  if (!plan) return answer;
  recordTime(tx, *attempt, *plan, request.ConsumedTimeMinutePart, request.ConsumedTimeSecondPart,
             request.AttemptedSection);
  auto updated = store_.attempt(tx, attempt->id);
  const auto level = store_.catalogue().level(plan->levelId);
  if (!updated || !tx.commit()) return answer;
  answer.ExamScopeMainId = static_cast<std::int32_t>(plan->scopeId);
  answer.TotalInterval = level ? static_cast<std::int32_t>(level->TotalTime) : 0;
  answer.AttemptedSection = updated->section;
  answer.ConsumedTimeMinutePart = updated->minutes;
  answer.ConsumedTimeSecondPart = updated->seconds;
  answer.Status = wire::Enumerations::WebRequestStatusList::Success;
  return answer;
}

wire::ServerResponse ExamService::finish(const wire::FinishExamRequest& request) {
  using Answer = wire::ServerResponse;
  if (request.ExamAttemptId <= 0 || request.UserProfileId <= 0)
    return Answers::with<Answer>(reasons::EmptyParameters);
  if (request.CatExamModuleId != 0 && request.CatExamModuleId != Subjects::kQudratModule)
    return Answers::with<Answer>(reasons::InvalidExamModuleId);
  Transaction tx(db_);
  auto attempt = store_.attempt(tx, request.ExamAttemptId);
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  // Another user's attempt reads as an unknown one.
  if (!attempt || attempt->ownerId != request.UserProfileId)
    return Answers::with<Answer>(reasons::Error);
  if (attempt->finishedAt) return Answers::success<Answer>();  // the app may send it again
  tx.exec(
      "UPDATE ExamAttempt SET FinishedAt = ?, CorrectQuestions = (SELECT COUNT(*) FROM "
      "ExamAnswer WHERE ExamAttemptId = ? AND IsCorrect = 1) WHERE Id = ?",
      store_.clock().nowSeconds(), attempt->id, attempt->id);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  return Answers::success<Answer>();
}

}  // namespace zaviro::devserver
