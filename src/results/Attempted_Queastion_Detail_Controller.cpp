/*
 * Shows one answered question in a web page and lets the user step to its neighbours. A load posts
 * the ids held in global data, adds the question's position and button states to the server's
 * answer, and hands the result to the page as a script call. The page talks back in plain text
 * messages; a step changes the current question id in global data and then runs the same load
 * again. The list being stepped through is rebuilt from global data each time it is needed, so
 * this screen keeps no copy of it.
 */
#include "results/Attempted_Queastion_Detail_Controller.h"

#include <boost/json.hpp>

#include "api/Endpoints.h"
#include "core/CommonFunctions.h"
#include "core/ScreenNames.h"

namespace zaviro::results {

namespace Status = wire::Enumerations::WebRequestStatusList;
namespace screens = core::screens;
using core::GlobalData;

namespace {

// A text as a script literal: a quote or a line break in it cannot end the
// call early.
std::string scriptLiteral(const std::string& text) {
  return boost::json::serialize(boost::json::string_view(text.data(), text.size()));
}

}  // namespace

Attempted_Queastion_Detail_Controller::Attempted_Queastion_Detail_Controller(core::Context& context)
    : ResultScreen(context) {
  bind("DisplayQueastion", [this] { DisplayQueastion(); });
  bind("OnMessageFromJS", [this](const Args& a) { OnMessageFromJS(core::argAsString(a, 0)); });
}

Attempted_Queastion_Detail_Controller::~Attempted_Queastion_Detail_Controller() {
  // The handler set in opened() calls into this object, while the web view belongs to the platform
  // context and not to this screen.
  ctx.platform.webView.setMessageHandler(nullptr);
}

void Attempted_Queastion_Detail_Controller::opened() {
  try {
    hideDialogs();
    platform::setVisible(find("AsyncLoader"), false);
    closeWebView();
    auto& view = ctx.platform.webView;
    // The page is opened before the question is asked for, because the question, and also the
    // offline and error notices, reach the user only as script calls into it.
    view.open(PagePath);
    view.setMessageHandler(whileAlive([this](const std::string& m) { OnMessageFromJS(m); }));
    DisplayQueastion();
  } catch (const std::exception& e) {
    log().line(std::string("Attempted_Queastion_Detail opening: ") + e.what());
  }
}

void Attempted_Queastion_Detail_Controller::DisplayQueastion() {
  spawn(GetAttemptedQueastionDetail());
}

// FromMainSummary picks the source: the result summary's questions, or else those of the selected
// recommendation. The order of the ids is the order of "next" and "previous". A missing response
// or list gives an empty vector.
std::vector<std::int64_t> Attempted_Queastion_Detail_Controller::list() {
  const GlobalData& g = global();
  std::vector<std::int64_t> ids;
  if (g.FromMainSummary) {
    if (g.ExamResultSummaryResponse && g.ExamResultSummaryResponse->QuestionsSummary) {
      for (const auto& q : *g.ExamResultSummaryResponse->QuestionsSummary)
        ids.push_back(q.nAssessmentItemId);
    }
  } else if (g.SelectedRecommendation && g.SelectedRecommendation->nAssessmentItemList) {
    for (const auto& q : *g.SelectedRecommendation->nAssessmentItemList)
      ids.push_back(q.nAssessmentItemId);
  }
  return ids;
}

// Derives the number and the buttons from where the current id stands in list(). With ids 7, 9, 12
// and 9 on show, the number is 2 and both buttons stay enabled; with 12 on show it is 3 and the
// last button is disabled.
void Attempted_Queastion_Detail_Controller::setNextPreviousStatus() {
  EnableFirstButton = true;
  EnableLastButton = true;
  const std::vector<std::int64_t> ids = list();
  for (std::size_t p = 0; p < ids.size(); ++p) {
    if (ids[p] != global().AssessmentItemIdToDisplay) continue;
    QueastionNo = static_cast<std::int32_t>(p + 1);
    if (p + 1 == ids.size()) EnableLastButton = false;
    if (p == 0) EnableFirstButton = false;
  }
}

core::Task<> Attempted_Queastion_Detail_Controller::GetAttemptedQueastionDetail() {
  GlobalData& g = global();
  auto& view = ctx.platform.webView;
  if (!ctx.platform.device.internetReachable()) {
    view.runScript("showInternetDisConnectivity()");
    co_return;
  }
  core::WebRequests web(ctx);
  // The answer is taken as raw text, so that a blank one and one that does not parse can each be
  // told to the page.
  core::WebRequests::Answer answer = co_await web.awaitedAnswer(core::WebRequests::post(
      api::Endpoints(g.serverAddress()).questionDetail(),
      api::Endpoints::questionDetailJson(g.ExamAttemptId, g.AssessmentItemIdToDisplay,
                                         g.CatExamModuleId)));
  try {
    const auto unavailable = [&] {
      view.runScript(
          "DisplayErrorMessage(" +
          scriptLiteral(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE) + ")");
    };
    if (core::trim(answer.text).empty()) {
      unavailable();
      co_return;
    }
    auto response = wire::fromJson<wire::ExamAssessmentItemResponse>(core::trim(answer.text));
    if (!response) {
      // Unreadable is told like blank: the page must not stay on "loading".
      log().line("Attempted_Queastion_Detail: the answer cannot be read as a question");
      unavailable();
      co_return;
    }
    if (response->Status != Status::Success) co_return;
    // A list of one needs no search: the question is number 1 and there is nowhere to step.
    if (list().size() == 1) {
      QueastionNo = 1;
      EnableFirstButton = false;
      EnableLastButton = false;
    } else {
      setNextPreviousStatus();
    }
    // The position and button states travel inside QuestionSummary, so one is created when the
    // server sent none.
    if (!response->QuestionSummary) response->QuestionSummary.emplace();
    response->QuestionSummary->EnableFirstButton = EnableFirstButton;
    response->QuestionSummary->EnableLastButton = EnableLastButton;
    response->QuestionSummary->QueastionNo = QueastionNo;
    view.runScript("displayItem(" + wire::toJson(*response) + ")");
  } catch (const std::exception& e) {
    log().line(std::string("Attempted_Queastion_Detail: ") + e.what());
  }
}

// Moves the current id one place along list() and reloads. At either end the id stays as it is and
// the same question is loaded again.
void Attempted_Queastion_Detail_Controller::step(bool forward) {
  GlobalData& g = global();
  const std::vector<std::int64_t> ids = list();
  for (std::size_t p = 0; p < ids.size(); ++p) {
    if (ids[p] != g.AssessmentItemIdToDisplay) continue;
    if (forward && p + 1 < ids.size()) {
      g.AssessmentItemIdToDisplay = ids[p + 1];
      // Without this break the next pass would match the id just stored and move on again, running
      // to the end of the list.
      break;
    }
    if (!forward && p > 0) {
      g.AssessmentItemIdToDisplay = ids[p - 1];
      break;
    }
  }
  DisplayQueastion();
}

// Handles the page's four messages; other text is ignored. The device's back key arrives here too,
// as "back".
void Attempted_Queastion_Detail_Controller::OnMessageFromJS(const std::string& jsMessage) {
  try {
    if (jsMessage == "back") {
      closeWebView();
      // Back leads to the screen whose list was being stepped through, chosen by the same flag
      // that list() reads.
      ctx.platform.screens.open(global().FromMainSummary ? screens::ExamResultAnswers
                                                         : screens::RecommendationDetail);
    } else if (jsMessage == "logoutzaviro") {
      ctx.platform.screens.open(screens::zaviroLogin);
    } else if (jsMessage == "next") {
      step(true);
    } else if (jsMessage == "previous") {
      step(false);
    }
  } catch (const std::exception& e) {
    log().line(std::string("Attempted_Queastion_Detail message: ") + e.what());
  }
}

}  // namespace zaviro::results
