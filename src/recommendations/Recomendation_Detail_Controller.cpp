/*
 * Shows one recommended objective: its title, the book page to read and a numbered button for each
 * exam question tied to it. Everything comes from the selection the list screen left in the global
 * data; nothing is requested here. Question and video buttons work the same way, writing what is
 * to be shown into the global data and then opening the next screen. Those steps, and the way
 * back, are taken only after the connection check passes. The question buttons are pool items,
 * given back before a rebuild and at the end.
 */
#include "recommendations/Recomendation_Detail_Controller.h"

#include <algorithm>
#include <cctype>

#include "core/CommonFunctions.h"
#include "recommendations/RecommendationScreen.h"

namespace zaviro::recommendations {

namespace {
constexpr platform::Color kAnswered{231, 76, 60, 255};
constexpr platform::Color kNotAnswered{244, 196, 60, 255};
const char* const kScrolledView = "Attempted_Questions_Main_Panel";

std::string lower(std::string text) {
  // Goes through unsigned char because std::tolower is undefined for negative values, which a
  // plain char outside ASCII can have.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}
}  // namespace

Recomendation_Detail_Controller::Recomendation_Detail_Controller(core::Context& context)
    : Controller(context) {
  bind("DisplayObjectiveDetail", [this] { DisplayObjectiveDetail(); });
  bind("DisplayQueastionDetail",
       [this](const Args& a) { DisplayQueastionDetail(core::argAsInteger(a, 0)); });
  bind("DisplayObjectiveVideo", [this] { DisplayObjectiveVideo(); });
  bind("DisplayWholeLessonVideo", [this] { DisplayWholeLessonVideo(); });
  bind("DisplayVideo", [this](const Args& a) { DisplayVideo(core::argAsString(a, 0)); });
  bind("MoveUp", [this] { MoveUp(); });
  bind("MoveDown", [this] { MoveDown(); });
  bind("BackToExamRecommendations", [this] { BackToExamRecommendations(); });
}

Recomendation_Detail_Controller::~Recomendation_Detail_Controller() {
  for (auto* item : buttons_) ctx.platform.listItems.giveBack(item);
}

void Recomendation_Detail_Controller::opened() {
  RecommendationScreen::hideScrollButtons(ctx);
  for (const char* name : {"AsyncLoader", "MessageDialoge", "ConfirmationMessageDialoge"}) {
    platform::setVisible(find(name), false);
  }
  // DisplayObjectiveDetail dereferences the selection, so it is tested first; without one the
  // title, reference and buttons are left as they are.
  if (global().SelectedRecommendation) DisplayObjectiveDetail();
  // Started after the buttons have been added, so that the check concerns the new content.
  spawn(RecommendationScreen::scrollButtonCheck(ctx));
}

void Recomendation_Detail_Controller::DisplayObjectiveDetail() {
  try {
    const auto& r = *global().SelectedRecommendation;
    platform::setText(find("ObjectiveTitle"), shape(r.TitleSLang));
    // Where to read about the objective: the book and its page.
    std::string reference = r.BookReference;
    // Book "Biology" with page 12 gives "Biology، صفحة 12"; without a book only "صفحة 12" remains,
    // with no leading comma. A page of 0 or less is left out.
    if (r.PageNo > 0) {
      reference +=
          (reference.empty() ? "" : "، ") + std::string("صفحة ") + std::to_string(r.PageNo);
    }
    platform::setText(find("PageReference"), shape(reference));
    // Done before the test for a missing question list, so an objective without questions does not
    // keep the buttons of the one before.
    for (auto* b : buttons_) ctx.platform.listItems.giveBack(b);
    buttons_.clear();
    if (!r.nAssessmentItemList) return;
    const auto& items = *r.nAssessmentItemList;
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto* button = ctx.platform.listItems.take("Attempted_Question_PreFeb_Controller",
                                                 "Attempted_QuestionsContentPanel");
      // A null item ends the row early and keeps the buttons made so far.
      if (button == nullptr) break;
      buttons_.push_back(button);
      button->setColor(items[i].Reply != 0 ? kAnswered : kNotAnswered);
      // The question's own number in the exam; a server that does not
      // send it leaves the place in this list.
      const std::int64_t number = items[i].QuestionNo > 0 ? items[i].QuestionNo : i + 1;
      // At i = 2 a QuestionNo of 17 shows 17, while a QuestionNo of 0 shows 3.
      button->setText(shape(std::to_string(number)));
      // The tap passes the item's id, not the number on the button, which may be just a place in
      // the list.
      std::int64_t id = items[i].nAssessmentItemId;
      button->setTapHandler(whileAlive([this, id] { DisplayQueastionDetail(id); }));
    }
  } catch (const std::exception& e) {
    log().line(std::string("DisplayObjectiveDetail: ") + e.what());
  }
}

void Recomendation_Detail_Controller::DisplayQueastionDetail(std::int64_t AssessmentItemId) {
  if (!RecommendationScreen::InternetAvailable(ctx)) return;
  // Both globals are written before the screen change, so they are in place when the next screen
  // starts.
  global().AssessmentItemIdToDisplay = AssessmentItemId;
  global().FromMainSummary = false;
  core::CommonFunctions::openScreen(ctx, "Attempted_Queastion_Detail");
}

void Recomendation_Detail_Controller::displayFirstVideo(std::int32_t kind) {
  try {
    const auto& selected = global().SelectedRecommendation;
    // Points into the stored selection, so it holds only while that selection is not replaced; it
    // is used up within this call.
    const wire::Content* first = nullptr;
    if (selected && selected->Content) {
      for (const auto& c : *selected->Content) {
        // Only the first entry of the kind counts: if its file type is refused below, a later
        // entry of the same kind is not tried.
        if (c.ContentSectionMainId == kind) {
          first = &c;
          break;
        }
      }
    }
    if (first == nullptr) {
      RecommendationScreen::alert(ctx, kind == OBJECTIVEVIDEO
                                           ? core::GlobalData::Objective_Video_Not_Found
                                           : core::GlobalData::Whole_Lessaon_Video_Not_Found);
      return;
    }
    // The type is compared with its dot and without regard to case: ".MP4" passes, "mp4" does not.
    if (lower(first->FileType) != ".mp4") {
      RecommendationScreen::alert(ctx, core::GlobalData::Provide_Valid_Video);
      return;
    }
    DisplayVideo(first->ContentPath);
  } catch (const std::exception& e) {
    // The failure is both logged and shown, so a tap on the button does not end in silence.
    log().line(std::string("Video button: ") + e.what());
    RecommendationScreen::alert(ctx, e.what());
  }
}

void Recomendation_Detail_Controller::DisplayVideo(const std::string& ContentPath) {
  if (!RecommendationScreen::InternetAvailable(ctx)) return;
  global().RecommendedVideoToPlay = ContentPath;
  ctx.platform.screens.open("PlayRecommendationVideo");
}

void Recomendation_Detail_Controller::MoveUp() {
  RecommendationScreen::MoveUp(ctx, kScrolledView);
}
void Recomendation_Detail_Controller::MoveDown() {
  RecommendationScreen::MoveDown(ctx, kScrolledView);
}

void Recomendation_Detail_Controller::BackToExamRecommendations() {
  if (!RecommendationScreen::InternetAvailable(ctx)) return;
  // Makes the list screen show the stored response again; it asks the server only if none is
  // stored.
  global().LoadRecomendationsFromServer = false;
  core::CommonFunctions::openScreen(ctx, "ExamRecommendations");
}

}  // namespace zaviro::recommendations
