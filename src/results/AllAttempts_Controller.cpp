#include "results/AllAttempts_Controller.h"

#include "core/CommonFunctions.h"
#include "core/ScreenNames.h"
#include "platform/TextShaper.h"
#include "results/ResultFigures.h"
#include "server/Endpoints.h"

namespace zaviro::results {

namespace Status = wire::Enumerations::WebRequestStatusList;
namespace screens = core::screens;
using core::GlobalData;
using Shaping = server::WebRequests::Shaping;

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

void AllAttempts_Controller::releaseLines() {
  for (auto* line : lines_) ctx.platform.listItems.giveBack(line);
  lines_.clear();
}

void AllAttempts_Controller::opened() {
  try {
    for (const char* hidden : {"ScrollMoveUp", "ScrollMoveDown", "MessageDialoge",
                               "ConfirmationMessageDialoge", "AsyncLoader", "ExamHeading"}) {
      platform::setVisible(find(hidden), false);
    }
    platform::setVisible(find("AttemptsChart"), false);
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
  const std::int64_t profileId = login != nullptr ? login->UserProfileId : 0;

  server::WebRequests web(ctx);
  server::WebRequests::Answer answer = co_await web.polledAnswer(
      server::WebRequests::post(server::Endpoints(g).allAttempts(),
                                server::Endpoints::allAttemptsJson(g.RelationGameLevelandStageId,
                                                                   g.CatExamModuleId, profileId)),
      screen);
  bool readable = core::trim(answer.text).empty();  // a blank answer still checks the arrows
  try {
    auto response = web.readAnswer<wire::AllExamAttemptsResponse>(answer.text, screen);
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
        releaseLines();
        std::string chart;
        lines_.reserve(attempts.size());
        for (std::size_t i = 0; i < attempts.size(); ++i) {
          const auto& attempt = attempts[i];
          platform::Element* line = ctx.platform.listItems.take(PoolName, ContentPanel);
          if (line == nullptr) {
            log().line("AllAttempts: the screen has no attempt line template");
            break;
          }
          lines_.push_back(line);
          // The line's fields ExamAttemptTitle, ExamAttemptDate, ExamAttemptPercentage
          // and ExamAttemptId, as the line template's properties.
          const double fraction =
              ResultFigures::fraction(attempt.CorrectQuestions, attempt.TotalQuestions, &log());
          const long long percent = ResultFigures::roundedPercent(fraction);
          line->set("examAttemptTitle",
                    shape(GlobalData::Attempt_Heading_Text + " " + std::to_string(i + 1)));
          line->set("examAttemptDate", platform::indicDigits(attempt.AttemptDateString));
          line->set("examAttemptPercentage",
                    platform::indicDigits(std::to_string(percent) + " % "));
          line->set("examAttemptId", std::to_string(attempt.ExamAttemptId));
          const std::int64_t id = attempt.ExamAttemptId;
          line->setTapHandler([this, id] { DisplayExamResult(id); });
          if (!chart.empty()) chart += ',';
          chart += std::to_string(percent);
        }
        if (auto* plot = find("AttemptsChart")) {
          plot->set("points", chart);
          plot->setVisible(true);
        }
      }
    }
  } catch (const std::exception& e) {
    log().line(std::string("AllAttempts: ") + e.what());
  }
  if (readable) spawn(CheckScrollButtons());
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
    co_await core::waitUntil([scrolls, shown] { return scrolls() != shown; });
  }
}

void AllAttempts_Controller::MoveUp() {
  auto* view = find("AllAttemptParentPanel");
  if (view == nullptr) return;
  const double p = view->scrollPosition();
  spawn(ScrollTo(p >= 1 ? 1.0 : p + ScrollbarValueIncDecFactor));
}

void AllAttempts_Controller::MoveDown() {
  auto* view = find("AllAttemptParentPanel");
  if (view == nullptr) return;
  const double p = view->scrollPosition();
  spawn(ScrollTo(p <= 0 ? 0.0 : p - ScrollbarValueIncDecFactor));
}

core::Task<> AllAttempts_Controller::ScrollTo(double position) {
  if (auto* view = find("AllAttemptParentPanel")) view->setScrollPosition(position);
  co_await core::waitSeconds(1);
}

void AllAttempts_Controller::DisplayExamResult(std::int64_t vExamAtteptid) {
  GlobalData& g = global();
  g.FromConduction = false;
  g.CoursetWiseResultDisplay = false;
  g.ExamAttemptId = vExamAtteptid;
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
