/*
 * Loads the question outcomes of an attempt and shows them as numbered, coloured buttons with
 * three totals. opened() checks the network and starts a coroutine, which posts the ids held in
 * global data, keeps the answer there and builds the list. The buttons come from a shared pool and
 * stay recorded in buttons_ until the next successful load or the destructor gives them back. A
 * tap leaves the question id in global data for the detail screen, and the way back is chosen from
 * two flags kept there.
 */
#include "results/Result_Summary_Controller.h"

#include "api/Endpoints.h"
#include "core/CommonFunctions.h"
#include "core/ScreenNames.h"
#include "platform/TextShaper.h"

namespace zaviro::results {

namespace Status = wire::Enumerations::WebRequestStatusList;
namespace screens = core::screens;
using core::GlobalData;

Result_Summary_Controller::Result_Summary_Controller(core::Context& context)
    : ResultScreen(context) {
  bind("GetAttemptedQueastions", [this] { spawn(GetAttemptedQueastions()); });
  bind("DisplayQueastionDetail",
       [this](const Args& a) { DisplayQueastionDetail(core::argAsInteger(a, 0)); });
  bind("BackToExamResultPage", [this] { BackToExamResultPage(); });
}

Result_Summary_Controller::~Result_Summary_Controller() {
  releaseButtons();
}

void Result_Summary_Controller::releaseButtons() {
  for (auto* button : buttons_) ctx.platform.listItems.giveBack(button);
  // Forgetting the pointers keeps a second call, such as the destructor's after a reload, from
  // giving the same button back twice.
  buttons_.clear();
}

void Result_Summary_Controller::opened() {
  try {
    hideDialogs();
    platform::setVisible(find("AsyncLoader"), false);
    if (!InternetAvailable(find("ExamResultDetailPanel"))) return;
    spawn(GetAttemptedQueastions());
  } catch (const std::exception& e) {
    log().line(std::string("ExamResultAnswers opening: ") + e.what());
  }
}

core::Task<> Result_Summary_Controller::GetAttemptedQueastions() {
  GlobalData& g = global();
  auto screen = requestScreen();
  if (screen.SceneLoadingBar != nullptr) screen.SceneLoadingBar->setValue(0);
  platform::setVisible(screen.AsyncLoader, true);
  // A reload starts counting from zero instead of adding to the earlier totals.
  TotalCorrect = TotalWrong = TotalSkipped = 0;

  core::WebRequests web(ctx);
  auto response = co_await web.polled<wire::ExamResultResponse>(
      core::WebRequests::post(api::Endpoints(g.serverAddress()).resultSummary(),
                              api::Endpoints::resultSummaryJson(g.ExamAttemptId, g.CatExamModuleId,
                                                                g.ExamScopeCourseId)),
      screen);
  // An exception while the list is built is logged here, so the lines after the catch still close
  // the web view and hide the loader.
  try {
    if (response) {
      // Stored before Status is looked at, so a refused answer replaces the earlier one too.
      g.ExamResultSummaryResponse = response;
      if (response->Status == Status::Success) {
        platform::setVisible(find("ButtonsParentPanel"), true);
        // The buttons of an earlier load go back before new ones are taken, so the list is
        // replaced and not extended.
        releaseButtons();
        int position = 0;
        if (response->QuestionsSummary) {
          for (const auto& question : *response->QuestionsSummary) {
            ++position;
            // With 502 questions, 501 and 502 take this branch: they change the totals but get no
            // button.
            if (position > MaxButtons) {
              // Counted, but not placed: a list past any real exam would
              // hold the frame loop for minutes.
              if (question.ReplyOptionId == 0)
                ++TotalSkipped;
              else if (question.IsCorrect)
                ++TotalCorrect;
              else
                ++TotalWrong;
              continue;
            }
            platform::Element* button = ctx.platform.listItems.take(PoolName, ContentPanel);
            if (button == nullptr) {
              log().line("ExamResultAnswers: the screen has no summary button template");
              break;
            }
            buttons_.push_back(button);
            // Tested before IsCorrect, so a question without a reply counts as skipped whatever
            // IsCorrect says.
            if (question.ReplyOptionId == 0) {
              button->setColor(SkippedColor);
              ++TotalSkipped;
            } else if (question.IsCorrect) {
              button->setColor(CorrectColor);
              ++TotalCorrect;
            } else {
              button->setColor(WrongColor);
              ++TotalWrong;
            }
            button->setText(platform::indicDigits(std::to_string(position)));
            button->set("itemId", std::to_string(question.nAssessmentItemId));
            // The tap comes after this loop has ended, so the handler captures a copy of the id
            // and not the loop's reference.
            const std::int64_t id = question.nAssessmentItemId;
            button->setTapHandler([this, id] {
              log().line("Summary button: " + std::to_string(id));
              DisplayQueastionDetail(id);
            });
          }
        }
        // position has counted past the limit just when buttons were left out: 500 questions show
        // no message, 501 do.
        if (position > MaxButtons) {
          web.showMessage(screen, GlobalData::Alert_Dialog_Heading,
                          GlobalData::SummaryListCutMessage);
        }
        platform::setText(find("Correct_Answers_Count"),
                          platform::indicDigits(std::to_string(TotalCorrect)));
        platform::setText(find("NotCorrect_Answers_Count"),
                          platform::indicDigits(std::to_string(TotalWrong)));
        platform::setText(find("Skipped_Answers_Count"),
                          platform::indicDigits(std::to_string(TotalSkipped)));
      } else {
        showRefusal(response->Reason);
      }
    }
  } catch (const std::exception& e) {
    log().line(std::string("ExamResultAnswers: ") + e.what());
  }
  // Reached after a success, a refusal, an empty response and a caught exception alike.
  closeWebView();
  platform::setVisible(screen.AsyncLoader, false);
}

void Result_Summary_Controller::DisplayQueastionDetail(std::int64_t AssessmentItemId) {
  if (!InternetAvailable(find("ExamResultDetailPanel"))) return;
  // Opening a screen passes its name alone, so the question has to be in global data first.
  global().AssessmentItemIdToDisplay = AssessmentItemId;
  global().FromMainSummary = true;
  core::CommonFunctions::openScreen(ctx, screens::Attempted_Queastion_Detail, true);
}

void Result_Summary_Controller::BackToExamResultPage() {
  if (!InternetAvailable(find("ExamResultDetailPanel"))) return;
  const GlobalData& g = global();
  // The level flag is tested first and wins when both flags are set; with neither set the full
  // exam result opens.
  const char* scene = g.LevelResultToDisplay       ? screens::ExamResultLevel
                      : g.CoursetWiseResultDisplay ? screens::ExamResultWithOutDetailButton
                                                   : screens::ExamResult;
  core::CommonFunctions::openScreen(ctx, scene, true);
}

}  // namespace zaviro::results
