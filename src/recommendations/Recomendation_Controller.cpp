/*
 * Fills a scrolling list with one tappable line per recommended objective and opens the detail
 * screen for the one tapped. On opening, it either shows the response already held in the global
 * data or requests a new one, stores it there and shows it. The global copy is what a tap is
 * looked up in, and it outlives this screen, so coming back from the detail screen needs no second
 * request. The line items are borrowed from a shared pool and have to be given back before the
 * list is rebuilt or the controller ends.
 */
#include "recommendations/Recomendation_Controller.h"

#include "api/Endpoints.h"
#include "core/CommonFunctions.h"
#include "recommendations/RecommendationScreen.h"

namespace zaviro::recommendations {

namespace {
constexpr platform::Color kItemColour{48, 80, 79, 255};
const char* const kScrolledView = "RecommendationsParentPanel";
}  // namespace

Recomendation_Controller::Recomendation_Controller(core::Context& context) : Controller(context) {
  bind("GetRecomendations", [this] { GetRecomendations(); });
  bind("DisplayObjectiveDetail",
       [this](const Args& a) { DisplayObjectiveDetail(core::argAsInteger(a, 0)); });
  bind("MoveUp", [this] { MoveUp(); });
  bind("MoveDown", [this] { MoveDown(); });
  bind("BackToExamResultPage", [this] { BackToExamResultPage(); });
}

Recomendation_Controller::~Recomendation_Controller() {
  for (auto* item : items_) ctx.platform.listItems.giveBack(item);
}

void Recomendation_Controller::opened() {
  RecommendationScreen::hideScrollButtons(ctx);
  for (const char* name : {"AsyncLoader", "MessageDialoge", "ConfirmationMessageDialoge"}) {
    platform::setVisible(find(name), false);
  }
  if (!RecommendationScreen::InternetAvailable(ctx, find("RecommendationPanel"))) return;
  // The null test also guards the dereference in the other branch: a cleared flag without a stored
  // response still leads to a request.
  if (global().LoadRecomendationsFromServer || !global().RecommendationResponse) {
    GetRecomendations();
  } else {
    DisplayRecomendations(*global().RecommendationResponse);
  }
}

void Recomendation_Controller::GetRecomendations() {
  spawn(requestRecommendations());
}

core::Task<> Recomendation_Controller::requestRecommendations() {
  core::WebRequests requests(ctx);
  auto screen = RecommendationScreen::requestScreen(ctx);
  const auto& g = global();
  // The request text is built from the attempt, module and course ids before the coroutine waits,
  // so a later change of the globals does not alter a request under way.
  auto answer = co_await requests.polled<wire::RecommendationResponse>(
      core::WebRequests::post(api::Endpoints(g.serverAddress()).recommendations(),
                              api::Endpoints::recommendationJson(g.ExamAttemptId, g.CatExamModuleId,
                                                                 g.ExamScopeCourseId)),
      screen);
  // This cleanup comes before the answer is tested, so a failed request also closes an open page
  // and takes the loader off the screen.
  ctx.platform.webView.clearCache();
  if (ctx.platform.webView.isOpen()) ctx.platform.webView.close();
  platform::setVisible(screen.AsyncLoader, false);
  if (!answer) co_return;  // the not-available message has been shown
  // Stored before the lines are shown, because DisplayObjectiveDetail finds a tapped objective in
  // this copy.
  global().RecommendationResponse = *answer;
  DisplayRecomendations(*answer);
}

// The pointers are dropped together with the items, so the destructor cannot give the same item
// back twice.
void Recomendation_Controller::clearItems() {
  for (auto* item : items_) ctx.platform.listItems.giveBack(item);
  items_.clear();
}

void Recomendation_Controller::DisplayRecomendations(
    const wire::RecommendationResponse& oRecommendationResponse) {
  try {
    // Old lines go first, whatever the status, so an error or an empty list never leaves an
    // earlier result on screen.
    clearItems();
    const auto& r = oRecommendationResponse;
    if (r.Status == wire::Enumerations::WebRequestStatusList::Success) {
      if (r.RecommendationList && !r.RecommendationList->empty()) {
        for (const auto& recommendation : *r.RecommendationList) {
          auto* item = ctx.platform.listItems.take("Recomendation_PreFeb_Controller",
                                                   "RecommendationContentPanel");
          // When no further item can be had the list ends early; the lines already made stay and
          // work.
          if (item == nullptr) break;
          items_.push_back(item);
          item->setColor(kItemColour);
          item->setText(shape(recommendation.TitleSLang) + "    ");
          // The handler keeps a copy of the id, not a reference into the response, which a later
          // request may replace.
          std::int64_t id = recommendation.ObjectiveId;
          item->setTapHandler(whileAlive([this, id] { DisplayObjectiveDetail(id); }));
        }
      } else {
        RecommendationScreen::alert(ctx, core::GlobalData::NO_REcomendation_Exist);
      }
    } else if (r.Reason == wire::Enumerations::WebRequestReasonList::Error) {
      RecommendationScreen::alert(ctx, core::GlobalData::ErrorOccurMessage);
    } else if (r.Reason == wire::Enumerations::WebRequestReasonList::SQLException) {
      RecommendationScreen::alert(ctx, core::GlobalData::SQLExceptionMessage);
    }
  } catch (const std::exception& e) {
    log().line(std::string("DisplayRecomendations: ") + e.what());
  }
  // Outside the try block, so the scroll buttons are checked after an empty, failed or partly
  // built list as well.
  spawn(RecommendationScreen::scrollButtonCheck(ctx));
}

void Recomendation_Controller::DisplayObjectiveDetail(std::int64_t ObjectiveId) {
  log().line("Display recomendation detail of " + std::to_string(ObjectiveId));
  // Id 0 stands for no objective.
  if (ObjectiveId == 0 || !global().RecommendationResponse) return;
  const auto& list = global().RecommendationResponse->RecommendationList;
  if (!list) return;
  for (const auto& recommendation : *list) {
    if (recommendation.ObjectiveId != ObjectiveId) continue;
    // Both globals are set before the screen opens, since the detail controller reads the
    // selection in opened(). If an id occurs twice, the first entry is taken.
    global().SelectedRecommendation = recommendation;
    global().SelectedObjectiveId = ObjectiveId;
    core::CommonFunctions::openScreen(ctx, "RecommendationDetail");
    return;
  }
}

void Recomendation_Controller::MoveUp() {
  RecommendationScreen::MoveUp(ctx, kScrolledView);
}
void Recomendation_Controller::MoveDown() {
  RecommendationScreen::MoveDown(ctx, kScrolledView);
}

void Recomendation_Controller::BackToExamResultPage() {
  if (!RecommendationScreen::InternetAvailable(ctx)) return;
  const auto& g = global();
  // The order matters when both flags are set: the level result wins over the course-wise one, and
  // "ExamResult" is left for when neither is set.
  const char* target = g.LevelResultToDisplay       ? "ExamResultLevel"
                       : g.CoursetWiseResultDisplay ? "ExamResultWithOutDetailButton"
                                                    : "ExamResult";
  core::CommonFunctions::openScreen(ctx, target);
}

}  // namespace zaviro::recommendations
