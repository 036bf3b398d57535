/*
 * Serves the outcome of finished exam attempts: scores, the questions with their answers, single
 * explanations and study recommendations, plus the list of a user's attempts at a level. Requests
 * for one attempt pass through finishedAttempt(), which refuses a running attempt and marks a
 * finished one as revealed before its answers are read. The handlers share one order: check the
 * body, open a transaction, read through the store, commit, and return success only if the commit
 * worked.
 */
#include "ResultService.h"

#include "Answers.h"
#include "Catalogue.h"
#include "Subjects.h"

namespace zaviro::devserver {

namespace reasons = wire::Enumerations::WebRequestReasonList;
namespace sections = wire::Enumerations::ContentSectionMainTypes;

namespace {

// Module 0 passes as well as kQudratModule. The handlers use the module for this check alone, so
// it does not filter their results.
bool moduleOk(std::int64_t module) {
  return module == 0 || module == Subjects::kQudratModule;
}

std::string courseTitle(std::int32_t courseId) {
  const Subject* s = Subjects::byCourse(courseId);
  return s ? std::string(s->title) : std::string();
}

}  // namespace

// Returns either a reason code, which callers pass straight into their answer, or the attempt with
// its plan. The caller keeps the transaction and must commit it, or the Revealed mark in the row
// is not kept. A nonzero examScopeCourseId must belong to the plan; 0 stands for the whole exam.
std::variant<std::int32_t, ResultService::Finished> ResultService::finishedAttempt(
    Transaction& tx, std::int64_t examAttemptId, std::int64_t examScopeCourseId) {
  auto attempt = store_.attempt(tx, examAttemptId);
  if (!tx.ok()) return reasons::SQLException;
  if (!attempt) return reasons::Error;
  if (!attempt->finishedAt) return reasons::ExamAttemptInProgress;
  // Whatever is served from here shows outcomes: late answers close, in
  // this process and (through the row) in every other on the database.
  store_.rememberRevealed(attempt->id);
  // The Revealed = 0 condition makes repeated views of the same attempt leave the row untouched.
  tx.exec("UPDATE ExamAttempt SET Revealed = 1 WHERE Id = ? AND Revealed = 0", attempt->id);
  auto plan = store_.plan(tx, attempt->scopeId);
  if (!plan) return reasons::SQLException;
  if (examScopeCourseId != 0 && !plan->hasCourseScope(examScopeCourseId)) return reasons::Error;
  return Finished{std::move(*attempt), std::move(plan)};
}

wire::ExamResultResponse ResultService::result(const AttemptScopeBody& body) {
  using Answer = wire::ExamResultResponse;
  if (body.ExamAttemptId <= 0) return Answers::with<Answer>(reasons::EmptyParameters);
  if (!moduleOk(body.CatExamModuleId)) return Answers::with<Answer>(reasons::InvalidExamModuleId);
  Transaction tx(db_);
  auto found = finishedAttempt(tx, body.ExamAttemptId);
  if (auto* reason = std::get_if<std::int32_t>(&found)) return Answers::with<Answer>(*reason);
  // These names refer into found, which therefore has to live as long as attempt and plan are
  // used.
  auto& [attempt, plan] = std::get<Finished>(found);
  const auto given = store_.answers(tx, attempt.id);
  const auto level = store_.catalogue().level(plan->levelId);

  Answer answer = Answers::success<Answer>();
  answer.TotalQuestions = static_cast<std::int32_t>(plan->items.size());
  answer.CorrectQuestions = attempt.correct;
  answer.ExamAttemptId = attempt.id;
  answer.ExamScopeMainId = plan->scopeId;
  answer.TitleSLang = level ? Catalogue::title(*level) : std::string();
  answer.AttemptDateString = ExamStore::date(attempt.startedAt);
  const auto [highest, ownerIsTop] = store_.highestScore(tx, plan->levelId, attempt.ownerId);
  answer.HighestScore = highest;
  // The top scorer's id is given only when it is the attempt's owner; otherwise 0 is sent and not
  // another user's id.
  answer.HighestScorer = ownerIsTop ? attempt.ownerId : 0;
  std::vector<wire::ExamQuestion> questions;
  for (std::size_t i = 0; i < plan->items.size(); ++i)
    questions.push_back(store_.question(*plan, i, given, true));
  answer.QuestionsSummary = std::move(questions);
  std::vector<wire::ResultDetails> details;
  // One row per course of the plan, in plan order. A question without an entry in given raises the
  // total but not the correct count: 20 questions with 15 answered and 12 right give 12 of 20.
  for (const auto& course : plan->courses) {
    wire::ResultDetails row;
    row.ExamAttemptId = attempt.id;
    row.ExamScopeCourseId = course.courseScopeId;
    row.CourseTitleSlang = courseTitle(course.courseId);
    row.CourseId = course.courseId;
    for (const auto& planned : plan->items) {
      if (planned.courseScopeId != course.courseScopeId) continue;
      ++row.TotalQuestions;
      if (auto it = given.find(planned.itemId); it != given.end() && it->second.correct)
        ++row.CorrectQuestions;
    }
    details.push_back(std::move(row));
  }
  answer.ResultDetails = std::move(details);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  return answer;
}

// Like result(), but can be narrowed to one course scope, and it counts both totals from the
// questions it returns rather than taking the correct count from the stored attempt.
wire::ExamResultResponse ResultService::summary(const AttemptScopeBody& body) {
  using Answer = wire::ExamResultResponse;
  if (body.ExamAttemptId <= 0) return Answers::with<Answer>(reasons::EmptyParameters);
  if (!moduleOk(body.CatExamModuleId)) return Answers::with<Answer>(reasons::InvalidExamModuleId);
  Transaction tx(db_);
  auto found = finishedAttempt(tx, body.ExamAttemptId, body.ExamScopeCourseId);
  if (auto* reason = std::get_if<std::int32_t>(&found)) return Answers::with<Answer>(*reason);
  auto& [attempt, plan] = std::get<Finished>(found);
  const auto given = store_.answers(tx, attempt.id);
  const auto level = store_.catalogue().level(plan->levelId);

  Answer answer = Answers::success<Answer>();
  answer.ExamAttemptId = attempt.id;
  answer.ExamScopeMainId = plan->scopeId;
  answer.TitleSLang = level ? Catalogue::title(*level) : std::string();
  answer.AttemptDateString = ExamStore::date(attempt.startedAt);
  std::vector<wire::ExamQuestion> questions;
  // i stays the position in the whole plan even when other courses are skipped. If the chosen
  // course starts at the 21st question, the first call to question() gets 20, not 0.
  for (std::size_t i = 0; i < plan->items.size(); ++i) {
    if (body.ExamScopeCourseId != 0 && plan->items[i].courseScopeId != body.ExamScopeCourseId)
      continue;
    auto q = store_.question(*plan, i, given, true);
    ++answer.TotalQuestions;
    if (q.IsCorrect) ++answer.CorrectQuestions;
    questions.push_back(std::move(q));
  }
  answer.QuestionsSummary = std::move(questions);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  return answer;
}

wire::ExamAssessmentItemResponse ResultService::questionDetail(const QuestionDetailBody& body) {
  using Answer = wire::ExamAssessmentItemResponse;
  if (body.ExamAttemptId <= 0 || body.nAssessmentItemId <= 0)
    return Answers::with<Answer>(reasons::EmptyParameters);
  if (!moduleOk(body.CatExamModuleId)) return Answers::with<Answer>(reasons::InvalidExamModuleId);
  Transaction tx(db_);
  auto found = finishedAttempt(tx, body.ExamAttemptId);
  if (auto* reason = std::get_if<std::int32_t>(&found)) return Answers::with<Answer>(*reason);
  auto& [attempt, plan] = std::get<Finished>(found);
  // indexOf gives a negative value for a question outside this attempt's plan. The check below
  // keeps a finished attempt from opening explanations of other questions, and makes the cast to
  // size_t further down valid.
  const int index = plan->indexOf(body.nAssessmentItemId);
  const BankItem* item = store_.bank().item(body.nAssessmentItemId);
  if (index < 0 || item == nullptr) return Answers::with<Answer>(reasons::Error);
  const auto given = store_.answers(tx, attempt.id);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);

  Answer answer = store_.content(*item, true);
  // The review alone explains: an exam question or the question of the day
  // before it is answered must not give the answer away.
  if (!item->explanation.empty()) answer.RtfExplanation = item->explanation;
  answer.Status = wire::Enumerations::WebRequestStatusList::Success;
  answer.Reason = reasons::Success;
  wire::QuestionSummary summary;
  summary.nAssessmentItemId = item->id;
  summary.IsPairedItem = item->vignetteId != 0;
  summary.CourseTitleSLang = courseTitle(plan->items[static_cast<std::size_t>(index)].courseId);
  if (auto it = given.find(item->id); it != given.end()) {
    summary.ReplyOptionId = it->second.reply;
    summary.IsCorrect = it->second.correct;
  }
  // Counted from 1 over the whole plan, the same number recommendations() gives as QuestionNo.
  summary.QueastionNo = index + 1;
  answer.QuestionSummary = summary;
  return answer;
}

wire::AllExamAttemptsResponse ResultService::attempts(const AttemptsBody& body) {
  using Answer = wire::AllExamAttemptsResponse;
  if (body.UserProfileId <= 0 || body.RelationGameLevelandStageId <= 0)
    return Answers::with<Answer>(reasons::EmptyParameters);
  if (!moduleOk(body.CatExamModuleId)) return Answers::with<Answer>(reasons::InvalidExamModuleId);
  const auto level = store_.catalogue().level(body.RelationGameLevelandStageId);
  if (!level) return Answers::with<Answer>(reasons::InvalidRelationGameLevelandStageId);
  Transaction tx(db_);
  auto account = accounts_.accountOfProfile(tx, body.UserProfileId);
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  if (!account) return Answers::with<Answer>(reasons::Error);
  // Scope 0 means there is no exam to list for this user and level, which is a success with an
  // empty list.
  const auto state = store_.levelState(tx, body.UserProfileId, level->Id);
  std::vector<wire::AttemptList> list;
  if (state.scopeId != 0) {
    auto plan = store_.plan(tx, state.scopeId);
    Statement& s = tx.query(
        "SELECT Id, StartedAt, CorrectQuestions FROM ExamAttempt WHERE ExamScopeMainId = ? AND "
        "UserProfileId = ? AND FinishedAt IS NOT NULL ORDER BY AttemptNumber",
        state.scopeId, body.UserProfileId);
    while (s.next()) {
      wire::AttemptList entry;
      // Numbered by position in the list, not by the AttemptNumber column that orders it. If
      // attempts 1, 2 and 3 exist and 2 is unfinished, 1 and 3 are shown as 1 and 2.
      entry.AttemptNumber = static_cast<std::int32_t>(list.size()) + 1;
      entry.ExamAttemptId = s.i64(0);
      entry.TitleSLang = Catalogue::title(*level);
      entry.AttemptDateString = ExamStore::date(s.i64(1));
      entry.TotalQuestions = plan ? static_cast<std::int32_t>(plan->items.size()) : 0;
      entry.CorrectQuestions = static_cast<std::int32_t>(s.i64(2));
      list.push_back(std::move(entry));
    }
  }
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  Answer answer = Answers::success<Answer>();
  answer.AttemptList = std::move(list);
  return answer;
}

// Collects the questions answered wrongly or not at all and groups them by objective, in the order
// in which each objective is first missed. Misses on questions 3, 7 and 9 with objectives A, B and
// A give two entries: A with 3 and 9, B with 7. An attempt with everything right gives an empty
// list.
wire::RecommendationResponse ResultService::recommendations(const AttemptScopeBody& body) {
  using Answer = wire::RecommendationResponse;
  if (body.ExamAttemptId <= 0) return Answers::with<Answer>(reasons::EmptyParameters);
  if (!moduleOk(body.CatExamModuleId)) return Answers::with<Answer>(reasons::InvalidExamModuleId);
  Transaction tx(db_);
  auto found = finishedAttempt(tx, body.ExamAttemptId, body.ExamScopeCourseId);
  if (auto* reason = std::get_if<std::int32_t>(&found)) return Answers::with<Answer>(*reason);
  auto& [attempt, plan] = std::get<Finished>(found);
  const auto given = store_.answers(tx, attempt.id);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);

  std::vector<wire::Recommendation> list;
  for (std::size_t i = 0; i < plan->items.size(); ++i) {
    const auto& planned = plan->items[i];
    if (body.ExamScopeCourseId != 0 && planned.courseScopeId != body.ExamScopeCourseId) continue;
    const BankItem* item = store_.bank().item(planned.itemId);
    if (item == nullptr) continue;
    wire::nAssessmentItem entry;
    entry.nAssessmentItemId = item->id;
    entry.QuestionNo = static_cast<std::int32_t>(i) + 1;
    if (auto it = given.find(item->id); it != given.end()) {
      if (it->second.correct) continue;  // only what was not answered right
      entry.Reply = it->second.reply;
    }
    // This found hides the outer one, which still holds the attempt and plan in use by the loop.
    auto found = std::find_if(list.begin(), list.end(), [&](const wire::Recommendation& r) {
      return r.ObjectiveId == item->objectiveId;
    });
    if (found == list.end()) {
      wire::Recommendation r;
      r.nAssessmentItemId = item->id;
      // The list must be set here, even if empty, because the push_back after this block
      // dereferences it for new and existing entries alike.
      r.nAssessmentItemList = std::vector<wire::nAssessmentItem>{};
      r.ObjectiveId = item->objectiveId;
      std::vector<wire::Content> content;
      if (const BankObjective* objective = store_.bank().objective(item->objectiveId)) {
        r.TitleSLang = objective->title;
        r.PageNo = objective->pageNo;
        r.BookReference = objective->bookReference;
        content.push_back(wire::Content{std::string(kContentPath) + objective->videoFile, ".mp4",
                                        sections::OBJECTIVEVIDEO});
      }
      // The lesson comes from the first missed question of the objective; later ones with another
      // stageId add no further video.
      if (const BankLesson* lesson = store_.bank().lesson(item->stageId))
        content.push_back(wire::Content{std::string(kContentPath) + lesson->videoFile, ".mp4",
                                        sections::WHOLELESSONVIDEO});
      r.Content = std::move(content);
      list.push_back(std::move(r));
      // push_back may have moved the elements, so the iterator is taken again from the new end.
      found = list.end() - 1;
    }
    found->nAssessmentItemList->push_back(entry);
  }
  Answer answer = Answers::success<Answer>();
  answer.RecommendationList = std::move(list);
  return answer;
}

}  // namespace zaviro::devserver
