/*
 * Lists the attempts at the current stage with their percentages and a chart, and opens the result
 * of the one pressed. GetAllAttempts() posts the request, reads the answer, hands the rows to the
 * list view as data and then starts CheckScrollButtons(), which keeps the arrows in step with the
 * scroll bar. The items the view returns are held in lines_ and must go back to their pool before
 * the list is filled again and when the controller ends. The chosen attempt reaches the result
 * screen through session fields.
 */
#include "results/AllAttempts_Controller.h"

#include <algorithm>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/stream_parser.hpp>
#include <optional>
#include <string_view>

#include "api/Endpoints.h"
#include "api/HttpStatusRule.h"
#include "core/CommonFunctions.h"
#include "core/ScreenNames.h"
#include "platform/TextShaper.h"
#include "results/ResultFigures.h"

namespace zaviro::results {

namespace Status = wire::Enumerations::WebRequestStatusList;
namespace screens = core::screens;
using core::GlobalData;
using Shaping = core::WebRequests::Shaping;

AllAttempts_Controller::AllAttempts_Controller(core::Context& context) : ResultScreen(context) {
  bind("GetAllAttempts", [this] { spawn(GetAllAttempts()); });
  bind("DisplayExamResult", [this](const Args& a) { DisplayExamResult(core::argAsInteger(a, 0)); });
  bind("MoveUp", [this] { MoveUp(); });
  bind("MoveDown", [this] { MoveDown(); });
  bind("BackToExamResultPage", [this] { BackToExamResultPage(); });
}

AllAttempts_Controller::~AllAttempts_Controller() {
  releaseLines();
}

// Can be called with nothing held: it then only shows an empty list again.
void AllAttempts_Controller::releaseLines() {
  for (auto* line : lines_) ctx.platform.listItems.giveBack(line);
  lines_.clear();
  // A view that keeps the rows as its model lets them go (its lines call
  // back into this controller).
  ctx.platform.listItems.showRows(PoolName, ContentPanel, {}, nullptr);
}

void AllAttempts_Controller::opened() {
  try {
    for (const char* hidden : {"ScrollMoveUp", "ScrollMoveDown", "MessageDialoge",
                               "ConfirmationMessageDialoge", "AsyncLoader", "ExamHeading"}) {
      platform::setVisible(find(hidden), false);
    }
    platform::setVisible(find("AttemptsChart"), false);
    platform::setVisible(find("AttemptsLimitNote"), false);
    if (!InternetAvailable(find("AllAttemptPanel"), Shaping::WithTashkeel)) return;
    spawn(GetAllAttempts());
  } catch (const std::exception& e) {
    log().line(std::string("AllAttempts opening: ") + e.what());
  }
}

core::Task<> AllAttempts_Controller::GetAllAttempts() {
  GlobalData& g = global();
  auto screen = requestScreen();
  const wire::UserLoginInfo* login = g.signedInLogin();
  // Without a signed-in user the request goes out with profile 0.
  const std::int64_t profileId = login != nullptr ? login->UserProfileId : 0;

  core::WebRequests web(ctx);
  core::WebRequests::Answer answer = co_await web.polledAnswer(
      core::WebRequests::post(api::Endpoints(g.serverAddress()).allAttempts(),
                              api::Endpoints::allAttemptsJson(g.RelationGameLevelandStageId,
                                                              g.CatExamModuleId, profileId)),
      screen);
  // Decides only whether the arrows are checked at the end; an answer that cannot be read leaves
  // them as they are.
  bool readable = core::trim(answer.text).empty();  // a blank answer still checks the arrows
  try {
    // A long answer is parsed a slice per frame, and only its latest
    // attempts are read into records: the frame loop is never held by it.
    std::optional<wire::AllExamAttemptsResponse> response;
    std::size_t dropped = 0;  // earlier attempts left out of the records
    const std::string_view body = api::trimAnswerBody(answer.text);
    if (body.size() > ParseSlice) {
      // One arena for the whole parsed answer: it goes in one piece.
      boost::json::monotonic_resource arena;
      boost::json::stream_parser parser(boost::json::storage_ptr(), {});
      // The constructor's storage serves the parser's own working memory; reset() names the
      // storage of the value it builds.
      parser.reset(&arena);
      boost::system::error_code ec;
      // One slice is written per frame, the last one cut to what remains, and the loop ends early
      // at the first parse error.
      for (std::size_t at = 0; at < body.size() && !ec; at += ParseSlice) {
        parser.write(body.data() + at, std::min(ParseSlice, body.size() - at), ec);
        co_await core::nextFrame();
      }
      // Turns a document that breaks off in the middle into an error.
      if (!ec) parser.finish(ec);
      if (!ec && parser.done()) {
        boost::json::value value = parser.release();
        if (auto* object = value.if_object()) {
          if (auto* list = object->if_contains("AttemptList");
              list != nullptr && list->is_array()) {
            auto& all = list->as_array();
            // The array is cut before conversion, so no records are made for attempts that will
            // not be shown. With five more than MaxLines, the first five go and dropped is 5.
            if (all.size() > MaxLines) {
              dropped = all.size() - MaxLines;
              all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(dropped));
            }
          }
          response = wire::fromJsonValue<wire::AllExamAttemptsResponse>(value);
        }
      }
      // The fallback below reads the full list again, so nothing has been left out yet; keeping
      // the old count would shift the row numbers.
      if (!response) dropped = 0;
    }
    // A short answer, or one the slices could not read (its message).
    if (!response) response = web.readAnswer<wire::AllExamAttemptsResponse>(answer.text, screen);
    if (response) {
      readable = true;
      if (response->Status != Status::Success) {
        showRefusal(response->Reason);
      } else if (!response->AttemptList || response->AttemptList->empty()) {
        showAlert(GlobalData::Level_Attempt_not_available);
      } else {
        const auto& attempts = *response->AttemptList;
        if (auto* heading = find("ExamHeading")) {
          heading->setText(shape(attempts.front().TitleSLang));
          heading->setVisible(true);
        }
        // The items of an earlier fill go back first, since lines_ is overwritten below.
        releaseLines();
        // The lines as data: the view makes only those in sight.
        // Rows are numbered among all the attempts, those left out included.
        const std::size_t total = dropped + attempts.size();
        // Limits a list that came through the short path. After a cut by slices at most MaxLines
        // remain and this is 0, so dropped and first are never both above zero and their sum is
        // the number left out.
        const std::size_t first = attempts.size() > MaxLines ? attempts.size() - MaxLines : 0;
        platform::ListRows rows;
        // The line's fields ExamAttemptTitle, ExamAttemptDate, ExamAttemptPercentage
        // and ExamAttemptId, as the line template's properties.
        rows.roles = {"examAttemptTitle", "examAttemptDate", "examAttemptPercentage",
                      "examAttemptId"};
        rows.values.reserve(attempts.size() - first);
        // Runs parallel to the rows, so that the row index the view reports leads to the attempt's
        // id.
        std::vector<std::int64_t> ids;
        ids.reserve(attempts.size() - first);
        std::string chart;
        for (std::size_t i = first; i < attempts.size(); ++i) {
          const auto& attempt = attempts[i];
          const double fraction =
              ResultFigures::fraction(attempt.CorrectQuestions, attempt.TotalQuestions, &log());
          const long long percent = ResultFigures::roundedPercent(fraction);
          rows.values.push_back(
              {shape(GlobalData::Attempt_Heading_Text + " " + std::to_string(dropped + i + 1)),
               platform::indicDigits(attempt.AttemptDateString),
               platform::indicDigits(std::to_string(percent) + " % "),
               std::to_string(attempt.ExamAttemptId)});
          ids.push_back(attempt.ExamAttemptId);
          // The difference counts the attempts from this one to the end, 1 for the last, so just
          // the latest ChartPoints enter the chart, as text such as "40,55,80".
          if (attempts.size() - i <= ChartPoints) {
            if (!chart.empty()) chart += ',';
            chart += std::to_string(percent);
          }
        }
        lines_ = ctx.platform.listItems.showRows(PoolName, ContentPanel, std::move(rows),
                                                 [this, ids = std::move(ids)](std::size_t row) {
                                                   if (row < ids.size())
                                                     DisplayExamResult(ids[row]);
                                                 });
        if (auto* note = find("AttemptsLimitNote")) {
          // The note appears only if attempts were left out, by either cut.
          note->setText(dropped + first > 0 ? shape("تعرض آخر " + std::to_string(MaxLines) +
                                                    " محاولة من " + std::to_string(total))
                                            : std::string());
          note->setVisible(dropped + first > 0);
        }
        if (auto* plot = find("AttemptsChart")) {
          plot->set("points", chart);
          // The count is that of all attempts and can be larger than the number of points.
          plot->set("count", static_cast<double>(total));
          plot->setVisible(true);
        }
      }
    }
  } catch (const std::exception& e) {
    log().line(std::string("AllAttempts: ") + e.what());
  }
  if (readable) spawn(CheckScrollButtons());
  // Placed after the catch, so the loader also disappears when reading or filling failed.
  closeWebView();
  platform::setVisible(screen.AsyncLoader, false);
}

core::Task<> AllAttempts_Controller::CheckScrollButtons() {
  co_await core::waitSeconds(1);
  // The layout shows its scroll bar only while the list is longer than the
  // view. A long list is laid out in real time, on a busy machine after this
  // pause: the buttons follow the bar rather than its state at one moment.
  auto scrolls = [this] {
    auto* bar = find("Scrollbar");
    return bar != nullptr && bar->visible();
  };
  while (true) {
    const bool shown = scrolls();
    platform::setVisible(find("ScrollMoveUp"), shown);
    platform::setVisible(find("ScrollMoveDown"), shown);
    // Sleeps until the bar differs from what was just applied, so the buttons are set once per
    // change and not every frame.
    co_await core::waitUntil([scrolls, shown] { return scrolls() != shown; });
  }
}

void AllAttempts_Controller::MoveUp() {
  auto* view = find("AllAttemptParentPanel");
  if (view == nullptr) return;
  const double p = view->scrollPosition();
  // From 1 and above the target is 1. Below that it is one full step, which may pass 1 and is
  // handed to the view unlimited.
  spawn(ScrollTo(p >= 1 ? 1.0 : p + ScrollbarValueIncDecFactor));
}

void AllAttempts_Controller::MoveDown() {
  auto* view = find("AllAttemptParentPanel");
  if (view == nullptr) return;
  const double p = view->scrollPosition();
  // The same rule towards the bottom, with 0 as the resting value.
  spawn(ScrollTo(p <= 0 ? 0.0 : p - ScrollbarValueIncDecFactor));
}

core::Task<> AllAttempts_Controller::ScrollTo(double position) {
  if (auto* view = find("AllAttemptParentPanel")) view->setScrollPosition(position);
  co_await core::waitSeconds(1);
}

// The session fields are written before the screen opens, since they carry the choice across.
void AllAttempts_Controller::DisplayExamResult(std::int64_t vExamAtteptid) {
  GlobalData& g = global();
  g.FromConduction = false;
  g.CoursetWiseResultDisplay = false;
  g.ExamAttemptId = vExamAtteptid;
  // The two Qudrat stages use the general result screen and all others the level one.
  // LevelResultToDisplay records which, and BackToExamResultPage() reads it to return to the same
  // kind of screen.
  if (g.RelationGameLevelandStageId != GlobalData::QudratStartRealationGameStageId &&
      g.RelationGameLevelandStageId != GlobalData::QudratEndRealationGameStageId) {
    g.HideBackButtonFromResultPage = true;
    g.LevelResultToDisplay = true;
    ctx.platform.screens.open(screens::ExamResultLevel);
  } else {
    g.LevelResultToDisplay = false;
    ctx.platform.screens.open(screens::ExamResult);
  }
}

void AllAttempts_Controller::BackToExamResultPage() {
  core::CommonFunctions::openScreen(
      ctx, global().LevelResultToDisplay ? screens::ExamResultLevel : screens::ExamResult, true);
}

}  // namespace zaviro::results
