/*
 * Reads exams, attempts and answers from the database and joins them with the question bank and
 * the catalogue into the records sent to the app. Item texts are turned into JSON once, at
 * construction, while plans and the key data of attempts are kept in memory as they are first
 * needed. Both of these caches have a mutex of their own: lookups share it, and changes take it
 * alone. Methods given a Transaction read through it and so see the caller's uncommitted rows; the
 * others open one only when the cache has no entry.
 */
#include "ExamStore.h"

#include <ctime>

#include "wire/Enumerations.h"
#include "wire/JsonMapper.h"

namespace zaviro::devserver {

namespace status = wire::Enumerations::LevelStatus;

namespace {
// readAttempt takes these columns by position, from Id at 0 to Seq at 10, so both must change
// together. The trailing space lets callers append their WHERE clause.
constexpr std::string_view kAttemptColumns =
    "SELECT Id, ExamScopeMainId, UserProfileId, AttemptNumber, StartedAt, FinishedAt, "
    "ConsumedTimeMinutePart, ConsumedTimeSecondPart, AttemptedSection, CorrectQuestions, Seq "
    "FROM ExamAttempt ";
}

ExamStore::ExamStore(Database& db, const ContentBank& bank, const Catalogue& catalogue,
                     const Clock& clock)
    : db_(db), bank_(bank), catalogue_(catalogue), clock_(clock) {
  // Built without revealing the answer, so these texts can go out during an attempt. Status and
  // reason are part of the text because it is sent as a whole response.
  for (const auto& item : bank_.items()) {
    auto answer = content(item, false);
    answer.Status = wire::Enumerations::WebRequestStatusList::Success;
    answer.Reason = wire::Enumerations::WebRequestReasonList::Success;
    examItemJson_.emplace(item.id, wire::toJson(answer));
  }
}

// Throws std::out_of_range for an item that was not in the bank at construction, so pass only
// items taken from the bank.
const std::string& ExamStore::examItemJson(const BankItem& item) const {
  return examItemJson_.at(item.id);
}

// The status is derived, not stored: no scope is locked, a scope without attempts is available,
// and after that the latest attempt decides. A retake therefore turns a completed level back to in
// progress.
std::int32_t ExamStore::LevelState::levelStatus() const {
  if (scopeId == 0) return status::LOCKED;
  if (!latest) return status::AVAILABLE;
  return latest->finishedAt ? status::COMPLETED : status::INPROGRESS;
}

// Gives 0 without an attempt, 1 for an open one and 2 for a finished one; unlike levelStatus it
// does not tell an unopened level from one opened but not started.
std::int32_t ExamStore::LevelState::syncStatus() const {
  if (!latest) return 0;
  return latest->finishedAt ? 2 : 1;
}

// The statement must already stand on a row selected with kAttemptColumns.
ExamStore::Attempt ExamStore::readAttempt(Statement& s) {
  Attempt a;
  a.id = s.i64(0);
  a.scopeId = s.i64(1);
  a.ownerId = s.i64(2);
  a.number = static_cast<std::int32_t>(s.i64(3));
  a.startedAt = s.i64(4);
  // A null column leaves the optional empty, which is how the rest of the code recognises an open
  // attempt.
  if (!s.isNull(5)) a.finishedAt = s.i64(5);
  a.minutes = static_cast<std::int32_t>(s.i64(6));
  a.seconds = static_cast<std::int32_t>(s.i64(7));
  a.section = static_cast<std::int32_t>(s.i64(8));
  a.correct = static_cast<std::int32_t>(s.i64(9));
  a.seq = s.i64(10);
  return a;
}

// An empty result can also come from a failed query; callers that need the difference ask tx.ok().
std::optional<ExamStore::Attempt> ExamStore::attempt(Transaction& tx, std::int64_t attemptId) {
  Statement& s = tx.query(std::string(kAttemptColumns) + "WHERE Id = ?", attemptId);
  if (!s.next()) return std::nullopt;
  Attempt a = readAttempt(s);
  s.reset();
  return a;
}

std::shared_ptr<const ExamPlan> ExamStore::plan(std::int64_t scopeId) {
  {
    // The inner block releases this lock before the database is used. The overload called below
    // locks the same mutex again, exclusively when it stores the plan, and would block if it were
    // still held here.
    std::shared_lock lock(plansMutex_);
    if (auto it = plans_.find(scopeId); it != plans_.end()) return it->second;
  }
  Transaction tx(db_);
  return plan(tx, scopeId);
}

std::optional<ExamStore::AttemptMeta> ExamStore::attemptMeta(std::int64_t attemptId) {
  {
    std::shared_lock lock(attemptsMutex_);
    if (auto it = attempts_.find(attemptId); it != attempts_.end()) return it->second;
  }
  Transaction tx(db_, Transaction::OneStatement{});
  auto a = attempt(tx, attemptId);
  if (!a) return std::nullopt;
  // What was served before a restart is not known: a finished attempt is
  // taken as reviewed.
  AttemptMeta meta{a->seq, a->scopeId, a->ownerId, a->finishedAt, a->finishedAt.has_value()};
  // Still holding the connection: a finish, remembered under the same
  // database lock, cannot slip in between the read and this entry.
  std::unique_lock lock(attemptsMutex_);
  // emplace leaves an entry that another thread added meanwhile as it is, so a finish or reveal
  // already noted there is not overwritten.
  return attempts_.emplace(attemptId, meta).first->second;
}

// Changes only an attempt already in memory; any other is read with its finish time when first
// needed. A finish time once set stays.
void ExamStore::rememberFinished(std::int64_t attemptId, std::int64_t finishedAt) {
  std::unique_lock lock(attemptsMutex_);
  auto it = attempts_.find(attemptId);
  if (it != attempts_.end() && !it->second.finishedAt) it->second.finishedAt = finishedAt;
}

// An attempt not in memory needs no mark, since attemptMeta loads a finished one as revealed.
void ExamStore::rememberRevealed(std::int64_t attemptId) {
  std::unique_lock lock(attemptsMutex_);
  auto it = attempts_.find(attemptId);
  if (it != attempts_.end()) it->second.revealed = true;
}

// The plan is built without holding the lock, so two threads may build the same one. Both read the
// same rows, and the later copy simply takes the map entry while holders of the earlier keep
// theirs through the shared pointer.
std::shared_ptr<const ExamPlan> ExamStore::plan(Transaction& tx, std::int64_t scopeId) {
  {
    std::shared_lock lock(plansMutex_);
    if (auto it = plans_.find(scopeId); it != plans_.end()) return it->second;
  }
  auto plan = std::make_shared<ExamPlan>();
  {
    Statement& s = tx.query(
        "SELECT UserProfileId, RelationGameLevelandStageId FROM ExamScope WHERE Id = ?", scopeId);
    if (!s.next()) return nullptr;
    plan->scopeId = scopeId;
    plan->ownerId = s.i64(0);
    plan->levelId = s.i64(1);
    s.reset();
  }
  {
    // openLevel inserts a course row at the course's first item, so sorting by Id gives the order
    // of first appearance.
    Statement& s = tx.query(
        "SELECT Id, CourseId FROM ExamScopeCourse WHERE ExamScopeMainId = ? ORDER BY Id", scopeId);
    while (s.next())
      plan->courses.push_back(ExamPlan::Course{s.i64(0), static_cast<std::int32_t>(s.i64(1))});
  }
  {
    Statement& s = tx.query(
        "SELECT i.AssessmentItemId, i.ExamScopeCourseId, c.CourseId FROM ExamScopeItem i JOIN "
        "ExamScopeCourse c ON c.Id = i.ExamScopeCourseId WHERE i.ExamScopeMainId = ? ORDER BY "
        "i.ItemOrder",
        scopeId);
    while (s.next()) {
      // Must come before the push_back: the size at this moment is the index the item is about to
      // get, 0 for the first.
      plan->position[s.i64(0)] = plan->items.size();
      plan->items.push_back(
          ExamPlan::Item{s.i64(0), s.i64(1), static_cast<std::int32_t>(s.i64(2))});
    }
  }
  // Checked before the plan is stored, as a list cut short by a failed read would otherwise be
  // served from memory from then on.
  if (!tx.ok()) return nullptr;
  std::unique_lock lock(plansMutex_);
  plans_[scopeId] = plan;
  return plan;
}

// Answers hang on the attempt's Seq, not its public id, hence the subquery. A skipped question has
// an entry with reply 0; one never reported has no entry.
std::map<std::int64_t, ExamStore::Answer> ExamStore::answers(Transaction& tx,
                                                             std::int64_t attemptId) {
  std::map<std::int64_t, Answer> out;
  Statement& s = tx.query(
      "SELECT AssessmentItemId, ReplyOptionId, IsCorrect FROM ExamAnswer WHERE AttemptSeq = "
      "(SELECT Seq FROM ExamAttempt WHERE Id = ?)",
      attemptId);
  while (s.next()) out[s.i64(0)] = Answer{s.i64(1), s.i64(2) != 0};
  return out;
}

// Covers all of a user's levels with two queries instead of a pair for each. Levels that were
// never opened are missing from the map.
std::map<std::int64_t, ExamStore::LevelState> ExamStore::levelStates(Transaction& tx,
                                                                     std::int64_t profileId) {
  std::map<std::int64_t, LevelState> states;
  std::unordered_map<std::int64_t, std::int64_t> levelOfScope;
  {
    Statement& s = tx.query(
        "SELECT Id, RelationGameLevelandStageId FROM ExamScope WHERE UserProfileId = ?", profileId);
    while (s.next()) {
      states[s.i64(1)].scopeId = s.i64(0);
      levelOfScope[s.i64(0)] = s.i64(1);
    }
  }
  Statement& s = tx.query(std::string(kAttemptColumns) +
                              "WHERE UserProfileId = ? ORDER BY ExamScopeMainId, AttemptNumber",
                          profileId);
  // Rows come with rising attempt numbers, so the last one read wins. Attempts 1 and 2 finished
  // and 3 open give lastFinished 2 and latest 3. The copy to lastFinished must precede the move.
  while (s.next()) {
    Attempt a = readAttempt(s);
    auto level = levelOfScope.find(a.scopeId);
    if (level == levelOfScope.end()) continue;
    LevelState& state = states[level->second];
    if (a.finishedAt) state.lastFinished = a;
    state.latest = std::move(a);
  }
  return states;
}

// Gives for one level what levelStates gives for all; the two loops must keep the same rules.
// Without a scope the untouched default state is returned, which openLevel takes as a level still
// to open.
ExamStore::LevelState ExamStore::levelState(Transaction& tx, std::int64_t profileId,
                                            std::int64_t levelId) {
  LevelState state;
  auto scope = tx.scalar(
      "SELECT Id FROM ExamScope WHERE UserProfileId = ? AND RelationGameLevelandStageId = ?",
      profileId, levelId);
  if (!scope) return state;
  state.scopeId = *scope;
  Statement& s = tx.query(
      std::string(kAttemptColumns) + "WHERE ExamScopeMainId = ? ORDER BY AttemptNumber", *scope);
  while (s.next()) {
    Attempt a = readAttempt(s);
    if (a.finishedAt) state.lastFinished = a;
    state.latest = std::move(a);
  }
  return state;
}

// Counts the exams that contain an item, whether or not it was answered. Retakes add nothing
// because they share the scope, while an item drawn for two levels counts 2.
std::unordered_map<std::int64_t, int> ExamStore::itemsSeen(Transaction& tx,
                                                           std::int64_t profileId) {
  std::unordered_map<std::int64_t, int> seen;
  Statement& s = tx.query(
      "SELECT i.AssessmentItemId, COUNT(*) FROM ExamScopeItem i JOIN ExamScope s ON s.Id = "
      "i.ExamScopeMainId WHERE s.UserProfileId = ? GROUP BY i.AssessmentItemId",
      profileId);
  while (s.next()) seen[s.i64(0)] = static_cast<int>(s.i64(1));
  return seen;
}

// The viewer's score falls back to -1, so someone without a finished attempt does not match a best
// score of 0. The test for more than 0 keeps a finished attempt with no right answers from being
// named top. Where several users share the best score, each sees themselves as top.
std::pair<std::int32_t, bool> ExamStore::highestScore(Transaction& tx, std::int64_t levelId,
                                                      std::int64_t viewer) {
  const std::int64_t highest =
      tx.scalar("SELECT CorrectQuestions FROM LevelBest WHERE RelationGameLevelandStageId = ?",
                levelId)
          .value_or(0);
  const std::int64_t mine =
      tx.scalar(
            "SELECT MAX(a.CorrectQuestions) FROM ExamAttempt a JOIN ExamScope s ON s.Id = "
            "a.ExamScopeMainId WHERE s.RelationGameLevelandStageId = ? AND a.UserProfileId = ? AND "
            "a.FinishedAt IS NOT NULL",
            levelId, viewer)
          .value_or(-1);
  return {static_cast<std::int32_t>(highest), highest > 0 && mine == highest};
}

// Starts from the catalogue's record, or an empty one for an unknown level, and fills in the
// viewer's own state.
wire::RelationGameLevelandStage ExamStore::levelRecord(Transaction& tx, std::int64_t levelId,
                                                       std::int64_t viewer,
                                                       const LevelState& state) {
  wire::RelationGameLevelandStage level =
      catalogue_.level(levelId).value_or(wire::RelationGameLevelandStage{});
  const auto [highest, viewerIsTop] = highestScore(tx, levelId, viewer);
  level.HighestScore = highest;
  // Only the viewer is ever named; a best score held by somebody else goes out with an empty
  // scorer.
  level.HighestScorer = viewerIsTop ? std::to_string(viewer) : std::string();
  level.LevelStatus = state.levelStatus();
  level.ExamScopeMainId = state.scopeId;
  // Taken from the last finished attempt, so the old score stays visible during a retake.
  if (state.lastFinished) level.MyScore = state.lastFinished->correct;
  if (state.latest) {
    level.ExamAttemptId = state.latest->id;
    // Consumed time is given only for an attempt that can be resumed, the section for a finished
    // one too.
    if (!state.latest->finishedAt) {
      level.ConsumedTimeMinutePart = state.latest->minutes;
      level.ConsumedTimeSecondPart = state.latest->seconds;
    }
    level.AttemptedSection = state.latest->section;
  }
  return level;
}

// Lists each objective once, in the order in which the exam first uses it. An objective without a
// bank entry keeps its id with an empty title.
std::vector<wire::CourseExperty> ExamStore::skills(const ExamPlan& plan) const {
  std::vector<wire::CourseExperty> out;
  std::vector<std::int64_t> listed;
  for (const auto& planned : plan.items) {
    const BankItem* item = bank_.item(planned.itemId);
    if (item == nullptr) continue;
    if (std::find(listed.begin(), listed.end(), item->objectiveId) != listed.end()) continue;
    listed.push_back(item->objectiveId);
    const BankObjective* objective = bank_.objective(item->objectiveId);
    out.push_back(wire::CourseExperty{item->objectiveId, objective ? objective->title : ""});
  }
  return out;
}

// The index is not checked and must be below the number of items in the plan.
wire::ExamQuestion ExamStore::question(const ExamPlan& plan, std::size_t index,
                                       const std::map<std::int64_t, Answer>& answers,
                                       bool withOutcome) const {
  wire::ExamQuestion q;
  const auto& planned = plan.items[index];
  // Numbers shown to the app start at 1, so index 0 becomes question 1.
  q.SrNo = static_cast<std::int32_t>(index) + 1;
  q.nAssessmentItemId = planned.itemId;
  q.ItemOrder = static_cast<std::int32_t>(index) + 1;
  if (const BankItem* item = bank_.item(planned.itemId)) {
    q.IsPairedItem = item->vignetteId != 0;
    q.nAssessmentItemVignetteId = item->vignetteId;
    q.CourseExpertyId = static_cast<std::int32_t>(item->objectiveId);
  }
  if (auto it = answers.find(planned.itemId); it != answers.end()) {
    q.ReplyOptionId = it->second.reply;
    // Without this flag only the reply is given, which lets a running attempt be restored without
    // telling what was right. With it, a stored reply of 0 is marked both attempted and skipped.
    if (withOutcome) {
      q.IsCorrect = it->second.correct;
      q.isAttempted = true;
      q.isSkipped = it->second.reply == 0;
    }
  }
  return q;
}

wire::ExamAssessmentItemResponse ExamStore::content(const BankItem& item, bool reveal) const {
  wire::ExamAssessmentItemResponse r;
  r.nAssessmentItemId = item.id;
  r.nAssessmentItemStem = wire::nAssessmentItemStem{item.id, item.stem};
  wire::nAssessmentItemVigenette vignette;
  // An item without a passage still gets a vignette record, left at its defaults.
  if (item.vignetteId != 0) {
    vignette.Id = item.vignetteId;
    if (const BankVignette* v = bank_.vignette(item.vignetteId)) vignette.RtfVignettee = v->text;
  }
  r.nAssessmentItemVigenette = vignette;
  r.nAssessmentQuestion = wire::nAssessmentQuestion{item.id, item.question};
  std::vector<wire::nAssessmentItemOption> options;
  // Unless revealing, each option is marked as not the answer, the right one included.
  for (const auto& o : item.options)
    options.push_back(wire::nAssessmentItemOption{o.id, o.text, o.order, reveal && o.isAnswer});
  r.nAssessmentItemOption = std::move(options);
  return r;
}

// Uses the server's local time zone, so the day may differ from the one in UTC. localtime_r fills
// a local struct and so can be called from several threads; a date such as 31/12/2024 needs 11 of
// the 16 bytes with its terminator.
std::string ExamStore::date(std::int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%d/%m/%Y", &tm);
  return buffer;
}

}  // namespace zaviro::devserver
