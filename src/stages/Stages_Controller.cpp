/*
 * Drives the stage map and the subject screens: it reads stored progress, shows scores and counts,
 * and decides what a tap opens. Opening the map loads the two outer stages into StartStage and
 * EndStage, and later taps branch on their status. A locked stage passes through a description and
 * a confirmation before its exam is requested from the server and recorded, while an available or
 * running one opens from the local database. QudratStageClicked carries the choice between those
 * steps, and values in GlobalData carry it to the next screen.
 */
#include "stages/Stages_Controller.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "api/Endpoints.h"
#include "core/CommonFunctions.h"
#include "core/DisplayUserMessage_Controller.h"
#include "core/ScreenNames.h"
#include "core/SignOut.h"
#include "core/requests/ReasonCodes.h"
#include "database/DatabaseManager.h"
#include "stages/LevelUnlockRecord.h"
#include "stages/StageTexts.h"

namespace zaviro::stages {

namespace Enumerations = wire::Enumerations;
namespace Reason = Enumerations::WebRequestReasonList;
namespace LevelStatus = Enumerations::LevelStatus;
using core::GlobalData;
namespace screens = core::screens;

// One row per subject, tying its title and category to its key in the progress database, the
// element showing its count, the operation that opens it and the screen to return to. The strings
// are held as pointers, so they must outlive the row, as literals do.
struct Stages_Controller::Subject {
  const char* title;
  const char* category;
  std::int32_t gameStageId;
  const char* progressElement;
  const char* openOperation;
  const char* backScreen;
};

namespace {

constexpr const char* kKami = "كمي";
constexpr const char* kLafzi = "لفظي";

// The nine subjects of the two worlds, quantitative first.
const std::array<Stages_Controller::Subject, 9>& subjects() {
  // Built once and kept until the program ends, because the handlers bound in the constructor hold
  // references to single rows. Each row must take its category from kKami or kLafzi, since
  // showProgress compares the pointers and not the letters.
  static const std::array<Stages_Controller::Subject, 9> table{{
      {"هندسة", kKami, GlobalData::NumberGameLevelStageId, "txt_Number_Level_Attempt_detail",
       "Navigate_To_QudratNumberSubjectLevels", screens::Qudrat_Quantitative_Subjects},
      {"جبر", kKami, GlobalData::AlgebraGameLevelStageId, "txt_Algebra_Level_Attempt_detail",
       "Navigate_To_QudratAlgebraSubjectLevels", screens::Qudrat_Quantitative_Subjects},
      {"إحصاء واحتمالات", kKami, GlobalData::StatisticsGameLevelStageId,
       "txt_Statistics_Level_Attempt_detail", "Navigate_To_QudratStatisticsSubjectLevels",
       screens::Qudrat_Quantitative_Subjects},
      {"حساب", kKami, GlobalData::MathGameLevelStageId, "txt_Mathematics_Level_Attempt_detail",
       "Navigate_To_MathSubjectLevels", screens::Qudrat_Quantitative_Subjects},
      {"التناظر اللفظي", kLafzi, GlobalData::VerbalSymmetryGameLevelStageId,
       "txt_Verbal_Symmetry_Level_Attempt_detail", "Navigate_To_VerbalSymmetrySubjectLevels",
       screens::Qudrat_Linguistics_Subjects},
      {"إكمال الجمل", kLafzi, GlobalData::CompleteSentencesGameLevelStageId,
       "txt_complete_sentences_Level_Attempt_detail", "Navigate_To_CompleteSentencesSubjectLevels",
       screens::Qudrat_Linguistics_Subjects},
      {"الخطأ السياقي", kLafzi, GlobalData::ContextualErrorGameLevelStageId,
       "txt_contextual_error_Level_Attempt_detail", "Navigate_To_ContextualErrorSubjectLevels",
       screens::Qudrat_Linguistics_Subjects},
      {"استيعاب المقروء", kLafzi, GlobalData::ReadingComprehensionGameLevelStageId,
       "txt_reading_comprehension_Level_Attempt_detail",
       "Navigate_To_ReadingComprehensionSubjectLevels", screens::Qudrat_Linguistics_Subjects},
      // The title of this subject is written once with its first letter, as
      // the other titles are.
      {"المفردة الشاذة", kLafzi, GlobalData::AbnormalWordGameLevelStageId,
       "txt_Link_and_difference_oddity_Level_Attempt_detail",
       "Navigate_To_AbnormalWordSubjectLevels", screens::Qudrat_Linguistics_Subjects},
  }};
  return table;
}
}  // namespace

Stages_Controller::Stages_Controller(core::Context& context) : Controller(context) {
  bind("Navigate_To_Qudrat_Stages", [this] { Navigate_To_Qudrat_Stages(); });
  bind("Navigate_To_Tehsili_Stages", [this] { Navigate_To_Tehsili_Stages(); });
  bind("Qudrat_StartStage", [this] { Qudrat_StartStage(); });
  bind("Qudrat_QuantitativeStage_Subjects", [this] { Qudrat_QuantitativeStage_Subjects(); });
  bind("Qudrat_LinguisticsStage_Subjects", [this] { Qudrat_LinguisticsStage_Subjects(); });
  bind("Qudrat_EndStage", [this] { Qudrat_EndStage(); });
  bind("ShowStageDetailsToPlay", [this] { ShowStageDetailsToPlay(); });
  bind("CloseLevelDescriptionDetails", [this] { CloseLevelDescriptionDetails(); });
  bind("closeUserMessage", [this] { closeUserMessage(); });
  bind("ProcessStageExamRequest", [this] { ProcessStageExamRequest(); });
  bind("CloseConfirmation", [this] { CloseConfirmation(); });
  bind("DisplayStartStageResult", [this] { DisplayStartStageResult(); });
  bind("DisplayEndStageResult", [this] { DisplayEndStageResult(); });
  bind("LogoutUser", [this] { LogoutUser(); });
  for (const Subject& subject : subjects()) {
    bind(subject.openOperation, [this, &subject] { openSubject(subject); });
  }
  // These targets match the ones in backPressed; change both together so that the buttons and the
  // back action agree.
  bind("Qudrat_Stages_BackButton", [this] { load(screens::ZaviroExams); });
  bind("Tehsili_Stages_BackButton", [this] { load(screens::ZaviroExams); });
  bind("Qudrat_Quantitative_BackButton", [this] { load(screens::QudratStages); });
  bind("Qudrat_Linguistics_BackButton", [this] { load(screens::QudratStages); });
}

std::string Stages_Controller::screenNameLower() const {
  std::string name = ctx.platform.screens.currentScreen();
  // The unsigned char parameter matters: tolower is undefined for most negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

std::int64_t Stages_Controller::profileId() const {
  const auto* login = ctx.global.signedInLogin();
  // Without a signed-in user the id is 0, and database reads then run for profile 0 instead of
  // stopping.
  return login != nullptr ? login->UserProfileId : 0;
}

void Stages_Controller::opened() {
  ctx.platform.screens.setLandscapeLeft();
  // Hiding comes first, so a message raised further down in this method is not closed again.
  for (const char* hidden :
       {"ConfirmationMessageDialoge", "LevelDescription", "txtError", "AsyncLoader",
        "MainErrorMessage", "StageConfirmationDialog", "MessageDialoge"}) {
    platform::setVisible(find(hidden), false);
  }
  // Both score panels together mark the map; on a screen without them StartStage and EndStage are
  // not loaded.
  if (find("LevelStartScoreDetail") != nullptr && find("LevelEndScoreDetail") != nullptr) {
    showStages();
  }
  showProgress();
  GlobalData& g = global();
  if (screenNameLower() == "qudratstages" && g.ComingFromWorldSelectionScene) {
    // UpdateSelectedModule raises the flag before it loads the map. Clearing it here makes the
    // description appear once per module choice and not on every return from a subject.
    g.ComingFromWorldSelectionScene = false;
    DisplayUserMessage(shape(GlobalData::Qudrat_Stage_Description),
                       shape(GlobalData::Alert_Dialog_Heading), true);
  }
  if (auto* content = find("ScrollingContent")) {
    // The starting x is the limit against which the scroll controllers compare later positions, so
    // it must be taken before the content is moved.
    g.ScrollContentMaxWidth = static_cast<float>(content->x());
  }
}

void Stages_Controller::backPressed() {
  // A panel open on top goes first; then the screen's own way back.
  for (const char* panel : {"StageConfirmationDialog", "LevelDescription", "MessageDialoge"}) {
    platform::Element* e = find(panel);
    if (e != nullptr && e->visible()) {
      e->setVisible(false);
      return;
    }
  }
  const std::string screen = ctx.platform.screens.currentScreen();
  if (screen == screens::QudratStages || screen == screens::TehsiliStages) {
    load(screens::ZaviroExams);
  } else if (screen == screens::Qudrat_Quantitative_Subjects ||
             screen == screens::Qudrat_Linguistics_Subjects) {
    load(screens::QudratStages);
  }
}

// --- Map ----------------------------------------------------------------------

void Stages_Controller::showStages() {
  // The start stage is read before the worlds are handled, as worldsLocked depends on the status
  // that showStage writes into StartStage.
  showStage(StartStage, GlobalData::QudratStartRealationGameStageId, "LevelStartScoreDetail",
            "LevelStartMyScore", "LevelStartTopScore", "LevelStartScoreOrientation",
            "StartExamInProgress", "btnQudrat_StartStage", true);
  showStage(EndStage, GlobalData::QudratEndRealationGameStageId, "LevelEndScoreDetail",
            "LevelEndMyScore", "LevelEndTopScore", "LevelEndScoreOrientation", "EndExamInProgress",
            "btnQudrat_EndStage", false);
  // The two worlds open once the start stage is done: a screen reader says
  // so before the student tries one.
  const bool worldsLocked = StartStage.LevelStatus != LevelStatus::COMPLETED;
  for (const char* world : {"btnQudrat_QuantitativeStage", "btnQudrat_LinguisticsStage"}) {
    // The property only describes the state; the refusal itself comes from the status checks in
    // the two world operations.
    if (auto* node = find(world)) node->set("locked", worldsLocked);
  }
}

void Stages_Controller::showStage(wire::RelationGameLevelandStage& stage, std::int64_t id,
                                  const char* scoreDetail, const char* myScore,
                                  const char* topScore, const char* orientation,
                                  const char* inProgress, const char* button, bool start) {
  // Both are hidden at the start, so a stage that is neither completed nor in progress shows no
  // scores and no running mark, even when an earlier call had shown them.
  platform::setVisible(find(scoreDetail), false);
  platform::setVisible(find(inProgress), false);
  db::DatabaseManager dm(ctx.platform, global());
  // stage is a reference to the caller's member, so this read refreshes the status that later taps
  // test.
  stage = dm.GetRelationGameLevelandStageById(id, profileId());
  if (stage.LevelStatus == LevelStatus::COMPLETED) {
    platform::setVisible(find(scoreDetail), true);
    platform::setText(find(myScore), shape(scoreLine(GlobalData::MyScore, stage.MyScore,
                                                     stage.TotalNoofQuestion)));
    platform::setText(find(topScore), shape(scoreLine(GlobalData::TopScore, stage.HighestScore,
                                                      stage.TotalNoofQuestion)));
    if (auto* arrow = find(orientation)) {
      // Down is the default and is replaced when the scores are equal or the student's is higher:
      // 16 against 18 stays down, 18 against 18 becomes equal, 19 against 18 becomes up.
      arrow->setImage(ScoreDownSprite);
      if (stage.MyScore == stage.HighestScore) {
        arrow->setImage(ScoreEqualSprite);
      } else if (stage.MyScore > stage.HighestScore) {
        arrow->setImage(ScoreUpSprite);
      }
    }
    if (auto* b = find(button)) {
      // The button of a completed stage is given a handler that opens its result, so a tap no
      // longer leads towards a new exam.
      if (start) {
        b->setTapHandler([this] { DisplayStartStageResult(); });
      } else {
        b->setTapHandler([this] { DisplayEndStageResult(); });
      }
    }
  } else if (stage.LevelStatus == LevelStatus::INPROGRESS) {
    platform::setVisible(find(inProgress), true);
  }
}

// Counts the finished levels of one game stage for the current profile. Each call is a database
// query, which showProgress makes for every subject, and a second time for those whose own text is
// on the same screen as the map total.
std::int32_t Stages_Controller::completed(std::int64_t gameStageId) {
  db::DatabaseManager dm(ctx.platform, global());
  return dm
      .GetCompleatedLevelsStatuByGameStageIdForCounts(gameStageId, LevelStatus::COMPLETED,
                                                      profileId())
      .CompleatedLevels;
}

void Stages_Controller::showProgress() {
  const std::string total = std::to_string(GlobalData::TotalLevels);
  if (auto* map = find("txt_Active_Qudrat_Stage_Detail")) {
    // The total counts four parts: the start stage, the end stage, and each world once all its
    // subjects are full. With the start stage done, every quantitative subject full and one verbal
    // subject a level short, n is 1 + 1 and the text reads 2/4.
    int n = 0;
    if (completed(GlobalData::QudratStartGameStageId) != 0) ++n;
    if (completed(GlobalData::QudratStartEndGameStageId) != 0) ++n;
    bool verbal = true, quantitative = true;
    for (const Subject& s : subjects()) {
      // Both flags begin as true, and one unfinished subject clears its world's flag for good,
      // because &= cannot turn false back to true.
      const bool done = completed(s.gameStageId) == GlobalData::TotalLevels;
      (s.category == kKami ? quantitative : verbal) &= done;
    }
    if (verbal) ++n;
    if (quantitative) ++n;
    map->setText(shape(std::to_string(n) + "/4"));
  }
  for (const Subject& s : subjects()) {
    if (auto* text = find(s.progressElement)) {
      // The zero is written first, so the text holds a figure even if the count below throws.
      text->setText(shape("0/" + total));
      text->setText(shape(std::to_string(completed(s.gameStageId)) + "/" + total));
    }
  }
}

// --- Module choice ---------------------------------------------------------------

void Stages_Controller::Navigate_To_Qudrat_Stages() {
  try {
    if (!InternetAvailable()) return;
    GlobalData& g = global();
    db::DatabaseManager dm(ctx.platform, g);
    // The choice is stored locally before the server is told; the map opens only after the server
    // answers with Success.
    dm.UpdateUserPreferredModule(Enumerations::CatModules::QUDRAT, profileId());
    spawn(UpdateSelectedModule(api::Endpoints(g.serverAddress()).updateExamModule(),
                               Enumerations::CatModules::QUDRAT));
  } catch (const std::exception& e) {
    showFailure("Navigate_To_Qudrat_Stages", e);
  }
}

// url is taken by value so that the coroutine owns it: a reference to a caller's temporary could
// dangle once the task has suspended.
core::Task<> Stages_Controller::UpdateSelectedModule(std::string url, std::int32_t examModuleId) {
  const auto* login = global().signedInLogin();
  wire::UpdateModuleRequest request;
  request.UserLoginInfoId = login != nullptr ? login->Id : 0;
  request.CatExamModuleId = examModuleId;
  core::WebRequests web(ctx);
  auto answer = co_await web.polled<wire::UpdateModuleResponse>(
      core::WebRequests::post(std::move(url), wire::toJson(request)), requestScreen());
  platform::Element* loader = find("AsyncLoader");
  if (!answer) {
    platform::setVisible(loader, false);
    co_return;
  }
  switch (answer->Reason) {
    case Reason::Success:
      // The login is looked up again after the wait, because the pointer taken before it may no
      // longer describe the signed-in user.
      if (auto* signedIn = global().signedInLogin()) signedIn->CatExamModuleId = examModuleId;
      // The flag must be set before the map opens, as opened reads it. The return below leaves the
      // loader showing while the screen changes.
      global().ComingFromWorldSelectionScene = true;
      load(screens::QudratStages);
      co_return;
    default:
      if (const std::string* message =
              core::ReasonCodes::messageFor(answer->Reason, {Reason::Error, Reason::SQLException}))
        showAlert(*message);
      break;
  }
  platform::setVisible(loader, false);
}

void Stages_Controller::Navigate_To_Tehsili_Stages() {
  showAlert(GlobalData::COMMING_SOON_MESSAGE);
}

// --- Worlds and subjects -----------------------------------------------------------

void Stages_Controller::Qudrat_QuantitativeStage_Subjects() {
  platform::setVisible(find("MainErrorMessage"), false);
  // The choice has to be recorded before DisplayLevelDescription, which picks its text by it;
  // ShowStageDetailsToPlay later uses it to choose the screen.
  QudratStageClicked = Enumerations::QudratMainStages::KAMI;
  if (StartStage.LevelStatus == LevelStatus::COMPLETED) {
    DisplayLevelDescription();
  } else {
    showAlert(GlobalData::QudratStartStageNotCompleatedMessage);
  }
}

void Stages_Controller::Qudrat_LinguisticsStage_Subjects() {
  platform::setVisible(find("MainErrorMessage"), false);
  QudratStageClicked = Enumerations::QudratMainStages::LAFZI;
  if (StartStage.LevelStatus == LevelStatus::COMPLETED) {
    DisplayLevelDescription();
  } else {
    showAlert(GlobalData::QudratStartStageNotCompleatedMessage);
  }
}

// Relies on the caller having set QudratStageClicked. For a value outside the four cases the panel
// opens and its text is left as it was.
void Stages_Controller::DisplayLevelDescription() {
  platform::Element* panel = find("LevelDescription");
  platform::setVisible(panel, true);
  const std::string* text = nullptr;
  switch (QudratStageClicked) {
    case Enumerations::QudratMainStages::START:
      text = &GlobalData::Qudrat_Start_Stage_Description;
      break;
    case Enumerations::QudratMainStages::KAMI:
      text = &GlobalData::Qudrat_Kami_Description;
      break;
    case Enumerations::QudratMainStages::LAFZI:
      text = &GlobalData::Qudrat_Lafzi_Description;
      break;
    case Enumerations::QudratMainStages::END:
      text = &GlobalData::Qudrat_End_Stage_Description;
      break;
    default:
      break;
  }
  if (text != nullptr) platform::setText(find("txtLevelDescription"), shape(*text));
}

// Second step, after the description. The worlds open their subject screen at once, while the
// start and end stages ask for confirmation first, since going on sends a request that generates
// an exam.
void Stages_Controller::ShowStageDetailsToPlay() {
  switch (QudratStageClicked) {
    case Enumerations::QudratMainStages::START:
    case Enumerations::QudratMainStages::END:
      platform::setVisible(find("LevelDescription"), false);
      platform::setVisible(find("StageConfirmationDialog"), true);
      platform::setText(find("txtMessage"), shape(GlobalData::QudratEndStageConfirmationMessage));
      break;
    case Enumerations::QudratMainStages::KAMI:
      load(screens::Qudrat_Quantitative_Subjects);
      break;
    case Enumerations::QudratMainStages::LAFZI:
      load(screens::Qudrat_Linguistics_Subjects);
      break;
    default:
      break;
  }
}

void Stages_Controller::CloseLevelDescriptionDetails() {
  platform::setVisible(find("LevelDescription"), false);
}

void Stages_Controller::closeUserMessage() {
  platform::setVisible(find("MessageDialoge"), false);
}

void Stages_Controller::openSubject(const Subject& subject) {
  try {
    GlobalData& g = global();
    // These globals carry the chosen subject to the level screen, so all of them are set before
    // load. The way back is the screen of the subject's own world.
    g.CurrentSubjectName = subject.title;
    g.CurrentCategoryName = subject.category;
    g.LevelPreviousSceneName = subject.backScreen;
    g.CurrentSubjectGameLevelStageId = subject.gameStageId;
    load(screens::QudratSubjectLevels);
  } catch (const std::exception& e) {
    showFailure(subject.openOperation, e);
  }
}

// --- Start and end stages -------------------------------------------------------------

void Stages_Controller::ProcessStartStageToPlay() {
  platform::setVisible(find("MainErrorMessage"), false);
  const std::int32_t status = StartStage.LevelStatus;
  // Completed stages and values outside the range from LOCKED to INPROGRESS are ignored without a
  // message, which relies on the numeric order of the statuses. What passes is opened from local
  // data or, when locked, led through the description.
  if (status == LevelStatus::COMPLETED || status < LevelStatus::LOCKED ||
      status > LevelStatus::INPROGRESS) {
    return;
  }
  if (global().signedInLogin() == nullptr) {
    showAlert(GlobalData::InvalidLoginMessage);
    return;
  }
  if (status == LevelStatus::AVAILABLE || status == LevelStatus::INPROGRESS) {
    openStoredStage(StartStage, GlobalData::QudratStartRealationGameStageId);
  } else {
    QudratStageClicked = Enumerations::QudratMainStages::START;
    DisplayLevelDescription();
  }
}

void Stages_Controller::Qudrat_EndStage() {
  platform::setVisible(find("MainErrorMessage"), false);
  ProcessEndStageToPlay();
}

void Stages_Controller::ProcessEndStageToPlay() {
  // The end stage needs a completed start stage whatever its own stored status says, so this test
  // comes before the login and status checks.
  if (StartStage.LevelStatus != LevelStatus::COMPLETED) {
    showAlert(GlobalData::QudratStartStageNotCompleatedMessage);
    return;
  }
  platform::setVisible(find("MainErrorMessage"), false);
  if (global().signedInLogin() == nullptr) return;
  switch (EndStage.LevelStatus) {
    case LevelStatus::AVAILABLE:
    case LevelStatus::INPROGRESS:
      openStoredStage(EndStage, GlobalData::QudratEndRealationGameStageId);
      break;
    case LevelStatus::LOCKED:
      QudratStageClicked = Enumerations::QudratMainStages::END;
      DisplayLevelDescription();
      break;
    default:
      break;
  }
}

// Opens a stage from the questions held in the database, with no request to the server. The stage
// is read again, so the caller's member and the data handed to the exam screen agree with what is
// stored.
void Stages_Controller::openStoredStage(wire::RelationGameLevelandStage& stage, std::int64_t id) {
  GlobalData& g = global();
  db::DatabaseManager dm(ctx.platform, g);
  stage = dm.GetRelationGameLevelandStageById(id, profileId());
  g.UnlockLevelResponse = dm.GetExamQueastionsByRelationGameLevelandStageId(id, profileId());
  g.UnlockLevelResponse->RelationGameLevelandStageData = stage;
  g.StartExamPreviousScene = screens::QudratStages;
  g.ExamResultBackScene = screens::QudratStages;
  load(screens::StartExam);
}

void Stages_Controller::ProcessStageExamRequest() {
  // Offline, the message shows over the confirmation, which stays open: the
  // student confirms again once the connection is back.
  core::WebRequests::Screen screen = requestScreen();
  if (screen.showMessage) {
    // The default showMessage goes through DisplayUserMessage, which hides the confirmation; this
    // one calls the message controller directly to leave it open. Mind the argument order: heading
    // comes first here, text comes first in show.
    screen.showMessage = [this](const std::string& heading, const std::string& text) {
      core::DisplayUserMessage_Controller::show(ctx, text, heading, false);
    };
  }
  if (!core::WebRequests(ctx).InternetAvailable(screen)) return;
  if (QudratStageClicked == Enumerations::QudratMainStages::START ||
      QudratStageClicked == Enumerations::QudratMainStages::END) {
    // The stage is passed by value, so a later tap that changes QudratStageClicked does not alter
    // the running request.
    spawn(ProcessStageExamTask(QudratStageClicked));
  }
}

void Stages_Controller::CloseConfirmation() {
  platform::setVisible(find("StageConfirmationDialog"), false);
}

// One task for both stages (the start and the end stage's generation request).
core::Task<> Stages_Controller::ProcessStageExamTask(std::int32_t stage) {
  const bool start = stage == Enumerations::QudratMainStages::START;
  const std::int64_t id = start ? GlobalData::QudratStartRealationGameStageId
                                : GlobalData::QudratEndRealationGameStageId;
  GlobalData& g = global();
  wire::RelationGameLevelandStage level;
  {
    // The manager lives only in this block, so it is destroyed before the task first suspends.
    db::DatabaseManager dm(ctx.platform, g);
    level = dm.GetRelationGameLevelandStageById(id, profileId());
  }
  const auto* login = g.signedInLogin();
  if (login == nullptr) co_return;
  platform::Element* loader = find("AsyncLoader");
  platform::setVisible(loader, true);
  if (auto* bar = find("SceneLoadingBar")) bar->setValue(0);

  const std::string body =
      api::Endpoints::startEndStageJson(login->UserProfileId, id, login->CatExamModuleId);
  core::WebRequests web(ctx);
  auto answer = co_await web.polled<wire::UnlockLevelResponse>(
      core::WebRequests::post(api::Endpoints(g.serverAddress()).startEndStage(), body),
      requestScreen());
  ctx.platform.webView.clearCache();
  ctx.platform.webView.close();
  if (answer) {
    switch (answer->Reason) {
      case Reason::Success:
        // Success alone is not enough: an answer that recordable rejects is reported like a
        // missing connection, and nothing is stored.
        if (!LevelUnlockRecord::recordable(*answer)) {
          showAlert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
          break;
        }
        // The answer is handed over by move, so nothing below may read it. Only a true result
        // leads to the exam screen; otherwise the student gets a message and stays on the map.
        if (!LevelUnlockRecord::record(ctx, std::move(*answer), level.Id)) {
          showAlert(GlobalData::ExamNotStoredMessage);
          break;
        }
        platform::setVisible(find("StageConfirmationDialog"), false);
        g.StartExamPreviousScene = screens::QudratStages;
        g.ExamResultBackScene = screens::QudratStages;
        load(screens::StartExam);
        co_return;  // the screen loader covers the screen until it changes
      default:
        // An exam generated already is told only when the stage starts.
        if (const std::string* message = core::ReasonCodes::messageFor(
                answer->Reason,
                {Reason::EmptyParameters, Reason::ExamAlreadyUnlocked,
                 Reason::ExamAttemptInProgress, Reason::ExamCompleted, Reason::Error,
                 Reason::SQLException},
                {{Reason::ExamAlreadyGenerated,
                  start ? &GlobalData::ExamAlreadyGenereatedMessage : nullptr}}))
          showAlert(*message);
        break;
    }
  }
  platform::setVisible(loader, false);
}

void Stages_Controller::displayStageResult(const wire::RelationGameLevelandStage& stage) {
  GlobalData& g = global();
  // The result screen gets its input through these globals, so they are set before load. Without a
  // login the module id is 0.
  g.FromConduction = false;
  g.RelationGameLevelandStageId = stage.Id;
  g.ExamAttemptId = stage.ExamAttemptId;
  const auto* login = g.signedInLogin();
  g.CatExamModuleId = login != nullptr ? login->CatExamModuleId : 0;
  g.CoursetWiseResultDisplay = false;
  g.LevelResultToDisplay = false;
  g.ExamResultBackScene = screens::QudratStages;
  load(screens::ExamResult);
}

// --- Shared -----------------------------------------------------------------------------

void Stages_Controller::LogoutUser() {
  try {
    core::SignOut::run(ctx, core::SignOut::Form{.open = core::SignOut::Open::LoaderWhenPresent});
  } catch (const std::exception& e) {
    log().line(std::string("LogoutUser: ") + e.what());
  }
}

void Stages_Controller::load(const std::string& screen) {
  core::CommonFunctions::openScreen(ctx, screen);
}

void Stages_Controller::DisplayUserMessage(const std::string& message, const std::string& heading,
                                           bool successMessage) {
  // A message takes the place of the confirmation, so retrying means opening the stage again. The
  // strings are passed on as they come; showAlert is the one that shapes them.
  platform::setVisible(find("StageConfirmationDialog"), false);
  core::DisplayUserMessage_Controller::show(ctx, message, heading, successMessage);
}

void Stages_Controller::showAlert(const std::string& text) {
  DisplayUserMessage(shape(text), shape(GlobalData::Alert_Dialog_Heading), false);
}

void Stages_Controller::showFailure(const char* operation, const std::exception& e) {
  log().line(std::string(operation) + ": " + e.what());
  // Every failure reaches the log; the text on the screen appears only where the layout has
  // txtError.
  if (auto* error = find("txtError")) {
    error->setText(e.what());
    error->setVisible(true);
  }
}

core::WebRequests::Screen Stages_Controller::requestScreen() {
  core::WebRequests::Screen screen;
  screen.AsyncLoader = find("AsyncLoader");
  screen.SceneLoadingBar = find("SceneLoadingBar");
  // On a screen without MessageDialoge showMessage stays empty, so code that wraps it must test it
  // first, as ProcessStageExamRequest does.
  if (find("MessageDialoge") != nullptr) {
    screen.showMessage = [this](const std::string& heading, const std::string& text) {
      DisplayUserMessage(text, heading, false);
    };
  }
  return screen;
}

bool Stages_Controller::InternetAvailable() {
  return core::WebRequests(ctx).InternetAvailable(requestScreen());
}

}  // namespace zaviro::stages
