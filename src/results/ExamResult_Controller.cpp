#include "results/ExamResult_Controller.h"

#include "core/CommonFunctions.h"
#include "core/ScreenNames.h"
#include "database/DatabaseManager.h"
#include "results/ResultFigures.h"
#include "server/Endpoints.h"

namespace zaviro::results {

namespace Enumerations = wire::Enumerations;
namespace Status = Enumerations::WebRequestStatusList;
namespace screens = core::screens;
using core::GlobalData;

ExamResult_Controller::ExamResult_Controller(core::Context& context) : ResultScreen(context) {
  bind("NavigateToExamSubjectDetail", [this] { NavigateToExamSubjectDetail(); });
  bind("NavigateToExamAnswerPage", [this] { NavigateToExamAnswerPage(); });
  bind("NavigateToRecomendationPage", [this] { NavigateToRecomendationPage(); });
  bind("NavigateToAllAttempts", [this] { NavigateToAllAttempts(); });
  bind("NavigateToExamResult", [this] { NavigateToExamResult(); });
  bind("NavigateToQudratStages", [this] { NavigateToQudratStages(); });
}

void ExamResult_Controller::opened() {
  try {
    closeWebView();
    hideDialogs();
    GlobalData& g = global();
    ring_ = find("FillCircle");
    if (find("ShowDetailsButton") != nullptr) detailsButton_ = find("btnDetails");
    platform::setText(find("ExamResultDateHeading"), shape(GlobalData::ExamResultDateHeading));
    platform::setText(find("ExamResultMainHeading"), shape(CurrentResultHeading));
    platform::setVisible(find("AsyncLoader"), false);
    platform::setVisible(detailsButton_, false);

    if (g.CoursetWiseResultDisplay) {
      CourseWiseDisplay();
    } else {
      g.ExamScopeCourseId = 0;
      if (InternetAvailable(find("ResultDetail"))) spawn(ProcessExamResultRequest());
    }

    platform::setVisible(find("btnBackButton"), true);
    if (g.HideBackButtonFromResultPage) platform::setVisible(find("btnBackButton"), false);
  } catch (const std::exception& e) {
    log().line(std::string("ExamResult opening: ") + e.what());
  }
}

void ExamResult_Controller::backPressed() {
  // The device key follows the back button: none while it is hidden.
  auto* back = find("btnBackButton");
  if (back != nullptr && !back->visible()) return;
  // One subject's share leads back to the subject breakdown.
  if (ctx.platform.screens.currentScreen() == screens::ExamResultWithOutDetailButton) {
    NavigateToExamSubjectDetail();
  } else {
    NavigateToQudratStages();
  }
}

void ExamResult_Controller::CourseWiseDisplay() {
  GlobalData& g = global();
  if (!g.ExamResultResponse || !g.ExamResultResponse->ResultDetails) return;
  const wire::ResultDetails* row = nullptr;
  for (const auto& detail : *g.ExamResultResponse->ResultDetails) {
    if (detail.CourseId == g.CourseIdToDisplayResult) {
      row = &detail;
      break;
    }
  }
  if (row == nullptr) return;
  g.ExamScopeCourseId = row->ExamScopeCourseId;
  const double fraction =
      ResultFigures::fraction(row->CorrectQuestions, row->TotalQuestions, &log());
  ExamPercentage = fraction;
  if (ring_ != nullptr) ring_->setImage(fraction >= 0.5 ? GreenCircleSprite : RedSCircleprite);
  platform::setText(find("ExamResultDate"), g.ExamResultResponse->AttemptDateString);
  platform::setText(find("ExamPercentage"), ResultFigures::percentText(fraction));
  platform::setText(find("ExamResultMainHeading"), shape(row->CourseTitleSlang));
  if (ring_ != nullptr) ring_->setFillAmount(fraction);
}

core::Task<> ExamResult_Controller::ProcessExamResultRequest() {
  GlobalData& g = global();
  auto screen = requestScreen();
  if (screen.SceneLoadingBar != nullptr) screen.SceneLoadingBar->setValue(0);
  platform::setVisible(screen.AsyncLoader, true);
  platform::setVisible(detailsButton_, false);

  server::WebRequests web(ctx);
  std::optional<wire::ExamResultResponse> response = co_await web.polled<wire::ExamResultResponse>(
      server::WebRequests::post(
          server::Endpoints(g).examResult(),
          server::Endpoints::examResultJson(g.ExamAttemptId, g.CatExamModuleId)),
      screen);
  try {
    if (response) {
      if (response->Status == Status::Success) {
        const bool hasRows = response->ResultDetails && !response->ResultDetails->empty();
        if (!hasRows) log().line("ExamResult: the result has no subject rows");
        platform::setVisible(detailsButton_, hasRows);
        const double fraction =
            ResultFigures::fraction(response->CorrectQuestions, response->TotalQuestions, &log());
        if (ring_ != nullptr)
          ring_->setImage(fraction >= 0.5 ? GreenCircleSprite : RedSCircleprite);
        ExamPercentage = fraction * 100;
        platform::setText(find("ExamResultDate"), response->AttemptDateString);
        platform::setText(find("ExamPercentage"), ResultFigures::percentText(fraction));
        platform::setText(find("ExamResultMainHeading"), shape(response->TitleSLang));
        writeScores(*response);
        ExamDataReceived = true;
        spawn(AnimateRing());
        if (g.RelationGameLevelandStageId != 0)
          spawn(FetchPreviousAttempt(g.ExamAttemptId, g.RelationGameLevelandStageId));
      } else {
        showRefusal(response->Reason, true);
      }
    }
  } catch (const std::exception& e) {
    log().line(std::string("ExamResult: ") + e.what());
  }
  g.ExamResultResponse = response;
  closeWebView();
  platform::setVisible(screen.AsyncLoader, false);
}

void ExamResult_Controller::writeScores(const wire::ExamResultResponse& response) {
  GlobalData& g = global();
  const wire::UserLoginInfo* login = g.signedInLogin();
  const std::int64_t profileId = login != nullptr ? login->UserProfileId : 0;
  db::DatabaseManager dm(ctx.platform, g);
  const std::int64_t scorer = response.HighestScorer;  // a user id, kept exact
  const auto top = static_cast<float>(response.HighestScore);
  const auto mine = static_cast<float>(response.CorrectQuestions);
  if (g.UnlockLevelResponse && g.UnlockLevelResponse->RelationGameLevelandStageData &&
      g.FromConduction) {
    const std::int64_t level = g.UnlockLevelResponse->RelationGameLevelandStageData->Id;
    dm.UpdateHighestScoreAndMyScoreDetail(level, scorer, top, mine, true, profileId);
    dm.UpdateLevelStatusById(level, Enumerations::LevelStatus::COMPLETED, profileId);
  } else {
    dm.UpdateHighestScoreAndMyScoreDetail(g.RelationGameLevelandStageId, scorer, top, mine, false,
                                          profileId);
  }
}

core::Task<> ExamResult_Controller::AnimateRing() {
  while (ExamDataReceived) {
    const bool moving = currentAmount < ExamPercentage;
    if (moving) currentAmount += speed * static_cast<float>(ctx.scheduler.deltaTime());
    if (ring_ != nullptr) ring_->setFillAmount(currentAmount / 100.0);
    // Once it has reached the percentage the ring stands still: no more frames.
    if (!moving) co_return;
    co_await core::nextFrame();
  }
}

core::Task<> ExamResult_Controller::FetchPreviousAttempt(std::int64_t attemptId,
                                                         std::int64_t levelId) {
  GlobalData& g = global();
  if (g.PreviousAttemptResultFor == attemptId) co_return;
  const wire::UserLoginInfo* login = g.signedInLogin();
  if (login == nullptr) co_return;
  server::WebRequests web(ctx);
  server::Endpoints endpoints(g);
  auto history = co_await web.awaited<wire::AllExamAttemptsResponse>(server::WebRequests::post(
      endpoints.allAttempts(),
      server::Endpoints::allAttemptsJson(levelId, g.CatExamModuleId, login->UserProfileId)));
  if (!history || history->Status != Status::Success || !history->AttemptList) co_return;
  std::int64_t previous = 0;
  for (const auto& attempt : *history->AttemptList) {
    if (attempt.ExamAttemptId == attemptId) break;
    previous = attempt.ExamAttemptId;
  }
  if (previous == 0) {
    g.PreviousAttemptResult.reset();
    g.PreviousAttemptResultFor = attemptId;
    co_return;
  }
  auto earlier = co_await web.awaited<wire::ExamResultResponse>(server::WebRequests::post(
      endpoints.examResult(), server::Endpoints::examResultJson(previous, g.CatExamModuleId)));
  if (!earlier || earlier->Status != Status::Success) co_return;
  g.PreviousAttemptResult = std::move(earlier);
  g.PreviousAttemptResultFor = attemptId;
}

void ExamResult_Controller::NavigateToExamSubjectDetail() {
  core::CommonFunctions::openScreen(ctx, screens::ExamResultSubjectWise, false);
}

void ExamResult_Controller::NavigateToExamAnswerPage() {
  if (InternetAvailable(find("ResultDetail")))
    core::CommonFunctions::openScreen(ctx, screens::ExamResultAnswers, false);
}

void ExamResult_Controller::NavigateToRecomendationPage() {
  if (!InternetAvailable(find("ResultDetail"))) return;
  global().LoadRecomendationsFromServer = true;
  core::CommonFunctions::openScreen(ctx, screens::ExamRecommendations, false);
}

void ExamResult_Controller::NavigateToAllAttempts() {
  if (InternetAvailable(find("ResultDetail")))
    core::CommonFunctions::openScreen(ctx, screens::AllAttempts, false);
}

void ExamResult_Controller::NavigateToExamResult() {
  core::CommonFunctions::openScreen(ctx, screens::ExamResult, false);
}

void ExamResult_Controller::NavigateToQudratStages() {
  std::string scene = core::trim(global().ExamResultBackScene);
  if (scene.empty()) scene = screens::QudratStages;
  core::CommonFunctions::openScreen(ctx, scene, false);
}

}  // namespace zaviro::results
