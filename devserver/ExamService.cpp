/*
 * Carries an exam from opening to finish: opening draws items and stores them as a scope, starting
 * adds or resumes an attempt on that scope, item requests record replies, and finishing stamps the
 * attempt and counts its right answers. Opening, starting and finishing each work in one
 * transaction that commits at the end. Replies and times go through the AnswerWriter instead,
 * after checks against the attempts and plans held by the store. The two paths meet in the finish
 * time, which is written to the database and then given to the store, so that later item requests
 * see it.
 */
#include "ExamService.h"

#include "Answers.h"
#include "Secrets.h"
#include "Subjects.h"
#include "wire/JsonMapper.h"

namespace zaviro::devserver {

namespace reasons = wire::Enumerations::WebRequestReasonList;
namespace status = wire::Enumerations::LevelStatus;

namespace {

// A free random id in [kMinRandomId, kMaxRandomId] for `table`; 0 when none
// was found (the range is large enough that this does not happen).
std::int64_t freshId(Transaction& tx, std::string_view existsSql) {
  // Returns the first drawn id for which the lookup finds no row. After sixteen taken ids it gives
  // up, and callers must check for 0, because a scope id of 0 stands for a level that was not
  // opened.
  for (int tries = 0; tries < 16; ++tries) {
    const std::int64_t id = Secrets::randomId(ExamStore::kMinRandomId, ExamStore::kMaxRandomId);
    if (!tx.scalar(existsSql, id)) return id;
  }
  return 0;
}

}  // namespace

// Everything from the account lookup to the answer runs in one transaction that is committed last,
// so an early return leaves without a commit. The questions in the answer come from the stored
// plan, not from the picks, and so carry the order that later requests will see.
wire::UnlockLevelResponse ExamService::openLevel(const wire::UnLockLevelRequest& request,
                                                 bool stageExam) {
  using Answer = wire::UnlockLevelResponse;
  // A module of 0 is refused here, while finish and recordAndFind let it pass.
  if (request.UserProfileId <= 0 || request.RelationGameLevelandStageId <= 0 ||
      request.CatExamModuleId == 0)
    return Answers::with<Answer>(reasons::EmptyParameters);
  if (request.CatExamModuleId != Subjects::kQudratModule)
    return Answers::with<Answer>(reasons::InvalidExamModuleId);
  const auto level = store_.catalogue().level(request.RelationGameLevelandStageId);
  // The flag must agree with the level in both directions: the start or end level is refused as a
  // subject level, and a subject level is refused as a stage exam.
  const bool isStage = request.RelationGameLevelandStageId == Subjects::kStartLevelId ||
                       request.RelationGameLevelandStageId == Subjects::kEndLevelId;
  if (!level || isStage != stageExam)
    return Answers::with<Answer>(reasons::InvalidRelationGameLevelandStageId);

  Transaction tx(db_);
  auto account = accounts_.accountOfProfile(tx, request.UserProfileId);
  // Tested before the account itself, so that a failed read is answered as a database error and
  // not as an unknown account.
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  if (!account || !account->verified) return Answers::with<Answer>(reasons::Error);
  if (account->module != Subjects::kQudratModule)
    return Answers::with<Answer>(reasons::InvalidExamModuleId);

  // Only a level without a scope goes on, through the default branch. This keeps one scope for a
  // user and level, which levelState counts on when it looks up a single scope id.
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

  // The seed is drawn anew for each call, so the choice does not follow from the user and level
  // alone.
  const auto picks =
      generator_.generate(*level, store_.itemsSeen(tx, request.UserProfileId),
                          static_cast<std::uint64_t>(Secrets::randomId(1, INT64_MAX)));
  if (picks.empty()) return Answers::with<Answer>(reasons::Error);
  const std::int64_t scopeId = freshId(tx, "SELECT 1 FROM ExamScope WHERE Id = ?");
  if (scopeId == 0) return Answers::with<Answer>(reasons::Error);
  // The scope row goes in first because the course and item rows below carry its id.
  tx.exec(
      "INSERT INTO ExamScope(Id, UserProfileId, RelationGameLevelandStageId, CreatedAt) VALUES "
      "(?, ?, ?, ?)",
      scopeId, request.UserProfileId, level->Id, store_.clock().nowSeconds());
  // Maps a course to the id of its ExamScopeCourse row, which is inserted when the course first
  // turns up. Picks of courses 3, 5, 3 insert two rows, and the third item reuses the id of the
  // first.
  std::map<std::int32_t, std::int64_t> courseScopes;
  int order = 0;
  for (const auto& pick : picks) {
    const Subject* subject = Subjects::byStage(pick.stageId);
    // Items whose stage belongs to no subject share course 0, and with it one course row.
    const std::int32_t courseId = subject ? subject->courseId : 0;
    auto it = courseScopes.find(courseId);
    if (it == courseScopes.end()) {
      const auto courseScope = tx.scalar(
          "INSERT INTO ExamScopeCourse(ExamScopeMainId, CourseId) VALUES (?, ?) RETURNING Id",
          scopeId, courseId);
      it = courseScopes.emplace(courseId, courseScope.value_or(0)).first;
    }
    // The order is raised before use and so starts at 1. The plan sorts by it, which puts the item
    // with order 1 at index 0.
    tx.exec(
        "INSERT INTO ExamScopeItem(ExamScopeMainId, ItemOrder, AssessmentItemId, "
        "ExamScopeCourseId) VALUES (?, ?, ?, ?)",
        scopeId, ++order, pick.itemId, it->second);
  }
  // Must use this same transaction, as the new rows are not committed yet.
  auto plan = store_.plan(tx, scopeId);
  if (!plan) return Answers::with<Answer>(reasons::SQLException);
  // Read again because the state from above was taken before the scope existed and would still
  // report the level as locked.
  const auto newState = store_.levelState(tx, request.UserProfileId, level->Id);
  Answer answer = Answers::success<Answer>();
  answer.UserProfileId = request.UserProfileId;
  answer.RelationGameLevelandStageId = level->Id;
  answer.ExamScopeMainId = scopeId;
  std::vector<wire::ExamQuestion> questions;
  // No replies exist yet, so the questions are built with an empty answer map and without
  // outcomes.
  for (std::size_t i = 0; i < plan->items.size(); ++i)
    questions.push_back(store_.question(*plan, i, {}, false));
  answer.ExamQuestions = std::move(questions);
  // Section, minutes and seconds are 0 since opening a level does not start an attempt; startExam
  // does that.
  answer.ExamAttempt =
      wire::ExamAttempt{scopeId, static_cast<std::int32_t>(level->TotalTime), 0, 0, 0};
  answer.ExamAttemptDetails = std::vector<wire::ExamAttemptDetails>{};
  answer.RelationGameLevelandStageData =
      store_.levelRecord(tx, level->Id, request.UserProfileId, newState);
  answer.CourseExperty = store_.skills(*plan);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  return answer;
}

// Resumes the latest attempt if it is still open, otherwise begins a new one. The user is taken
// from the plan's owner, as the request names only the exam.
wire::UnlockLevelResponse ExamService::startExam(std::int64_t scopeId, std::int64_t module,
                                                 std::int64_t flag) {
  using Answer = wire::UnlockLevelResponse;
  if (scopeId <= 0 || module == 0 || (flag != 0 && flag != 1))
    return Answers::with<Answer>(reasons::EmptyParameters);
  if (module != Subjects::kQudratModule) return Answers::with<Answer>(reasons::InvalidExamModuleId);
  Transaction tx(db_);
  auto plan = store_.plan(tx, scopeId);
  // A null plan can mean an unknown scope or a failed read, so the transaction is asked first to
  // tell them apart.
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  if (!plan) return Answers::with<Answer>(reasons::Error);
  auto state = store_.levelState(tx, plan->ownerId, plan->levelId);
  // With attempt 2 finished, a new row gets number 3; with attempt 2 still open, nothing is
  // inserted and its section, time and replies are sent back.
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
    // The insert sets neither section, time nor Seq, so the state is read back to get them along
    // with the new attempt.
    state = store_.levelState(tx, plan->ownerId, plan->levelId);
  }
  if (!state.latest) return Answers::with<Answer>(reasons::SQLException);
  // Refers into `state`, which must not be assigned again below this point.
  const ExamStore::Attempt& attempt = *state.latest;
  // Answers belong to one attempt, so a retake starts with none although it has the same
  // questions.
  const auto given = store_.answers(tx, attempt.id);
  const auto level = store_.catalogue().level(plan->levelId);

  Answer answer = Answers::success<Answer>();
  answer.UserProfileId = plan->ownerId;
  answer.RelationGameLevelandStageId = plan->levelId;
  answer.ExamScopeMainId = scopeId;
  answer.ExamAttemptId = attempt.id;
  // With flag 0 the question list is left out, but the replies given so far still go out in the
  // details below.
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
  // Walks the plan and not the map, so the details follow exam order instead of item id. Questions
  // without a stored answer get no entry.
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

// With a limit of 25 minutes, 25:60 passes and 26:00 does not. 0:00 is refused, so a request that
// carries no time does not replace the stored one. An unknown level has limit 0, which leaves only
// 0:01 to 0:60. The result decides only whether the time is stored; the rest of the write goes
// ahead.
bool ExamService::plausibleTime(const ExamPlan& plan, std::int32_t minutes,
                                std::int32_t seconds) const {
  const auto level = store_.catalogue().level(plan.levelId);
  const std::int32_t limit = level ? static_cast<std::int32_t>(level->TotalTime) : 0;
  return minutes >= 0 && minutes <= limit && seconds >= 0 && seconds <= 60 &&
         (minutes != 0 || seconds != 0);
}

// On false the callers pass section 0 and carry on, so an odd section does not cost the user the
// reply sent with it. Items that the bank does not hold are skipped.
bool ExamService::knownSection(const ExamPlan& plan, std::int32_t section) const {
  // A section is named by the objective of its questions; anything else is
  // not stored (0 keeps what is stored).
  if (section == 0) return true;
  for (const auto& planned : plan.items)
    if (const BankItem* item = store_.bank().item(planned.itemId);
        item != nullptr && item->objectiveId == section)
      return true;
  return false;
}

// Turns the write's outcome into a reason and the session flags. Stored sets both flags, Refused
// means checked but not held, and Failed clears both, which leaves the session still to be checked
// by the caller.
std::int32_t ExamService::record(AnswerWriter::Write& write, SessionCheck& session) {
  write.sessionKey = session.key;
  const auto outcome = writer_.write(write);
  session.checked = outcome != AnswerWriter::Outcome::Failed;
  session.held = outcome == AnswerWriter::Outcome::Stored;
  switch (outcome) {
    case AnswerWriter::Outcome::Stored:
      return reasons::Success;
    case AnswerWriter::Outcome::Refused:
      return reasons::Error;  // answered as a refused request
    case AnswerWriter::Outcome::Failed:
      break;
  }
  return reasons::SQLException;
}

// The window includes its last second: for a finish at 1000 an answer at 1060 is taken and one at
// 1061 is not. It must also name an item, carry a real reply and ask for no next item, so a skip
// does not land late. Neither time nor section is passed on.
std::int32_t ExamService::lateAnswer(const wire::ExamAssessmentItemRequest& request,
                                     std::int64_t attemptSeq, std::int64_t finishedAt, bool correct,
                                     SessionCheck& session) {
  // Only a late answer to a question left open still lands.
  const bool late = store_.clock().nowSeconds() - finishedAt <= kLateAnswerSeconds;
  if (!late || request.AttemptednAssessmentItemId == 0 || request.ReplyOptionId == 0 ||
      request.NextnAssessmentItemId != -100)
    return reasons::Error;
  AnswerWriter::Write w;
  w.attemptId = request.ExamAttemptId;
  w.attemptSeq = attemptSeq;
  w.itemId = request.AttemptednAssessmentItemId;
  w.reply = request.ReplyOptionId;
  w.correct = correct;
  return record(w, session);
}

// All checks come before the write, so a request refused by one of them records nothing. The next
// item is handed out only when the write was stored.
std::pair<std::int32_t, const BankItem*> ExamService::recordAndFind(
    const wire::ExamAssessmentItemRequest& request, SessionCheck& session) {
  constexpr std::int64_t kNoNextItem = -100;
  // A next item of 0 counts as a missing parameter; -100 is the way to ask for none.
  if (request.ExamAttemptId <= 0 || request.NextnAssessmentItemId == 0)
    return {reasons::EmptyParameters, nullptr};
  if (request.CatExamModuleId != 0 && request.CatExamModuleId != Subjects::kQudratModule)
    return {reasons::InvalidExamModuleId, nullptr};

  // Everything this busiest request checks is in memory; its write joins
  // the next group commit.
  const auto attempt = store_.attemptMeta(request.ExamAttemptId);
  if (!attempt) return {reasons::Error, nullptr};
  const auto plan = store_.plan(attempt->scopeId);
  if (!plan) return {reasons::SQLException, nullptr};

  const BankItem* next = nullptr;
  // Looked up before the write, so that a reply is not recorded for a request whose next item
  // cannot be served. The item must be in this exam's plan as well as in the bank.
  if (request.NextnAssessmentItemId != kNoNextItem) {
    if (plan->indexOf(request.NextnAssessmentItemId) < 0) return {reasons::Error, nullptr};
    next = store_.bank().item(request.NextnAssessmentItemId);
    if (next == nullptr) return {reasons::Error, nullptr};
  }
  const std::int64_t reported = request.AttemptednAssessmentItemId;
  // An item of 0 means that no answer is reported. A reply of 0 is let through as a skip; any
  // other reply must be one of the item's own options.
  if (reported != 0) {
    if (plan->indexOf(reported) < 0) return {reasons::Error, nullptr};
    if (request.ReplyOptionId != 0 && !store_.bank().hasOption(reported, request.ReplyOptionId))
      return {reasons::Error, nullptr};
  }
  // Decided here from the bank and stored with the reply; finish later only counts the stored
  // flags. The test against 0 keeps a skip from counting as right.
  const bool correct =
      request.ReplyOptionId != 0 && request.ReplyOptionId == store_.bank().correctOption(reported);
  // A finished attempt gets no further item. Once its outcome was shown no reply is taken either,
  // since the right option is then known.
  if (attempt->finishedAt) {
    if (attempt->revealed) return {reasons::Error, nullptr};
    return {lateAnswer(request, attempt->seq, *attempt->finishedAt, correct, session), nullptr};
  }

  AnswerWriter::Write w;
  w.attemptId = request.ExamAttemptId;
  w.attemptSeq = attempt->seq;
  w.itemId = reported;
  w.reply = request.ReplyOptionId;
  w.correct = correct;
  // Minutes and seconds are copied in either case; this flag says whether they may be stored.
  w.storeTime =
      plausibleTime(*plan, request.ConsumedTimeMinutePart, request.ConsumedTimeSecondPart);
  w.minutes = request.ConsumedTimeMinutePart;
  w.seconds = request.ConsumedTimeSecondPart;
  w.section = knownSection(*plan, request.AttemptedSection) ? request.AttemptedSection : 0;
  const std::int32_t recorded = record(w, session);
  return {recorded, recorded == reasons::Success ? next : nullptr};
}

// A success without a next item, as when the last reply is sent with -100, is answered by a plain
// success record; only a found item uses the ready-made text.
std::string ExamService::nextItemJson(const wire::ExamAssessmentItemRequest& request, int& reason,
                                      SessionCheck& session) {
  const auto [outcome, next] = recordAndFind(request, session);
  reason = outcome;
  if (outcome != reasons::Success || next == nullptr)
    return wire::toJson(Answers::with<wire::ExamAssessmentItemResponse>(outcome));
  return store_.examItemJson(*next);
}

// The answer starts as an error and turns to success only at the end, so each early return reports
// failure.
wire::ExamAttemptTimeResponse ExamService::updateTime(
    const wire::ExamAssessmentItemRequest& request) {
  wire::ExamAttemptTimeResponse answer;
  answer.Status = wire::Enumerations::WebRequestStatusList::Error;
  if (request.ExamAttemptId <= 0) return answer;
  const auto attempt = store_.attemptMeta(request.ExamAttemptId);
  if (!attempt || attempt->finishedAt) return answer;
  const auto plan = store_.plan(attempt->scopeId);
  if (!plan) return answer;
  // No item or reply is set: this write is about time and section alone.
  AnswerWriter::Write w;
  w.attemptId = request.ExamAttemptId;
  w.attemptSeq = attempt->seq;
  w.storeTime =
      plausibleTime(*plan, request.ConsumedTimeMinutePart, request.ConsumedTimeSecondPart);
  w.minutes = request.ConsumedTimeMinutePart;
  w.seconds = request.ConsumedTimeSecondPart;
  w.section = knownSection(*plan, request.AttemptedSection) ? request.AttemptedSection : 0;
  if (writer_.write(w) != AnswerWriter::Outcome::Stored) return answer;
  // The answer is read back after the write and not copied from the request, because the two can
  // differ: a report of 0:00 or an unknown section is not stored.
  Transaction tx(db_);
  auto stored = store_.attempt(tx, request.ExamAttemptId);
  const auto level = store_.catalogue().level(plan->levelId);
  if (!stored) return answer;
  answer.ExamScopeMainId = static_cast<std::int32_t>(plan->scopeId);
  answer.TotalInterval = level ? static_cast<std::int32_t>(level->TotalTime) : 0;
  answer.AttemptedSection = stored->section;
  answer.ConsumedTimeMinutePart = stored->minutes;
  answer.ConsumedTimeSecondPart = stored->seconds;
  answer.Status = wire::Enumerations::WebRequestStatusList::Success;
  return answer;
}

// Sending a finish again is harmless: the first finish time and score stay and success is
// answered.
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
  const std::int64_t now = store_.clock().nowSeconds();
  // The score is counted inside the update from the answers stored for this attempt, so 14 rows
  // marked correct give 14; skips and open questions add nothing.
  tx.exec(
      "UPDATE ExamAttempt SET FinishedAt = ?, CorrectQuestions = (SELECT COUNT(*) FROM "
      "ExamAnswer WHERE AttemptSeq = ExamAttempt.Seq AND IsCorrect = 1) WHERE Id = ?",
      now, attempt->id);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  // Comes after the commit, so that memory does not show a finish the database failed to keep.
  // lateAnswer measures its window from this same time.
  store_.rememberFinished(attempt->id, now);  // still under the database lock
  return Answers::success<Answer>();
}

}  // namespace zaviro::devserver
