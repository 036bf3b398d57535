/*
 * Conducts an exam shown in a web page, from the first question to the finish. Once the page has
 * loaded, the questions in the global unlock response are numbered and a resume point is chosen;
 * after that the page's messages arrive in onMessageFromJS and the answers go back as script
 * calls. Choices are stored locally at once and reported to the server when a question is left;
 * pending_ holds the ones not acknowledged yet, and inFlight_ the items being reported. A question
 * without cached content is fetched by the same request that reports the previous answer, and
 * currentIndex moves only when the content arrives. Time reports keep the consumed time up to date
 * and also retry pending answers. Finishing repeats the outstanding reports until they are
 * acknowledged, then asks the server to close the attempt.
 */
#include "exam/ExamConduction.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>

#include "api/Endpoints.h"
#include "core/requests/WebRequests.h"
#include "database/DatabaseManager.h"
#include "wire/JsonMapper.h"

namespace zaviro::exam {

namespace {

constexpr const char* kStartExam = "StartExam";
constexpr const char* kExamResult = "ExamResult";
constexpr const char* kExamResultLevel = "ExamResultLevel";

// The whole text as a decimal integer within [min, max]; nullopt otherwise.
std::optional<std::int64_t> wholeInteger(std::string_view text, std::int64_t min,
                                         std::int64_t max) {
  std::int64_t value = 0;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "12a" parses as 12 and is caught by
  // ptr != end. A number too large for 64 bits is caught through ec.
  if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max)
    return std::nullopt;
  return value;
}

std::string number(std::int64_t value) {
  return std::to_string(value);
}

}  // namespace

ExamConduction::ExamConduction(core::Context& context) : Controller(context) {
  // Page messages can come in through this named binding or through the web view's handler set in
  // opened(); both end in the same method.
  bind("onMessageFromJS",
       [this](const Args& args) { onMessageFromJS(core::argAsString(args, 0)); });
}

// Defined here, where DatabaseManager is a complete type, as destroying dm_ requires.
ExamConduction::~ExamConduction() = default;

// Created on first use and then kept for the life of the controller.
db::DatabaseManager& ExamConduction::dm() {
  if (!dm_) dm_ = std::make_unique<db::DatabaseManager>(ctx.platform, global());
  return *dm_;
}

// Points into the global unlock response, not at a copy: what is changed through it is what
// summary() sends to the page. Null when there is no response or it has no question list.
std::vector<wire::ExamQuestion>* ExamConduction::list() {
  auto& unlock = global().UnlockLevelResponse;
  if (!unlock || !unlock->ExamQuestions) return nullptr;
  return &*unlock->ExamQuestions;
}

// Adds an empty level record when the response lacks one, so the result is null only when there is
// no unlock response at all.
wire::RelationGameLevelandStage* ExamConduction::level() {
  auto& unlock = global().UnlockLevelResponse;
  if (!unlock) return nullptr;
  if (!unlock->RelationGameLevelandStageData) unlock->RelationGameLevelandStageData.emplace();
  return &*unlock->RelationGameLevelandStageData;
}

wire::ExamQuestion* ExamConduction::current() {
  auto* questions = list();
  if (questions == nullptr || currentIndex < 0 ||
      currentIndex >= static_cast<std::int32_t>(questions->size()))
    return nullptr;
  return &(*questions)[currentIndex];
}

wire::ExamQuestion* ExamConduction::questionById(std::int64_t itemId) {
  auto* questions = list();
  if (questions == nullptr) return nullptr;
  auto it = std::find_if(questions->begin(), questions->end(),
                         [&](const auto& q) { return q.nAssessmentItemId == itemId; });
  return it == questions->end() ? nullptr : &*it;
}

// The content of a question received earlier in this exam, or null. Callers copy it at once
// instead of holding the pointer while later replies are appended.
const wire::ExamAssessmentItemResponse* ExamConduction::cached(std::int64_t itemId) const {
  for (const auto& item : listExamAssessmentItemResponse_)
    if (item.nAssessmentItemId == itemId) return &item;
  return nullptr;
}

std::int64_t ExamConduction::userProfileId() const {
  const auto* login = ctx.global.signedInLogin();
  return login ? login->UserProfileId : 0;
}

void ExamConduction::call(const std::string& function) {
  call(function, "");
}

// Does nothing once the page is closed, so late replies may call it freely. The arguments become
// part of the script as written, which is why callers pass numbers or JSON.
void ExamConduction::call(const std::string& function, const std::string& arguments) {
  auto& web = ctx.platform.webView;
  if (!web.isOpen()) return;
  web.runScript(function + "(" + arguments + ")");
}

// --- Opening -------------------------------------------------------------------

void ExamConduction::opened() {
  auto& web = ctx.platform.webView;
  web.clearCache();
  // A page still open is closed before the new one. The exam is set up only from the loaded
  // handler, because script calls need a page that can take them.
  web.close();
  web.open(pathToFile);
  web.setMessageHandler(whileAlive([this](const std::string& m) { onMessageFromJS(m); }));
  web.setLoadedHandler(whileAlive([this] { onReadyConduction(); }));
}

void ExamConduction::onReadyConduction() {
  if (loaded_) return;  // a page reload keeps the exam where it is
  loaded_ = true;
  getAllExamAssessmentItemsByExamScope();
}

void ExamConduction::updateQTMinSec() {
  // The clock is restarted with the same time the page is given, so timeReport() can compare the
  // two. 12 minutes and 30 seconds start it at 750.
  restartCountdownClock(examTimeMinutePart * 60 + examTimeSecondPart);
  call("updateQTMinSec", number(questionsPerSection) + "," + number(examTimeMinutePart) + "," +
                             number(examTimeSecondPart) + "," + number(fixedTimeToDisplay));
}

// Turns the stored consumed time back into the countdown to show, undoing the sums in
// timeReport(). With sections of 20 minutes in an exam of 60, a stored 25 and 15 give (60 - 25) %
// 20 = 15 minutes and 60 - 15 = 45 seconds left. The caller must have checked the unlock response,
// as level() is not tested here.
void ExamConduction::setStartingTimes() {
  const auto* L = level();
  consumedTimeMinutePart = L->ConsumedTimeMinutePart;
  consumedTimeSecondPart = L->ConsumedTimeSecondPart;
  const auto T = static_cast<std::int32_t>(L->TimeforSection);
  const auto TT = static_cast<std::int32_t>(L->TotalTime);
  if (totalSections >= 1) {
    fixedTimeToDisplay = T;
    // The test for T <= 0 also keeps the remainder from dividing by zero.
    examTimeMinutePart =
        consumedTimeMinutePart == 0 || T <= 0 ? T : std::max(0, TT - consumedTimeMinutePart) % T;
  } else {
    fixedTimeToDisplay = TT;
    examTimeMinutePart = std::max(0, TT - consumedTimeMinutePart);
  }
  // A stored 60 gives 0 seconds, the same as nothing consumed.
  examTimeSecondPart = consumedTimeSecondPart == 0 ? 0 : 60 - consumedTimeSecondPart;
}

// Prepares the exam in one pass over the questions: places each in its section, finds where to
// resume and queues answers the server does not have. Then it shows or fetches the question to
// resume at.
void ExamConduction::getAllExamAssessmentItemsByExamScope() {
  auto* questions = list();
  auto& unlock = global().UnlockLevelResponse;
  if (!unlock) {
    log().warning("ExamConduction: no exam to conduct");
    return;
  }
  const auto* L = level();
  examAttemptId = unlock->ExamAttemptId;
  const auto* login = global().signedInLogin();
  examModuleId = login ? login->CatExamModuleId : 0;

  // The level's own total is preferred; the length of the list serves when that is not positive.
  const std::int32_t total = L->TotalNoofQuestion > 0
                                 ? L->TotalNoofQuestion
                                 : static_cast<std::int32_t>(questions ? questions->size() : 0);
  totalSections = std::max(0, L->NoofSection);
  if (totalSections >= 1) {
    // Rounded up, so that no question falls outside the sections: 50 questions in 3 sections give
    // 17 each, with 16 in the last.
    questionsPerSection = total / totalSections + (total % totalSections != 0 ? 1 : 0);
  } else {
    questionsPerSection = total;
  }
  // The loop below takes a remainder by this number, so it must not be 0.
  if (questionsPerSection <= 0) questionsPerSection = 1;
  setStartingTimes();
  updateQTMinSec();

  if (questions == nullptr || questions->empty()) {
    log().warning("ExamConduction: the exam has no questions");
    return;
  }
  // The server's record of the answers: anything else stored locally is
  // sent again.
  std::map<std::int64_t, std::int64_t> onServer;
  if (unlock->ExamAttemptDetails)
    for (const auto& d : *unlock->ExamAttemptDetails)
      onServer[d.nAssessmentItemId] = d.ReplyOptionId;

  // c is the section, n the question's number within it, a the index to resume at and v the
  // vignette of the previous question if that was paired.
  std::int32_t c = 0, n = 0, a = 0;
  std::int64_t v = 0;
  const auto count = static_cast<std::int32_t>(questions->size());
  for (std::int32_t i = 0; i < count; ++i) {
    auto& q = (*questions)[i];
    q.isFirst = i == 0;
    q.isLast = i == count - 1;
    q.sectionLastItem = false;
    q.isFirstPairedItem = false;
    // With 17 per section, index 17 opens section 2 as question 1. Without sections c stays 0, so
    // sectionNo equals totalSections throughout, which endExam() relies on.
    if (totalSections >= 1 && i % questionsPerSection == 0) {
      ++c;
      n = 0;
      if (i >= 1) q.sectionLastItem = true;
    }
    q.sectionNo = c;
    ++n;
    q.questionNo = n;
    // True for the first of neighbouring paired items that share a vignette. An unpaired item
    // resets v to 0, so the same vignette after such a gap counts as a new start.
    if (q.IsPairedItem && q.nAssessmentItemVignetteId != v) q.isFirstPairedItem = true;
    v = q.IsPairedItem ? q.nAssessmentItemVignetteId : 0;
    if (q.ReplyOptionId != 0) {
      // Each later answer overwrites a, so the exam resumes after the last answered question, even
      // when earlier ones are open: answers at 0, 1 and 4 resume at 5. An answered last question
      // is its own resume point, which keeps the index in range.
      a = q.isLast ? i : i + 1;
      q.isAttempted = true;
      auto s = onServer.find(q.nAssessmentItemId);
      // Queued when the server has no answer for the item or has a different one; the local answer
      // wins.
      if (s == onServer.end() || s->second != q.ReplyOptionId)
        pending_[q.nAssessmentItemId] = q.ReplyOptionId;
    }
  }
  currentIndex = a;
  // The stored section outranks the answers: when the resume point lies elsewhere, the first
  // question of the stored section is taken. If no question belongs to it, the resume point stays.
  if (L->AttemptedSection != 0 &&
      (*questions)[currentIndex].CourseExpertyId != L->AttemptedSection) {
    auto it = std::find_if(questions->begin(), questions->end(),
                           [&](const auto& q) { return q.CourseExpertyId == L->AttemptedSection; });
    if (it != questions->end()) currentIndex = static_cast<std::int32_t>(it - questions->begin());
  }
  nAssessmentItemId = (*questions)[currentIndex].nAssessmentItemId;
  attemptedSection = (*questions)[currentIndex].CourseExpertyId;
  // The opening fetch has no move to make, so its target is the current question.
  target_ = currentIndex;
  GetExamAssessmentItem();
  resendPending(0);
}

// --- Requests ------------------------------------------------------------------

ExamConduction::Report ExamConduction::buildReport(std::int64_t next, std::int64_t itemId,
                                                   std::int64_t optionId, std::int32_t section) {
  // The consumed time is copied now, so a report keeps the time of its making even if it is sent
  // or retried later. Sequence, target and move are filled in by GetExamAssessmentItem() for a
  // fetch.
  Report r;
  r.next = next;
  r.itemId = itemId;
  r.optionId = optionId;
  r.section = section;
  r.minutes = consumedTimeMinutePart;
  r.seconds = consumedTimeSecondPart;
  return r;
}

// Sends one report and deals with the reply: it settles the pending answer and, for a fetch,
// stores and shows the next question. A next of CachedItem means that no content is wanted. The
// report is taken by value because it must outlive the wait for the network. Gives true when the
// server acknowledged it.
core::Task<bool> ExamConduction::postReport(Report report) {
  wire::ExamAssessmentItemRequest body;
  body.CatExamModuleId = examModuleId;
  body.ExamAttemptId = examAttemptId;
  body.NextnAssessmentItemId = report.next;
  body.ConsumedTimeMinutePart = report.minutes;
  body.ConsumedTimeSecondPart = report.seconds;
  body.AttemptednAssessmentItemId = report.itemId;
  body.ReplyOptionId = report.optionId;
  body.AttemptedSection = report.section;
  // A count, not a flag, since two reports for one item can overlap; the item counts as in flight
  // until the last has returned.
  if (report.itemId != 0) ++inFlight_[report.itemId];
  core::WebRequests web(ctx);
  auto answer = co_await web.awaitedAnswer(core::WebRequests::post(
      api::Endpoints(global().serverAddress()).examAssessmentItem(), wire::toJson(body)));
  if (report.itemId != 0 && --inFlight_[report.itemId] <= 0) inFlight_.erase(report.itemId);
  // A status of 200 is not enough: a body that does not parse as the expected response counts as
  // unanswered, and the answer stays queued.
  const bool acknowledged =
      answer.error.empty() && answer.statusCode == 200 &&
      wire::fromJson<wire::ExamAssessmentItemResponse>(answer.text).has_value();
  // True only if the page still waits for this very reply. If the student has since been shown
  // something else, fetchSequence_ has moved on and the reply may be cached but not drawn.
  const bool awaited =
      report.display && report.next != CachedItem && report.sequence == fetchSequence_ && waiting_;
  if (acknowledged) {
    auto p = pending_.find(report.itemId);
    // The option is compared as well: if 7 was reported and the student has since left the
    // question with 9, the acknowledgement of 7 must not remove 9.
    if (p != pending_.end() && p->second == report.optionId) pending_.erase(p);
    bool shown = false;
    if (report.display && report.next != CachedItem) {
      // The same text parsed when acknowledged was worked out, so the result is used without
      // another test.
      auto content = wire::fromJson<wire::ExamAssessmentItemResponse>(answer.text);
      // Set from the request, because cached() finds the content by this id.
      content->nAssessmentItemId = report.next;
      const bool hasOptions =
          content->nAssessmentItemOption && !content->nAssessmentItemOption->empty();
      if (content->nAssessmentQuestion && hasOptions) {
        // Kept even when the reply came too late to be drawn, so that going to the question later
        // needs no fetch.
        if (cached(report.next) == nullptr) listExamAssessmentItemResponse_.push_back(*content);
        if (awaited) {
          // The move happens now that there is something to show.
          waiting_ = false;
          currentIndex = report.target;
          nAssessmentItemId = report.next;
          // Only moves made by moveTo() change the stored section; going back or jumping from the
          // summary does not.
          if (report.move) storeAttemptedSection();
          examAssessmentItemResponse_ = *content;
          displayItem();
          shown = true;
        }
      } else {
        log().warning("ExamConduction: the question came back without content");
      }
    }
    // The server replied, but with nothing that can be shown, so the page returns to the question
    // it had and the student can act again.
    if (awaited && !shown) {
      waiting_ = false;
      stayOnShown();
      lostConnection();
    } else if (internetDisConnect) {
      connectionBack();
    }
  } else {
    log().warning("ExamConduction: a question report was not answered (" +
                  (answer.error.empty() ? "HTTP " + number(answer.statusCode) : answer.error) +
                  ")");
    // A report that only carried an answer leaves the page's question alone. The answer itself is
    // still in pending_ and is sent again later.
    if (awaited) {
      waiting_ = false;
      stayOnShown();
    }
    lostConnection();
  }
  co_return acknowledged;
}

core::Task<> ExamConduction::fetchTask(Report report) {
  co_await postReport(report);
}

core::Task<> ExamConduction::reportOnlyTask(Report report) {
  // With display off the reply can settle pending_ and the connection state, but its content is
  // neither cached nor drawn.
  report.display = false;
  co_await postReport(report);
}

void ExamConduction::GetExamAssessmentItem() {
  // Before the new report, the ones not acknowledged yet.
  resendPending(attemptednAssessmentItemId);
  // Queued before sending, so a lost report is retried, but after the resend above, so this answer
  // does not go out twice. Option 0 is not queued.
  if (attemptednAssessmentItemId != 0 && replyOptionId != 0)
    pending_[attemptednAssessmentItemId] = replyOptionId;
  Report r =
      buildReport(nAssessmentItemId, attemptednAssessmentItemId, replyOptionId, attemptedSection);
  // Raised for the cached case too, which makes an older fetch still on its way outdated.
  r.sequence = ++fetchSequence_;
  if (nAssessmentItemId == CachedItem) {
    // The content is here: shown now; the request only carries the answer.
    waiting_ = false;
    // CachedItem was only a marker from moveTo(), which has already moved currentIndex; the real
    // id is put back before drawing.
    if (auto* q = current()) nAssessmentItemId = q->nAssessmentItemId;
    if (const auto* content = cached(nAssessmentItemId)) examAssessmentItemResponse_ = *content;
    displayItem();
    spawn(reportOnlyTask(r));
    return;
  }
  // Nothing moves until the content is here; the page waits meanwhile.
  r.target = target_;
  // The flag serves one fetch: it is copied into the report and cleared, so a later fetch for
  // going back does not store a section.
  r.move = moving_;
  moving_ = false;
  // Set before the task starts, as postReport() draws only while it is set. Until it is cleared,
  // settled() refuses actions on the question.
  waiting_ = true;
  call("showQuestionLoading");
  spawn(fetchTask(r));
}

// Sends the unacknowledged answers again as plain reports. The caller names in `except` the item
// it is about to report itself; 0 leaves none out.
void ExamConduction::resendPending(std::int64_t except) {
  for (const auto& [item, option] : pending_) {
    // An item already being reported is skipped, so frequent time reports do not pile up copies of
    // the same answer.
    if (item == except || inFlight_.count(item) > 0) continue;
    auto* q = questionById(item);
    spawn(reportOnlyTask(buildReport(CachedItem, item, option, q ? q->CourseExpertyId : 0)));
  }
}

// Sets the answer that the next GetExamAssessmentItem() will carry; it sends nothing itself.
void ExamConduction::noteLeft(std::int64_t itemId, std::int64_t optionId) {
  attemptednAssessmentItemId = itemId;
  replyOptionId = optionId;
}

// --- Showing -------------------------------------------------------------------

void ExamConduction::displayItem() {
  auto* q = questionById(nAssessmentItemId);
  // The first item of a paired run is drawn in its paired form. The question alone follows when
  // the page sends "proceed", which proceedClick() answers.
  if (q != nullptr && q->isFirstPairedItem && examAssessmentItemResponse_) {
    // Needed before the paired view as well, otherwise settled() would refuse the "proceed" that
    // follows it.
    markShown();
    examAssessmentItemResponse_->listExamQuestion = std::vector<wire::ExamQuestion>{*q};
    call("displayItemPaired", wire::toJson(*examAssessmentItemResponse_));
    return;
  }
  displaySingleItem();
}

// Remembers what the page now shows: settled() compares the index, and setOption() accepts only
// these option ids. The old ids are cleared first, so a question without options accepts none.
void ExamConduction::markShown() {
  shownIndex_ = currentIndex;
  shownOptions_.clear();
  if (examAssessmentItemResponse_ && examAssessmentItemResponse_->nAssessmentItemOption)
    for (const auto& o : *examAssessmentItemResponse_->nAssessmentItemOption)
      shownOptions_.push_back(o.Id);
}

// Returns to the last drawn question after a fetch that brought nothing. nAssessmentItemId already
// names the question that did not come, so it is set back together with the content.
void ExamConduction::stayOnShown() {
  auto* questions = list();
  if (questions == nullptr || shownIndex_ < 0 ||
      shownIndex_ >= static_cast<std::int32_t>(questions->size())) {
    log().line("ExamConduction: no question to show yet");
    return;
  }
  currentIndex = shownIndex_;
  nAssessmentItemId = (*questions)[currentIndex].nAssessmentItemId;
  const auto* content = cached(nAssessmentItemId);
  if (content == nullptr) return;
  examAssessmentItemResponse_ = *content;
  displaySingleItem();
}

bool ExamConduction::settled(const std::string& message) {
  // False before the first question is drawn and during a fetch. The index comparison covers the
  // time in which the current question has changed but the page has not been redrawn.
  if (!waiting_ && shownIndex_ >= 0 && shownIndex_ == currentIndex) return true;
  log().line("ExamConduction: \"" + message.substr(0, 40) +
             "\" refused: the page shows no current question");
  return false;
}

void ExamConduction::loadShowHide() {
  auto* q = current();
  if (q == nullptr) return;
  // questionNo starts at 1 again in each section, so the button is hidden at the start of every
  // section and not just at the start of the exam.
  call(q->questionNo == 1 ? "hidePreviousButton" : "showPreviousButton");
  call(q->isLast ? "changeNextButtonText" : "changeEndExamButtonText");
}

void ExamConduction::displaySingleItem() {
  auto* q = current();
  if (q == nullptr || !examAssessmentItemResponse_) return;
  loadShowHide();
  markShown();
  // The page draws the state of the question it shows; the whole list goes
  // with the summary calls only, so a question costs the same in a long exam.
  examAssessmentItemResponse_->listExamQuestion = std::vector<wire::ExamQuestion>{*q};
  call("updateQSrNo",
       number(q->questionNo) + "," + number(q->sectionNo) + "," + number(totalSections));
  call("displayItemSingle", wire::toJson(*examAssessmentItemResponse_) + "," +
                                (q->IsPairedItem ? "1" : "0") + "," +
                                number(q->nAssessmentItemVignetteId));
}

// Goes to a question without leaving the current one: it is not marked attempted, the section is
// not stored and the section clock is not restarted. Cached content is shown without a request.
void ExamConduction::showOrFetch(std::int32_t index) {
  auto* questions = list();
  if (questions == nullptr || index < 0 || index >= static_cast<std::int32_t>(questions->size()))
    return;
  nAssessmentItemId = (*questions)[index].nAssessmentItemId;
  if (const auto* content = cached(nAssessmentItemId)) {
    currentIndex = index;
    examAssessmentItemResponse_ = *content;
    ++fetchSequence_;  // an older fetch on its way is not drawn over this one
    waiting_ = false;
    displaySingleItem();
  } else {
    // currentIndex stays put until the content arrives; postReport() then takes the target from
    // the report.
    target_ = index;
    GetExamAssessmentItem();
  }
}

void ExamConduction::summary(const std::string& function) {
  // Without a current question the page receives section 0.
  auto* q = current();
  if (!global().UnlockLevelResponse) return;
  call(function, wire::toJson(*global().UnlockLevelResponse) + ", " + number(q ? q->sectionNo : 0));
}

// --- Messages ------------------------------------------------------------------

void ExamConduction::onMessageFromJS(const std::string& jsMessage) {
  // What the student does to a question needs one on the page: a message
  // sent from a page that is waiting, or still shows the previous question,
  // is not taken.
  static const std::vector<std::string> onShownQuestion{"proceed",  "next", "nextSection",
                                                        "previous", "skip", "skipYes"};
  // Summary, finish, back and time messages are left out of this test, so they work while a
  // question is still loading.
  const bool onQuestion = std::find(onShownQuestion.begin(), onShownQuestion.end(), jsMessage) !=
                              onShownQuestion.end() ||
                          jsMessage.starts_with("option-") || jsMessage.starts_with("sb-");
  if (onQuestion && !settled(jsMessage)) return;
  if (jsMessage == "proceed") return proceedClick();
  if (jsMessage == "next") return buttonNextClick();
  if (jsMessage == "nextSection") {
    buttonNextClickSection();
    // The section time is whole minutes, so any seconds left from the previous section are cleared
    // before both go to the page.
    examTimeSecondPart = 0;
    examTimeMinutePart = static_cast<std::int32_t>(level() ? level()->TimeforSection : 0);
    updateQTMinSec();
    return;
  }
  if (jsMessage == "previous") return buttonPreviousClick();
  if (jsMessage == "endExam") return endExam();
  if (jsMessage == "summary") return summary("summaryPopupCreation");
  if (jsMessage == "summarySecEndsTimeRemaining")
    return summary("summaryPopupCreationSecEndsTimeRemaining");
  if (jsMessage == "summarySecEnd") return summary("summaryPopupCreationSecEnd");
  if (jsMessage == "moveToNextSection") return moveToNextSection();
  if (jsMessage == "finishExam") return finishExam();
  if (jsMessage == "skip") return proceedSkip();
  if (jsMessage == "skipYes") return proceedSkipYes();
  if (jsMessage == "backButton") {
    browserAction();
    return backButton();
  }
  // Ids start at 1 because a ReplyOptionId of 0 means unanswered. "option-42" gives 42; "option-0"
  // or "option-4x" falls through to the log line at the end.
  constexpr auto int32Max = std::numeric_limits<std::int32_t>::max();
  if (jsMessage.starts_with("option-")) {
    if (auto id = wholeInteger(std::string_view(jsMessage).substr(7), 1, int32Max))
      return setOption(*id);
  } else if (jsMessage.starts_with("sb-")) {
    if (auto id = wholeInteger(std::string_view(jsMessage).substr(3), 1, int32Max))
      return SummaryButtonInSummaryPopUp_Click(*id);
  } else if (jsMessage.starts_with("timerHeartBeat-")) {
    return timeReport(jsMessage);
  }
  log().line("ExamConduction: page message ignored: " + jsMessage.substr(0, 80));
}

void ExamConduction::proceedClick() {
  if (current() != nullptr) displaySingleItem();
}

void ExamConduction::buttonNextClick() {
  auto* q = current();
  if (q == nullptr) return;
  // isLast is tested first, since the last question has no neighbour to compare. At the end of a
  // section nothing is left or reported yet; the page is asked to show the summary first.
  if (!q->isLast && (*list())[currentIndex + 1].sectionNo != q->sectionNo) {
    call("summaryClickSecEndsTimeRemaining");
    return;
  }
  if (q->isLast) {
    call("displayConfirmEndExam");
    return;
  }
  // Must come before moveTo(): it notes the answer that the request sent by moveTo() carries.
  leaveCurrent(false);
  moveTo(currentIndex + 1);
}

// The same step without the stop at a section's end, for when the page has asked for the next
// section.
void ExamConduction::buttonNextClickSection() {
  auto* q = current();
  if (q == nullptr || q->isLast) return;
  leaveCurrent(false);
  moveTo(currentIndex + 1);
}

// Marks the current question as attempted and notes its answer for the next report. Callers check
// first that there is a current question.
void ExamConduction::leaveCurrent(bool skipped) {
  auto* q = current();
  if (skipped) {
    q->isSkipped = true;
    q->ReplyOptionId = 0;
    // A skip removes an earlier choice from the local record too, so a resumed exam does not bring
    // it back.
    if (const auto* L = level())
      dm().UpdateExamAttemptForReplyOptionId(L->Id, global().UnlockLevelResponse->ExamScopeMainId,
                                             q->nAssessmentItemId, 0, userProfileId());
  }
  q->isAttempted = true;
  noteLeft(q->nAssessmentItemId, q->ReplyOptionId);
  // An older answer still queued would be sent after the skip and undo it. The skip itself needs
  // no place in the queue, because finishExam() reports unanswered questions with option 0.
  if (skipped) pending_.erase(q->nAssessmentItemId);
}

// Moves forward to a question and reports the one just left. Cached content is moved to at once;
// otherwise only the target is noted, and the move is made by postReport() when the content is
// here.
void ExamConduction::moveTo(std::int32_t index) {
  auto* questions = list();
  if (questions == nullptr || index < 0 || index >= static_cast<std::int32_t>(questions->size()))
    return;
  const auto& q = (*questions)[index];
  // Into another section: its countdown starts in full on the page.
  if (const auto* from = current();
      from != nullptr && totalSections >= 1 && from->sectionNo != q.sectionNo && level() != nullptr)
    restartCountdownClock(static_cast<std::int32_t>(level()->TimeforSection) * 60);
  attemptedSection = q.CourseExpertyId;
  nAssessmentItemId = q.nAssessmentItemId;
  if (const auto* content = cached(nAssessmentItemId)) {
    currentIndex = index;
    storeAttemptedSection();
    examAssessmentItemResponse_ = *content;
    // Tells GetExamAssessmentItem() that the content is here and the request only has to deliver
    // the answer.
    nAssessmentItemId = CachedItem;
  } else {
    target_ = index;
    moving_ = true;
  }
  GetExamAssessmentItem();
}

// Written to the database and to the level in memory, so both name the same section.
void ExamConduction::storeAttemptedSection() {
  if (auto* L = level()) {
    dm().UpdateAttemptedSection(L->Id, userProfileId(), attemptedSection);
    L->AttemptedSection = attemptedSection;
  }
}

void ExamConduction::buttonPreviousClick() {
  if (currentIndex <= 0 || current() == nullptr) return;
  showOrFetch(currentIndex - 1);
}

void ExamConduction::moveToNextSection() {
  examTimeSecondPart = 0;
  examTimeMinutePart = static_cast<std::int32_t>(level() ? level()->TimeforSection : 0);
  updateQTMinSec();
  auto* q = current();
  if (q == nullptr) return;
  const auto* questions = list();
  // Looks for the first question of the following section, passing over what remains of this one.
  // In the last section, or in an exam without sections, there is none and the question stays.
  auto it = std::find_if(questions->begin(), questions->end(),
                         [&](const auto& e) { return e.sectionNo == q->sectionNo + 1; });
  if (it == questions->end()) return;
  moveTo(static_cast<std::int32_t>(it - questions->begin()));
}

void ExamConduction::proceedSkip() {
  auto* q = current();
  if (q == nullptr) return;
  // isLast is tested first here too, which keeps the index within the list. In the middle of a
  // section the skip goes ahead unasked; at the end of a section or of the exam the page asks
  // first.
  const bool sectionEnd = !q->isLast && (*list())[currentIndex + 1].sectionNo != q->sectionNo;
  if (!sectionEnd) {
    if (q->isLast)
      call("displayConfirmSkipMsg");
    else
      proceedSkipYes();
  } else {
    call("displayConfirmSkipMsgForSectionLast");
  }
}

void ExamConduction::proceedSkipYes() {
  auto* q = current();
  if (q == nullptr) return;
  // On the last question the skip is recorded locally and no report is sent here; finishExam()
  // includes it.
  leaveCurrent(true);
  if (q->isLast) {
    call("displayConfirmEndExam");
    return;
  }
  moveTo(currentIndex + 1);
}

// Records a choice in memory and in the local database. Nothing goes to the server until the
// question is left or the exam is finished.
void ExamConduction::setOption(std::int64_t optId) {
  auto* q = current();
  if (q == nullptr) {
    log().line("ExamConduction: option for no question on screen ignored");
    return;
  }
  // Only an option of the question drawn last is taken, so a late click from an earlier question
  // cannot become the answer to this one.
  if (std::find(shownOptions_.begin(), shownOptions_.end(), optId) == shownOptions_.end()) {
    log().line("ExamConduction: option " + number(optId) + " is not one of the question's");
    return;
  }
  q->ReplyOptionId = optId;
  q->isSkipped = false;
  // Kept at once: a killed program resumes with it.
  if (const auto* L = level())
    dm().UpdateExamAttemptForReplyOptionId(L->Id, global().UnlockLevelResponse->ExamScopeMainId,
                                           q->nAssessmentItemId, optId, userProfileId());
}

void ExamConduction::SummaryButtonInSummaryPopUp_Click(std::int64_t itemId) {
  auto* questions = list();
  if (questions == nullptr) return;
  auto it = std::find_if(questions->begin(), questions->end(),
                         [&](const auto& q) { return q.nAssessmentItemId == itemId; });
  if (it == questions->end()) {
    log().line("ExamConduction: summary jump to an item not in the exam ignored");
    return;
  }
  // The jump does not leave the current question, so its attempted state is unchanged.
  showOrFetch(static_cast<std::int32_t>(it - questions->begin()));
}

// --- Timing --------------------------------------------------------------------

void ExamConduction::endExam() {
  auto* q = current();
  if (q == nullptr) return;
  // The last section (or an exam without sections) ends the session.
  if (q->sectionNo == totalSections)
    call("showSessionTimeEndsMsg");
  else
    call("showSectionTimeEndsMsg");
}

void ExamConduction::timeReport(const std::string& message) {
  // "timerHeartBeat-M-S"
  const std::string_view rest = std::string_view(message).substr(15);
  const auto dash = rest.find('-');
  if (dash == std::string_view::npos) {
    log().line("ExamConduction: time report without seconds ignored");
    return;
  }
  // The minutes cannot exceed the full time the page was given. "timerHeartBeat-14-30" gives M =
  // 14 and S = 30.
  const auto M = wholeInteger(rest.substr(0, dash), 0, std::max(0, fixedTimeToDisplay));
  const auto S = wholeInteger(rest.substr(dash + 1), 0, 60);
  if (!M || !S) {
    log().line("ExamConduction: time report out of range ignored: " + message.substr(0, 60));
    return;
  }
  const auto* L = level();
  if (L == nullptr) return;
  const auto T = static_cast<std::int32_t>(L->TimeforSection);
  const auto TT = static_cast<std::int32_t>(L->TotalTime);
  const auto* q = current();
  // Before a question is available the time is counted as belonging to the first section.
  const std::int32_t s = q ? q->sectionNo : 1;
  auto minutesLeft = static_cast<std::int32_t>(*M);
  auto secondsLeft = static_cast<std::int32_t>(*S);
  // The page counts; the clock decides. A page that stalled, or claims more
  // time than the clock has left, is set right.
  const auto elapsed = static_cast<std::int32_t>((ctx.scheduler.now() - countdownStartedAt_) /
                                                 platform::kMicrosPerSecond);
  // A countdown started at 1200 seconds has 900 left after 300 seconds, and never less than 0.
  const std::int32_t clockLeft = std::max(0, countdownFrom_ - elapsed);
  // Only a page showing more time than the clock is corrected; one showing less is believed. With
  // 900 seconds on the clock, a page at 960 is set back to 15:00 if those 60 extra seconds exceed
  // the tolerance.
  if (minutesLeft * 60 + secondsLeft > clockLeft + CountdownToleranceSeconds) {
    log().line("ExamConduction: the page's countdown is behind the clock (" +
               number(minutesLeft * 60 + secondsLeft) + " s left against " + number(clockLeft) +
               " s); corrected");
    minutesLeft = clockLeft / 60;
    secondsLeft = clockLeft % 60;
    examTimeMinutePart = minutesLeft;
    examTimeSecondPart = secondsLeft;
    // This also restarts the clock from the corrected time, so later reports are measured from
    // there.
    updateQTMinSec();
  }
  // With sections the full ones before this count too: 15 minutes left in section 2 of 20 minutes
  // each give 20 * 1 + 20 - 15 = 25. The seconds are the complement to 60, so 45 left are stored
  // as 15.
  consumedTimeMinutePart = totalSections >= 1 ? T * (s - 1) + T - minutesLeft : TT - minutesLeft;
  consumedTimeSecondPart = 60 - secondsLeft;
  spawn(UpdateExamAttemptTimeCall(consumedTimeMinutePart, consumedTimeSecondPart));
}

// Sends the consumed time and uses the reply as the sign that the connection works. The time is
// passed in rather than read from the members, which may change while the request is out.
core::Task<> ExamConduction::UpdateExamAttemptTimeCall(std::int32_t minutes, std::int32_t seconds) {
  if (!ctx.platform.device.internetReachable()) {
    lostConnection();
    co_return;
  }
  wire::ExamAssessmentItemRequest body;
  body.ExamAttemptId = examAttemptId;
  body.CatExamModuleId = examModuleId;
  body.ConsumedTimeMinutePart = minutes;
  body.ConsumedTimeSecondPart = seconds;
  core::WebRequests web(ctx);
  auto answer = co_await web.awaitedAnswer(core::WebRequests::post(
      api::Endpoints(global().serverAddress()).updateExamAttemptTime(), wire::toJson(body)));
  std::optional<wire::ExamAttemptTimeResponse> time;
  if (answer.error.empty() && answer.statusCode == 200)
    time = wire::fromJson<wire::ExamAttemptTimeResponse>(answer.text);
  if (!time) {
    // A stopped server says so here: the page shows it, and the next answered
    // report brings the exam back.
    lostConnection();
    co_return;
  }
  // The local record changes only when the server accepted the time. level() is asked again here
  // because the data may have changed during the wait.
  if (time->Status == wire::Enumerations::WebRequestStatusList::Success) {
    if (auto* L = level()) {
      L->ConsumedTimeMinutePart = minutes;
      L->ConsumedTimeSecondPart = seconds;
      dm().UpdateMinSecpart(L->Id, minutes, seconds, userProfileId());
    }
  }
  // A reply that parses shows the server is reachable, even if its status is not Success.
  if (internetDisConnect) {
    connectionBack();
  } else {
    call("internetConnected");
  }
  // With the server known to answer, this is the moment to retry answers that were lost; 0 holds
  // none back.
  resendPending(0);
}

void ExamConduction::restartCountdownClock(std::int32_t seconds) {
  countdownFrom_ = std::max(0, seconds);
  countdownStartedAt_ = ctx.scheduler.now();
}

void ExamConduction::lostConnection() {
  // Logged once per loss, while the page is told each time.
  if (!internetDisConnect) log().line("ExamConduction: connection lost");
  internetDisConnect = true;
  call("showInternetDisConnectivity");
}

void ExamConduction::connectionBack() {
  // The redraw below is left out during a finish and during a fetch, where showOrFetch() would
  // outdate the reply the page is waiting for or send a second request.
  internetDisConnect = false;
  log().line("ExamConduction: connection back");
  // A question on its way is shown when it arrives.
  if (!finishing_ && !waiting_) showOrFetch(currentIndex);
  call("internetConnected");
}

// --- Closing -------------------------------------------------------------------

void ExamConduction::finishExam() {
  // Collects the answers the server may lack and hands them to finishAll(). finishing_ stays set
  // through the retries, so there is one such task at a time.
  if (finishing_) {
    // One finish at a time; asked again while it waits to retry, it retries now.
    retryFinishNow_ = true;
    return;
  }
  auto* questions = list();
  if (questions == nullptr || questions->empty()) return;
  finishing_ = true;
  global().ExamAttemptId = examAttemptId;
  global().CatExamModuleId = examModuleId;
  std::vector<Report> reports;
  // The last question is not left through moveTo(), so its answer is noted and reported here, at
  // the front of the list.
  if (auto* q = current(); q != nullptr && q->isLast) {
    q->isAttempted = true;
    noteLeft(q->nAssessmentItemId, q->ReplyOptionId);
    attemptedSection = q->CourseExpertyId;
    nAssessmentItemId = CachedItem;
    reports.push_back(
        buildReport(CachedItem, q->nAssessmentItemId, q->ReplyOptionId, attemptedSection));
    if (q->ReplyOptionId != 0) pending_[q->nAssessmentItemId] = q->ReplyOptionId;
  }
  // Unanswered questions are reported with option 0, including those never visited.
  for (const auto& q : *questions) {
    if (q.ReplyOptionId == 0) {
      attemptedSection = q.CourseExpertyId;
      nAssessmentItemId = CachedItem;
      noteLeft(q.nAssessmentItemId, 0);
      reports.push_back(buildReport(CachedItem, q.nAssessmentItemId, 0, q.CourseExpertyId));
    }
  }
  // Chosen but never left, or not acknowledged yet: reported too, or the
  // server would score them as unanswered.
  for (const auto& q : *questions) {
    // The front entry is checked because the last question's answer may already be there; without
    // this it would be reported twice.
    if (q.ReplyOptionId == 0 ||
        (reports.size() > 0 && reports.front().itemId == q.nAssessmentItemId))
      continue;
    auto p = pending_.find(q.nAssessmentItemId);
    // An answered question that was left and is no longer queued has been dealt with, so it is not
    // sent again.
    if (p != pending_.end() || !q.isAttempted)
      reports.push_back(
          buildReport(CachedItem, q.nAssessmentItemId, q.ReplyOptionId, q.CourseExpertyId));
  }
  spawn(finishAll(std::move(reports)));
}

core::Task<> ExamConduction::finishReport(Report report, std::shared_ptr<FinishState> state) {
  report.display = false;
  const bool ok = co_await postReport(report);
  // The failure is recorded before the count goes down, because finishAll() reads the list as soon
  // as the count reaches 0.
  if (!ok) state->unacknowledged.push_back(report);
  --state->left;
}

core::Task<> ExamConduction::finishAll(std::vector<Report> reports) {
  // Until the server has them all and has finished the attempt: the answers
  // are journalled here, so a lost connection only delays the finish, which
  // is tried again while the student stays (after time-up the page's own
  // timer has stopped, so the engine keeps the time). The student may leave
  // meanwhile: the attempt stays in progress with every answer kept.
  while (true) {
    auto state = std::make_shared<FinishState>();
    // Set to the full number before any report starts, so quick replies cannot bring it to 0 while
    // others are still to be started.
    state->left = static_cast<int>(reports.size());
    for (const auto& r : reports) spawn(finishReport(r, state));
    // The finish request waits until every report has been acknowledged.
    // The condition holds no share of the state: it outlives this frame in
    // the scheduler's entry, the state must not.
    const FinishState* waiting = state.get();
    co_await core::waitUntil([waiting] { return waiting->left == 0; });
    // Only the failures go into the next round: if 2 of 5 were not acknowledged, 2 are sent again.
    // An empty list skips straight to the finish request, which also covers a retry after that
    // request alone had failed.
    reports = std::move(state->unacknowledged);
    if (reports.empty()) {
      const FinishOutcome outcome = co_await EndRoundPostCall();
      // A refusal ends the task as well as a success; only an unreachable server leads to another
      // round.
      if (outcome != FinishOutcome::Unreachable) co_return;
    } else {
      log().warning("ExamConduction: not every answer reached the server; not finished yet");
    }
    lostConnection();
    // Cleared before the wait, so only a finish asked for during the wait shortens it, not one
    // made while the reports were going out.
    retryFinishNow_ = false;
    co_await core::waitUntilOrSeconds([this] { return retryFinishNow_; }, FinishRetrySeconds);
    retryFinishNow_ = false;
  }
}

core::Task<ExamConduction::FinishOutcome> ExamConduction::EndRoundPostCall() {
  wire::FinishExamRequest body;
  body.CatExamModuleId = examModuleId;
  body.ExamAttemptId = examAttemptId;
  body.UserProfileId = userProfileId();
  core::WebRequests web(ctx);
  auto answer = co_await web.awaitedAnswer(core::WebRequests::post(
      api::Endpoints(global().serverAddress()).finishExam(), wire::toJson(body)));
  std::optional<wire::ServerResponse> response;
  // The status code is not consulted: a body that parses is an answer from the server, and
  // anything else counts as not reached.
  if (answer.error.empty()) response = wire::fromJson<wire::ServerResponse>(answer.text);
  if (!response) {
    log().warning("ExamConduction: the finish did not reach the server");
    co_return FinishOutcome::Unreachable;
  }
  // Cleared for a refusal too, so the student can ask to finish again. While the server is
  // unreachable it stays set, and a new request only hastens the retry.
  finishing_ = false;
  if (response->Status != wire::Enumerations::WebRequestStatusList::Success) {
    log().warning("ExamConduction: the server did not finish the exam");
    co_return FinishOutcome::Refused;
  }
  finished(*response);
  co_return FinishOutcome::Finished;
}

// Closes the attempt locally once the server has confirmed it, then opens a result screen. It uses
// the unlock response and the level without testing them, so both must still be there when the
// reply arrives.
void ExamConduction::finished(const wire::ServerResponse&) {
  auto& E = *global().UnlockLevelResponse;
  auto* L = level();
  const auto user = userProfileId();
  dm().UpdateLevelStatusById(L->Id, wire::Enumerations::LevelStatus::COMPLETED, user);
  dm().UpdateRelationGameLevelStageForExamScopeMainIdExamAttemptId(L->Id, E.ExamScopeMainId,
                                                                   E.ExamAttemptId, user);
  dm().DeleteExamAttempt(L->Id, E.ExamScopeMainId, E.ExamAttemptId, user);
  dm().UpdateAttemptedSection(L->Id, user, attemptedSection);
  // The level in memory receives the same section and status as the database, so it reads as
  // completed without being loaded again.
  L->AttemptedSection = attemptedSection;
  L->LevelStatus = wire::Enumerations::LevelStatus::COMPLETED;
  // From here on script calls do nothing, because the page is closed before the next screen opens.
  browserAction();
  auto& g = global();
  g.FromConduction = true;
  g.CoursetWiseResultDisplay = false;
  g.RelationGameLevelandStageId = L->Id;
  // Levels other than the two named here go to their own result screen and return; only those two
  // reach the general one below.
  if (L->Id != core::GlobalData::QudratStartRealationGameStageId &&
      L->Id != core::GlobalData::QudratEndRealationGameStageId) {
    g.HideBackButtonFromResultPage = false;
    g.LevelResultToDisplay = true;
    ctx.platform.screens.open(kExamResultLevel);
    return;
  }
  if (L->Id == core::GlobalData::QudratStartRealationGameStageId) {
    namespace P = wire::Enumerations::CatUserPreference;
    // Finishing the start level is noted in the preference of its own module; for a module other
    // than these two nothing is noted.
    if (examModuleId == wire::Enumerations::CatModules::QUDRAT)
      dm().UpdateUserPreferred(1, P::QUDRATSTARTLEVELPLAYED);
    else if (examModuleId == wire::Enumerations::CatModules::TAHSILI)
      dm().UpdateUserPreferred(1, P::TEHSILISTARTLEVELPLAYED);
  }
  g.LevelResultToDisplay = false;
  ctx.platform.screens.open(kExamResult);
}

// --- Leaving -------------------------------------------------------------------

void ExamConduction::browserAction() {
  auto& web = ctx.platform.webView;
  web.clearCache();
  web.close();
}

void ExamConduction::backButton() {
  // Changed in memory only. The choices need no saving here, as setOption() has stored each one
  // when it was made.
  if (auto* L = level()) L->LevelStatus = wire::Enumerations::LevelStatus::INPROGRESS;
  ctx.platform.screens.open(kStartExam);
}

// Takes the same two steps as the page's "backButton" message, closing the page before the screen
// changes.
void ExamConduction::backPressed() {
  browserAction();
  backButton();
}

}  // namespace zaviro::exam
