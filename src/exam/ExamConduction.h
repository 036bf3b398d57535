#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Controller.h"
#include "wire/GameRecords.h"

namespace zaviro::db {
class DatabaseManager;
}

namespace zaviro::exam {

// Runs one level's exam in the exam page: the question list of the level's
// generated exam, the position, the chosen options, the contents already
// fetched, the countdown's reports and the closing. The page is the platform's
// web view (an interface: headless, it only records the calls), so the engine
// runs the same with or without a browser.
//
// No answer is lost: an option is written to the local database the moment it
// is chosen; every answer left with next or skip stays pending until the
// server has acknowledged its report, is sent again with later reports, and
// the finish request waits until every report has been acknowledged.
//
// The engine is on a question only once its content is on the page: while a
// question is fetched the page waits with its controls off, and a failed
// fetch (or an answer without content) leaves the student on the question
// shown. An option is taken only for the question shown, and only one of its
// own. The time left is bounded by the clock, not by the page's word: a
// stalled page spends the student's time as a running one does.
class ExamConduction final : public core::Controller {
 public:
  static constexpr const char* Name = "ExamConduction";
  static constexpr const char* pathToFile = "/Conduction/ExamConduction.html";
  static constexpr std::int64_t CachedItem = -100;

  explicit ExamConduction(core::Context& context);
  ~ExamConduction() override;

  void opened() override;
  void backPressed() override;

  void onMessageFromJS(const std::string& jsMessage);
  void onReadyConduction();

  // --- State, read by tests and the driver ---
  std::int32_t currentIndex = 0;
  std::int64_t nAssessmentItemId = 0;
  std::int64_t attemptednAssessmentItemId = 0;
  std::int64_t replyOptionId = 0;
  std::int32_t attemptedSection = 0;
  std::int64_t examAttemptId = 0;
  std::int32_t examModuleId = 0;
  std::int32_t questionsPerSection = 0;
  std::int32_t totalSections = 0;
  std::int32_t consumedTimeMinutePart = 0;
  std::int32_t consumedTimeSecondPart = 0;
  std::int32_t examTimeMinutePart = 0;
  std::int32_t examTimeSecondPart = 0;
  std::int32_t fixedTimeToDisplay = 0;
  bool internetDisConnect = false;

  // Answers left with next or skip whose report the server has not
  // acknowledged yet: item id → option id.
  const std::map<std::int64_t, std::int64_t>& pendingReports() const { return pending_; }
  // The one section size of numbering and of the end-of-section checks.
  std::int32_t sectionSize() const { return questionsPerSection; }
  // Position of the question whose content the page shows; -1 before the
  // first one arrives.
  std::int32_t shownIndex() const { return shownIndex_; }
  // A question is being fetched; the page waits with its controls off.
  bool waitingForQuestion() const { return waiting_; }

  // Seconds between two tries of a finish that could not reach the server.
  static constexpr double FinishRetrySeconds = 5;
  // How far ahead of the clock the page's countdown may be before the engine
  // corrects it (a report takes a frame or two to arrive).
  static constexpr std::int32_t CountdownToleranceSeconds = 2;

 private:
  std::vector<wire::ExamQuestion>* list();
  wire::RelationGameLevelandStage* level();
  wire::ExamQuestion* current();
  wire::ExamQuestion* questionById(std::int64_t itemId);
  const wire::ExamAssessmentItemResponse* cached(std::int64_t itemId) const;
  std::int64_t userProfileId() const;
  db::DatabaseManager& dm();

  void call(const std::string& function);
  void call(const std::string& function, const std::string& arguments);

  void getAllExamAssessmentItemsByExamScope();
  void setStartingTimes();
  void updateQTMinSec();
  void displayItem();
  void displaySingleItem();
  void loadShowHide();
  void summary(const std::string& function);

  void proceedClick();
  void buttonNextClick();
  void buttonNextClickSection();
  void leaveCurrent(bool skipped);
  void moveTo(std::int32_t index);
  void showOrFetch(std::int32_t index);
  void markShown();
  void stayOnShown();
  void storeAttemptedSection();
  bool settled(const std::string& message);
  void restartCountdownClock(std::int32_t seconds);
  void buttonPreviousClick();
  void moveToNextSection();
  void proceedSkip();
  void proceedSkipYes();
  void setOption(std::int64_t optId);
  void SummaryButtonInSummaryPopUp_Click(std::int64_t itemId);
  void endExam();
  void finishExam();
  void backButton();
  void browserAction();
  void timeReport(const std::string& message);

  // One question report: the answer just left and what to fetch next.
  struct Report {
    std::int64_t next = 0;      // NextnAssessmentItemId sent
    std::int64_t shownId = 0;   // the question the answer's content belongs to
    std::int64_t itemId = 0;    // AttemptednAssessmentItemId sent
    std::int64_t optionId = 0;  // ReplyOptionId sent
    std::int32_t section = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::uint64_t sequence = 0;  // which fetch this is; only the latest is shown
    bool display = true;         // draw its content when it arrives
    std::int32_t target = -1;    // the position its content is shown at
    bool move = false;           // a move onward: the course area is stored on arrival
  };
  Report buildReport(std::int64_t next, std::int64_t itemId, std::int64_t optionId,
                     std::int32_t section);
  void GetExamAssessmentItem();
  void resendPending(std::int64_t except);
  void noteLeft(std::int64_t itemId, std::int64_t optionId);
  core::Task<bool> postReport(Report report);
  core::Task<> fetchTask(Report report);
  core::Task<> reportOnlyTask(Report report);
  core::Task<> UpdateExamAttemptTimeCall(std::int32_t minutes, std::int32_t seconds);
  struct FinishState {
    int left = 0;
    std::vector<Report> unacknowledged;
  };
  core::Task<> finishReport(Report report, std::shared_ptr<FinishState> state);
  core::Task<> finishAll(std::vector<Report> reports);
  enum class FinishOutcome { Finished, Refused, Unreachable };
  core::Task<FinishOutcome> EndRoundPostCall();
  void finished(const wire::ServerResponse& answer);
  void lostConnection();
  void connectionBack();

  std::unique_ptr<db::DatabaseManager> dm_;
  std::optional<wire::ExamAssessmentItemResponse> examAssessmentItemResponse_;
  std::vector<wire::ExamAssessmentItemResponse> listExamAssessmentItemResponse_;
  std::map<std::int64_t, std::int64_t> pending_;
  std::map<std::int64_t, std::int64_t> inFlight_;  // reports on the way, item → count
  std::uint64_t fetchSequence_ = 0;
  bool finishing_ = false;
  bool retryFinishNow_ = false;
  bool loaded_ = false;
  std::int32_t shownIndex_ = -1;
  std::vector<std::int64_t> shownOptions_;
  bool waiting_ = false;
  std::int32_t target_ = -1;
  bool moving_ = false;
  // The countdown as the clock sees it: seconds left when it was (re)started
  // and the clock's time then.
  std::int32_t countdownFrom_ = 0;
  std::int64_t countdownStartedAt_ = 0;
};

}  // namespace zaviro::exam
