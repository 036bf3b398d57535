/*
 * Shows the result of an exam attempt, either the whole exam or one subject's share of it. A flag
 * in global data decides on opening: the subject view draws from the result already stored, while
 * the whole view asks the server for it. A successful answer is checked for impossible figures,
 * displayed, written to the local database and kept in global data for the other result screens.
 * It also starts two background tasks, one filling the ring and one fetching the attempt before
 * this one, which the subject screen uses for its comparison. The rest is navigation, including a
 * button to the next level when there is one.
 */
#include "results/ExamResult_Controller.h"

#include <algorithm>

#include "api/Endpoints.h"
#include "core/CommonFunctions.h"
#include "core/ScreenNames.h"
#include "database/DatabaseManager.h"
#include "platform/TextShaper.h"
#include "results/ResultFigures.h"

namespace zaviro::results {

namespace Enumerations = wire::Enumerations;
namespace Status = Enumerations::WebRequestStatusList;
namespace screens = core::screens;
using core::GlobalData;

namespace {

// Why a successful result cannot be one, or "" when its figures can be: an
// attempt has questions, no count is negative, nobody answers more correctly
// than there were questions, and the top score is a score of the level.
std::string brokenResult(const wire::ExamResultResponse& r) {
  // For example, 21 correct of 20 is refused, while 0 of 0 passes here and is left to the last
  // check.
  if (r.TotalQuestions < 0 || r.CorrectQuestions < 0 || r.CorrectQuestions > r.TotalQuestions)
    return std::to_string(r.CorrectQuestions) + " correct of " + std::to_string(r.TotalQuestions);
  // The limit is the larger of the question count and 100: with 20 questions a top score of 100 is
  // accepted and 101 is not, while with 120 questions the limit is 120.
  if (r.HighestScore < 0 || r.HighestScore > std::max(r.TotalQuestions, 100))
    return "top score " + std::to_string(r.HighestScore);
  if (r.HighestScorer < 0) return "top scorer " + std::to_string(r.HighestScorer);
  // Only a status: nothing that an attempt's result carries.
  if (r.TotalQuestions == 0 && r.TitleSLang.empty() && r.AttemptDateString.empty() &&
      (!r.ResultDetails || r.ResultDetails->empty()))
    return "no figures";
  return "";
}

}  // namespace

ExamResult_Controller::ExamResult_Controller(core::Context& context) : ResultScreen(context) {
  bind("NavigateToExamSubjectDetail", [this] { NavigateToExamSubjectDetail(); });
  bind("NavigateToExamAnswerPage", [this] { NavigateToExamAnswerPage(); });
  bind("NavigateToRecomendationPage", [this] { NavigateToRecomendationPage(); });
  bind("NavigateToAllAttempts", [this] { NavigateToAllAttempts(); });
  bind("NavigateToExamResult", [this] { NavigateToExamResult(); });
  bind("NavigateToQudratStages", [this] { NavigateToQudratStages(); });
  bind("NavigateToNextLevel", [this] { NavigateToNextLevel(); });
}

// Looks up the elements, then fills the screen from the stored result or by a request. The request
// runs as a spawned task, so opening does not wait for its answer.
void ExamResult_Controller::opened() {
  try {
    closeWebView();
    hideDialogs();
    GlobalData& g = global();
    // The ring may be missing from a screen, which is why each use of it below tests for null.
    ring_ = find("FillCircle");
    if (find("ShowDetailsButton") != nullptr) detailsButton_ = find("btnDetails");
    platform::setText(find("ExamResultDateHeading"), shape(GlobalData::ExamResultDateHeading));
    platform::setText(find("ExamResultMainHeading"), shape(CurrentResultHeading));
    platform::setVisible(find("AsyncLoader"), false);
    platform::setVisible(detailsButton_, false);

    // The subject screen sets this flag before it opens this one, and clears it when the user goes
    // back from it.
    if (g.CoursetWiseResultDisplay) {
      CourseWiseDisplay();
    } else {
      // Zero stands for the whole exam; CourseWiseDisplay() puts the subject's own scope id here
      // instead.
      g.ExamScopeCourseId = 0;
      if (InternetAvailable(find("ResultDetail"))) spawn(ProcessExamResultRequest());
    }

    platform::setVisible(find("btnBackButton"), true);
    if (g.HideBackButtonFromResultPage) platform::setVisible(find("btnBackButton"), false);
    if (auto* next = find("btnNextLevel")) {
      // The level is kept for NavigateToNextLevel(), so the tap opens the same level that made the
      // button visible. An Id of 0 means there is none.
      nextLevel_ = findNextLevel();
      next->setVisible(nextLevel_.Id != 0);
    }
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

// Fills the screen with one subject's figures, sending no request. It takes the first entry whose
// course id matches the one chosen on the subject screen; without a stored result or a match it
// leaves the screen as opened() prepared it.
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
  // The limit is inclusive: a fraction of exactly 0.5 gets the green ring.
  if (ring_ != nullptr) ring_->setImage(fraction >= 0.5 ? GreenCircleSprite : RedSCircleprite);
  platform::setText(find("ExamResultDate"),
                    platform::indicDigits(g.ExamResultResponse->AttemptDateString));
  platform::setText(find("ExamPercentage"), ResultFigures::percentText(fraction));
  platform::setText(find("ExamResultMainHeading"), shape(row->CourseTitleSlang));
  if (ring_ != nullptr) ring_->setFillAmount(fraction);
}

// Requests the result and waits, then handles it in three steps: drop an impossible one, show a
// good one or its refusal, and store what is left. The closing lines run even if displaying it
// throws, so the loader is hidden in that case too.
core::Task<> ExamResult_Controller::ProcessExamResultRequest() {
  GlobalData& g = global();
  auto screen = requestScreen();
  if (screen.SceneLoadingBar != nullptr) screen.SceneLoadingBar->setValue(0);
  platform::setVisible(screen.AsyncLoader, true);
  platform::setVisible(detailsButton_, false);

  core::WebRequests web(ctx);
  std::optional<wire::ExamResultResponse> response = co_await web.polled<wire::ExamResultResponse>(
      core::WebRequests::post(api::Endpoints(g.serverAddress()).examResult(),
                              api::Endpoints::examResultJson(g.ExamAttemptId, g.CatExamModuleId)),
      screen);
  try {
    if (response && response->Status == Status::Success) {
      if (const auto why = brokenResult(*response); !why.empty()) {
        // Nothing of it is shown or kept: it is no result.
        log().warning("ExamResult: the result cannot be right (" + why + "); nothing is stored");
        // Emptying the response skips the display block below, and the assignment at the end then
        // clears the stored result as well.
        response.reset();
        web.showMessage(screen, GlobalData::Alert_Dialog_Heading,
                        GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
      }
    }
    if (response) {
      if (response->Status == Status::Success) {
        const bool hasRows = response->ResultDetails && !response->ResultDetails->empty();
        if (!hasRows) log().line("ExamResult: the result has no subject rows");
        // The details button leads to the subject breakdown, so it appears only if there are
        // subject rows to break down.
        platform::setVisible(detailsButton_, hasRows);
        const double fraction =
            ResultFigures::fraction(response->CorrectQuestions, response->TotalQuestions, &log());
        if (ring_ != nullptr)
          ring_->setImage(fraction >= 0.5 ? GreenCircleSprite : RedSCircleprite);
        // Held as 0 to 100 because AnimateRing() counts in percent and divides by 100 for the
        // ring: a fraction of 0.75 is kept as 75 and fills the ring to 0.75.
        ExamPercentage = fraction * 100;
        platform::setText(find("ExamResultDate"),
                          platform::indicDigits(response->AttemptDateString));
        platform::setText(find("ExamPercentage"), ResultFigures::percentText(fraction));
        platform::setText(find("ExamResultMainHeading"), shape(response->TitleSLang));
        writeScores(*response);
        // Must be set before the animation is spawned, as its loop runs only while this is true.
        ExamDataReceived = true;
        spawn(AnimateRing());
        // The history is asked for by level, so without a level id there is no previous attempt to
        // look for. The result on show does not wait for this task.
        if (g.RelationGameLevelandStageId != 0)
          spawn(FetchPreviousAttempt(g.ExamAttemptId, g.RelationGameLevelandStageId));
      } else {
        showRefusal(response->Reason, true);
      }
    }
  } catch (const std::exception& e) {
    log().line(std::string("ExamResult: ") + e.what());
  }
  // Replaces the stored result whatever came back: a good one, a refusal, or nothing. The subject
  // screen and CourseWiseDisplay() read it from here.
  g.ExamResultResponse = response;
  closeWebView();
  platform::setVisible(screen.AsyncLoader, false);
}

// Saves the top score and the user's own score under a level. With nobody signed in the profile id
// is 0.
void ExamResult_Controller::writeScores(const wire::ExamResultResponse& response) {
  GlobalData& g = global();
  const wire::UserLoginInfo* login = g.signedInLogin();
  const std::int64_t profileId = login != nullptr ? login->UserProfileId : 0;
  db::DatabaseManager dm(ctx.platform, g);
  const std::int64_t scorer = response.HighestScorer;  // a user id, kept exact
  const auto top = static_cast<float>(response.HighestScore);
  const auto mine = static_cast<float>(response.CorrectQuestions);
  // Coming straight from an exam, the level is the one in the unlock response, and it is also
  // marked completed. Otherwise the scores go to the level held in global data and its status is
  // left alone.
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

// Moves the ring towards ExamPercentage, one step a frame. The step is scaled by the frame's
// duration, so the speed does not depend on the frame rate.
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

// Finds the attempt before this one in the level's history and fetches its result, which takes two
// requests. The ids are passed by value, so the task keeps working on the attempt it was started
// for even if global data changes while it waits.
core::Task<> ExamResult_Controller::FetchPreviousAttempt(std::int64_t attemptId,
                                                         std::int64_t levelId) {
  GlobalData& g = global();
  // This marker names the attempt the stored comparison was made for; a match means the work is
  // already done.
  if (g.PreviousAttemptResultFor == attemptId) co_return;
  const wire::UserLoginInfo* login = g.signedInLogin();
  if (login == nullptr) co_return;
  core::WebRequests web(ctx);
  api::Endpoints endpoints(g.serverAddress());
  auto history = co_await web.awaited<wire::AllExamAttemptsResponse>(core::WebRequests::post(
      endpoints.allAttempts(),
      api::Endpoints::allAttemptsJson(levelId, g.CatExamModuleId, login->UserProfileId)));
  // A failed request leaves the marker alone, so the next opening tries again, and the subject
  // screen does not take an older comparison for this attempt's.
  if (!history || history->Status != Status::Success || !history->AttemptList) co_return;
  std::int64_t previous = 0;
  // Takes the entry just before this attempt, which relies on the list running from oldest to
  // newest. With 11, 14, 19 and attempt 19 the result is 14; with attempt 11 it stays 0, meaning
  // there is none.
  for (const auto& attempt : *history->AttemptList) {
    if (attempt.ExamAttemptId == attemptId) break;
    previous = attempt.ExamAttemptId;
  }
  if (previous == 0) {
    g.PreviousAttemptResult.reset();
    // Having no earlier attempt is an answer too: setting the marker saves asking again.
    g.PreviousAttemptResultFor = attemptId;
    co_return;
  }
  auto earlier = co_await web.awaited<wire::ExamResultResponse>(core::WebRequests::post(
      endpoints.examResult(), api::Endpoints::examResultJson(previous, g.CatExamModuleId)));
  if (!earlier || earlier->Status != Status::Success) co_return;
  // Result and marker change together, because showChange() on the subject screen trusts the
  // result only when the marker fits.
  g.PreviousAttemptResult = std::move(earlier);
  g.PreviousAttemptResultFor = attemptId;
}

void ExamResult_Controller::NavigateToExamSubjectDetail() {
  // No connection check here, unlike some of the other buttons: the subject screen works from the
  // stored result.
  core::CommonFunctions::openScreen(ctx, screens::ExamResultSubjectWise, false);
}

void ExamResult_Controller::NavigateToExamAnswerPage() {
  if (InternetAvailable(find("ResultDetail")))
    core::CommonFunctions::openScreen(ctx, screens::ExamResultAnswers, false);
}

void ExamResult_Controller::NavigateToRecomendationPage() {
  if (!InternetAvailable(find("ResultDetail"))) return;
  // Set only once the connection check has passed, and before the recommendations screen opens.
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

// Finds the level played, then searches its subject for the following one. The empty values
// returned on the way out are read by the callers as "no next level" through their Id.
wire::RelationGameLevelandStage ExamResult_Controller::findNextLevel() {
  GlobalData& g = global();
  const wire::UserLoginInfo* login = g.signedInLogin();
  if (login == nullptr) return {};
  std::int64_t levelId = g.RelationGameLevelandStageId;
  // Without a level id in global data, the level from the unlock response stands in.
  if (levelId == 0 && g.UnlockLevelResponse && g.UnlockLevelResponse->RelationGameLevelandStageData)
    levelId = g.UnlockLevelResponse->RelationGameLevelandStageData->Id;
  if (levelId == 0) return {};
  db::DatabaseManager dm(ctx.platform, g);
  const auto played = dm.GetRelationGameLevelandStageById(levelId, login->UserProfileId);
  if (played.CatGameStageId == 0) return {};
  // The level after this one in its subject; the stages have no next level.
  for (const auto& level : dm.GetLevelsStatuByGameStageId(played.CatGameStageId)) {
    // The number must be exactly one higher: after level 3 only level 4 counts, so a subject that
    // goes on with 5 gives no next level.
    if (level.CatGameLevelId == played.CatGameLevelId + 1) return level;
  }
  return {};
}

void ExamResult_Controller::NavigateToNextLevel() {
  if (nextLevel_.Id == 0) return;
  GlobalData& g = global();
  // The subject's level list opens on the next level, as a tap on it would.
  g.CurrentSubjectGameLevelStageId = static_cast<std::int32_t>(nextLevel_.CatGameStageId);
  g.levelToOpen = {nextLevel_.CatGameLevelId, nextLevel_.Id};
  core::CommonFunctions::openScreen(ctx, screens::QudratSubjectLevels, false);
}

// Returns to the screen named in global data, or to the stages when that name is empty or only
// blanks.
void ExamResult_Controller::NavigateToQudratStages() {
  std::string scene = core::trim(global().ExamResultBackScene);
  if (scene.empty()) scene = screens::QudratStages;
  core::CommonFunctions::openScreen(ctx, scene, false);
}

}  // namespace zaviro::results
