#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "AccountService.h"
#include "AnswerWriter.h"
#include "ExamGenerator.h"
#include "ExamStore.h"
#include "ServerLog.h"
#include "wire/GameRecords.h"

namespace zaviro::devserver {

// Opening a level (its exam is generated), starting or resuming an attempt,
// fetching items while recording answers, keeping the time, finishing.
//
// Only the open and finish requests name a user; the others name an attempt
// or an exam by id. Those ids are drawn at random, so they cannot be guessed
// from one's own.
class ExamService {
 public:
  ExamService(Database& db, ExamStore& store, AccountService& accounts, AnswerWriter& writer,
              ServerLog& log)
      : db_(db),
        store_(store),
        accounts_(accounts),
        writer_(writer),
        log_(log),
        generator_(store.bank()) {}

  // "UL/{ULR}" (a subject level) and "GCE/{CER}" (the start or end stage).
  wire::UnlockLevelResponse openLevel(const wire::UnLockLevelRequest& request, bool stageExam);
  // "SE/" scope "/" module "/" flag: flag 1 asks for the questions too.
  wire::UnlockLevelResponse startExam(std::int64_t scopeId, std::int64_t module, std::int64_t flag);
  // A signed request's session, checked by the write that records the
  // request (its key in, whether that write checked it and whether it held
  // out). A request that wrote nothing has its session still to check.
  struct SessionCheck {
    std::string key;
    bool checked = false;
    bool held = false;
  };
  // "GEAI/{EAIR}": records the reported answer and gives the next item, as
  // the JSON text of an ExamAssessmentItemResponse (item texts come
  // ready-made); `reason` for the log. Nothing is recorded unless `session`
  // holds for the attempt's owner; the answer is not to be sent before the
  // session is known to hold.
  std::string nextItemJson(const wire::ExamAssessmentItemRequest& request, int& reason,
                           SessionCheck& session);
  // "UEAT/{UEATR}"
  wire::ExamAttemptTimeResponse updateTime(const wire::ExamAssessmentItemRequest& request);
  // "FE/{FER}"
  wire::ServerResponse finish(const wire::FinishExamRequest& request);

  // Answers that arrive this long after the finish still count (the app
  // sends its last answers and the finish at once, and they may overtake
  // each other), but only for questions left without an answer.
  static constexpr std::int64_t kLateAnswerSeconds = 60;

 private:
  // Whether a reported consumed time can be true for the level (the app
  // reports 60 minus the seconds left, so 60 is a valid seconds part).
  // The answer's reason and the item to show (null for none).
  std::pair<std::int32_t, const BankItem*> recordAndFind(
      const wire::ExamAssessmentItemRequest& request, SessionCheck& session);
  // Hands the write in with the request's session; its reason.
  std::int32_t record(AnswerWriter::Write& write, SessionCheck& session);
  bool knownSection(const ExamPlan& plan, std::int32_t section) const;
  bool plausibleTime(const ExamPlan& plan, std::int32_t minutes, std::int32_t seconds) const;
  std::int32_t lateAnswer(const wire::ExamAssessmentItemRequest& request, std::int64_t attemptSeq,
                          std::int64_t finishedAt, bool correct, SessionCheck& session);

  Database& db_;
  ExamStore& store_;
  AccountService& accounts_;
  AnswerWriter& writer_;
  ServerLog& log_;
  ExamGenerator generator_;
};

}  // namespace zaviro::devserver
