/*
 * Shows the levels of one subject and takes a level from locked, through unlocking, to its exam or
 * result. opened() reads the stored levels and draws them with showLevel(), which wires the taps;
 * a tap reaches UnLockLevelToPlay(), which reads the level again and branches on its status. For a
 * locked level a confirmation panel leads to ProcessLevelUnlock() and a server request, whose
 * answer is recorded locally before success is shown. The members set by the last tap link these
 * steps, and global data carries the choice to the next screen.
 */
#include "stages/Level_Controller.h"

#include <stdexcept>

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

Level_Controller::Level_Controller(core::Context& context) : Controller(context) {
  // Arguments go by position: the level's number, then its record id, the same order showLevel()
  // uses for its taps.
  bind("UnLockLevelToPlay", [this](const Args& a) {
    UnLockLevelToPlay(core::argAsInteger(a, 0), core::argAsInteger(a, 1));
  });
  bind("UnLockLevel",
       [this](const Args& a) { UnLockLevel(core::argAsInteger(a, 0), core::argAsInteger(a, 1)); });
  bind("DisplayResult", [this](const Args& a) {
    DisplayResult(core::argAsInteger(a, 0), core::argAsInteger(a, 1), core::argAsInteger(a, 2));
  });
  bind("ProcessLevelUnlock", [this] { ProcessLevelUnlock(); });
  bind("HideLevelUnlockConfirmationScreen", [this] { HideLevelUnlockConfirmationScreen(); });
  bind("HideConfirmationScreens", [this] { HideConfirmationScreens(); });
  bind("NavigateToStartExamScreen", [this] { NavigateToStartExamScreen(); });
  bind("HideConfirmationScreenAndSetLevelActive",
       [this] { HideConfirmationScreenAndSetLevelActive(); });
  bind("DisplayLevelDescription", [this] { DisplayLevelDescription(); });
  bind("CloseLevelDescription", [this] { CloseLevelDescription(); });
  bind("Navigate_To_Qudrat_BackStages", [this] { Navigate_To_Qudrat_BackStages(); });
  bind("Qudrat_QuantitativeStage_Subjects", [this] { Qudrat_QuantitativeStage_Subjects(); });
  bind("LogoutUser", [this] { LogoutUser(); });
}

// 0 stands for nobody signed in.
std::int64_t Level_Controller::profileId() const {
  const auto* login = ctx.global.signedInLogin();
  return login != nullptr ? login->UserProfileId : 0;
}

// Element names are the level number between "Level" and a suffix: part(3, "Lock") looks up
// "Level3Lock". Callers that use the result directly test it for null first.
platform::Element* Level_Controller::part(std::int64_t level, const char* name) {
  return find("Level" + std::to_string(level) + name);
}

// Builds one spoken line from the subject, the level number and the state, adding the score for a
// completed level. An empty subject drops its separator too, so the line then starts with the
// level.
std::string Level_Controller::accessibleName(const std::string& subject,
                                             const wire::RelationGameLevelandStage& level) {
  std::string text = subject.empty() ? std::string() : subject + "، ";
  text += "المستوى " + std::to_string(level.CatGameLevelId) + "، ";
  switch (level.LevelStatus) {
    case LevelStatus::AVAILABLE:
      text += "مفتوح";
      break;
    case LevelStatus::INPROGRESS:
      text += "قيد الحل";
      break;
    case LevelStatus::COMPLETED:
      text += "مكتمل، " + scoreLine(GlobalData::MyScore, level.MyScore, level.TotalNoofQuestion);
      break;
    // LOCKED and any status not listed above read as locked.
    default:
      text += "مقفل";
      break;
  }
  return text;
}

void Level_Controller::opened() {
  ctx.platform.screens.setLandscapeLeft();
  GlobalData& g = global();
  platform::setVisible(find("LevelDescription"), false);
  platform::setVisible(find("ConfirmationMessageDialoge"), false);
  platform::setVisible(find("MessageDialoge"), false);
  platform::setText(find("SubjectName"), shape(g.CurrentSubjectName));

  try {
    db::DatabaseManager dm(ctx.platform, g);
    LevelsStatusList = dm.GetLevelsStatuByGameStageId(g.CurrentSubjectGameLevelStageId);
    // Counts to TotalLevels and not to the size of the list, so a short list is reported instead
    // of leaving a gap. If 3 rows are stored and more are expected, three levels are drawn and the
    // fourth pass throws.
    for (std::size_t i = 0; i < static_cast<std::size_t>(GlobalData::TotalLevels); ++i) {
      if (i >= LevelsStatusList.size()) {
        throw std::runtime_error("Only " + std::to_string(LevelsStatusList.size()) + " of the " +
                                 std::to_string(GlobalData::TotalLevels) +
                                 " levels of this subject are stored");
      }
      showLevel(LevelsStatusList[i]);
    }
  } catch (const std::exception& e) {
    log().line(std::string("Level list: ") + e.what());
    platform::setVisible(find("LevelUnlockSuccessConfirmation"), false);
    platform::setVisible(find("AsyncLoader"), false);
    DisplayMessage(shape(e.what()), shape(GlobalData::Alert_Dialog_Heading));
    // Leaving here also skips levelToOpen below, so a pending level stays pending when the list
    // could not be shown.
    return;
  }
  platform::setVisible(find("LevelUnlockConfirmation"), false);
  platform::setVisible(find("LevelUnlockSuccessConfirmation"), false);
  platform::setVisible(find("AsyncLoader"), false);
  if (auto* content = find("ScrollingContent")) {
    // The value kept is the content's x position at opening.
    g.ScrollContentMaxWidth = static_cast<float>(content->x());
  }
  // Another screen can leave a level here to be opened on arrival; a record id of 0 means there is
  // none.
  if (global().levelToOpen.second != 0) {
    // The request is cleared as it is read, so the next opening of this screen does not act on it
    // again.
    const auto [number, id] = std::exchange(global().levelToOpen, {0, 0});
    UnLockLevelToPlay(number, id);
  }
}

// Draws one level from its stored record and wires its taps. It throws when the level's element
// cannot be found, which opened() turns into a message.
void Level_Controller::showLevel(const wire::RelationGameLevelandStage& entry) {
  const std::int64_t n = entry.CatGameLevelId;
  const std::string name = "Level" + std::to_string(n);
  // The item has to be placed under its name before find() and part() look for elements by that
  // name.
  ctx.platform.listItems.takeNamed(LevelItemPool, LevelsContent, name);
  platform::Element* level = find(name);
  if (level == nullptr) throw std::runtime_error("The screen has no level " + name);
  level->setText(shape(std::to_string(n)));
  level->set("accessibleName", shape(accessibleName(global().CurrentSubjectName, entry)));
  const std::int64_t id = entry.Id;
  // The handler keeps copies of the two numbers, because entry belongs to a list that the next
  // opened() replaces.
  level->setTapHandler([this, n, id] { UnLockLevelToPlay(n, id); });

  const std::int32_t status = entry.LevelStatus;
  platform::Element* lock = part(n, "Lock");
  platform::setVisible(lock, false);
  platform::setVisible(lock, status == LevelStatus::LOCKED);
  platform::Element* selected = part(n, "Selected");
  platform::setVisible(selected, false);
  // The selection mark belongs to a level in progress, not to the one last tapped.
  platform::setVisible(selected, status == LevelStatus::INPROGRESS);

  platform::Element* score = part(n, "ScoreDetail");
  if (status == LevelStatus::COMPLETED) {
    platform::setVisible(score, true);
    platform::setText(part(n, "MyScore"), shape(scoreLine(GlobalData::MyScore, entry.MyScore,
                                                          entry.TotalNoofQuestion)));
    platform::setText(part(n, "TopScore"), shape(scoreLine(GlobalData::TopScore, entry.HighestScore,
                                                           entry.TotalNoofQuestion)));
    if (score != nullptr) {
      // Copied for the same reason as the level's own tap; the score area opens the result
      // directly, without reading the level again.
      const std::int64_t attempt = entry.ExamAttemptId, scope = entry.ExamScopeMainId;
      score->setTapHandler([this, attempt, scope, id] { DisplayResult(attempt, scope, id); });
    }
    if (auto* arrow = part(n, "ScoreOrientation")) {
      // Down is the starting picture and the tests below replace it: a score of 7 against a
      // highest of 9 keeps it, 9 against 9 shows equal and 10 against 9 shows up.
      arrow->setImage(ScoreDownSprite);
      if (entry.MyScore > entry.HighestScore) {
        arrow->setImage(ScoreUpSprite);
      } else if (entry.MyScore == entry.HighestScore) {
        arrow->setImage(ScoreEqualSprite);
      }
    }
  } else {
    platform::setVisible(score, false);
  }

  // Covers a level that can be entered for an exam. Other states, COMPLETED included, get
  // LockedSprite and the thin line of height 2.
  const bool open = status == LevelStatus::AVAILABLE || status == LevelStatus::INPROGRESS;
  if (auto* picture = part(n, "AttemptStatus")) {
    picture->setImage(status == LevelStatus::INPROGRESS  ? InProgressSprite
                      : status == LevelStatus::AVAILABLE ? UnLockedSprite
                                                         : LockedSprite);
  }
  if (auto* line = part(n, "Line")) {
    line->setImage(open ? UnLockedLineSprite : LockedLineSprite);
    line->setHeight(open ? 10 : 2);
  }
}

// One press closes one panel, the first visible one in the order listed. The screen is left when
// none of them is open.
void Level_Controller::backPressed() {
  for (const char* panel : {"LevelUnlockConfirmation", "LevelUnlockSuccessConfirmation",
                            "LevelDescription", "MessageDialoge"}) {
    platform::Element* e = find(panel);
    if (e != nullptr && e->visible()) {
      // Closing this panel must also repaint the level, which is still drawn as locked after the
      // unlock.
      if (std::string(panel) == "LevelUnlockSuccessConfirmation") {
        HideConfirmationScreenAndSetLevelActive();
      } else {
        e->setVisible(false);
      }
      return;
    }
  }
  Navigate_To_Qudrat_BackStages();
}

// Acts on the status stored in the database and not on the one drawn, so a level unlocked during
// this visit starts its exam without the list being rebuilt.
void Level_Controller::UnLockLevelToPlay(std::int64_t CatGameLevelId,
                                         std::int64_t RelationGameLevelandStageId) {
  try {
    GlobalData& g = global();
    // Checked before anything is changed, so a tap without a login leaves the members of the
    // previous tap as they were.
    if (g.signedInLogin() == nullptr) {
      log().line("Invalid login information");
      return;
    }
    // Kept for the later steps: ProcessLevelUnlock() sends both numbers, and
    // HideConfirmationScreenAndSetLevelActive() repaints the level by the first.
    Current_CatGameLevelId = CatGameLevelId;
    Current_RelationGameLevelandStageId = RelationGameLevelandStageId;
    db::DatabaseManager dm(ctx.platform, g);
    oRelationGameLevelandStage =
        dm.GetRelationGameLevelandStageById(RelationGameLevelandStageId, profileId());
    switch (oRelationGameLevelandStage.LevelStatus) {
      case LevelStatus::AVAILABLE:
      case LevelStatus::INPROGRESS:
        // The questions come from the local database, yet an exam does not start without a
        // connection.
        if (!InternetAvailable()) return;
        g.UnlockLevelResponse = dm.GetExamQueastionsByRelationGameLevelandStageId(
            RelationGameLevelandStageId, profileId());
        // Set after the questions, because the assignment above replaces the whole answer, its
        // level record included.
        g.UnlockLevelResponse->RelationGameLevelandStageData = oRelationGameLevelandStage;
        g.StartExamPreviousScene = screens::QudratSubjectLevels;
        g.ExamResultBackScene = screens::QudratSubjectLevels;
        load(screens::StartExam);
        break;
      case LevelStatus::LOCKED:
        platform::setVisible(find("LevelDescription"), false);
        // Nothing is sent yet; the request waits until ProcessLevelUnlock() is called from the
        // panel.
        platform::setVisible(find("LevelUnlockConfirmation"), true);
        platform::setText(find("LevelNo"), shape(std::to_string(Current_CatGameLevelId)));
        platform::setText(find("SubjectValue"), shape(g.CurrentSubjectName));
        platform::setText(find("SubjectCategoryValue"), shape(g.CurrentCategoryName));
        break;
      case LevelStatus::COMPLETED:
        // A completed level opens its result, the same target as a tap on its score area.
        DisplayResult(oRelationGameLevelandStage.ExamAttemptId,
                      oRelationGameLevelandStage.ExamScopeMainId, oRelationGameLevelandStage.Id);
        break;
      default:
        break;  // no stored level
    }
  } catch (const std::exception& e) {
    log().line(std::string("UnLockLevelToPlay: ") + e.what());
  }
}

// Uses the numbers left by the last UnLockLevelToPlay(), so it depends on a level having been
// tapped first.
void Level_Controller::ProcessLevelUnlock() {
  if (InternetAvailable()) {
    spawn(ProcessUnLockLevelRequest(Current_RelationGameLevelandStageId, Current_CatGameLevelId));
  }
}

// Sends the unlock and handles three outcomes: no answer closes the confirmation, a success is
// checked and recorded, and a refusal may show a message. The two numbers are passed by value, so
// a later tap does not change them while the request is under way.
core::Task<> Level_Controller::ProcessUnLockLevelRequest(std::int64_t RelationGameLevelandStageId,
                                                         std::int64_t CatGameLevelId) {
  GlobalData& g = global();
  if (auto* bar = find("SceneLoadingBar")) bar->setValue(0);
  const auto* login = g.signedInLogin();
  wire::UnLockLevelRequest request;
  request.CatExamModuleId = login != nullptr ? login->CatExamModuleId : 0;
  request.RelationGameLevelandStageId = RelationGameLevelandStageId;
  request.UserProfileId = profileId();
  core::WebRequests web(ctx);
  auto answer = co_await web.polled<wire::UnlockLevelResponse>(
      core::WebRequests::post(api::Endpoints(g.serverAddress()).unlockLevel(),
                              wire::toJson(request)),
      requestScreen());
  platform::setVisible(find("AsyncLoader"), false);
  platform::Element* confirmation = find("LevelUnlockConfirmation");
  // No alert is raised from here for a missing answer; the confirmation just closes.
  if (!answer) {
    platform::setVisible(confirmation, false);
    co_return;
  }
  // Success is read from Reason here, not from Status as on the result summary.
  if (answer->Reason == Reason::Success) {
    platform::setVisible(confirmation, false);
    // Has to come before record(), which takes the answer over. A missing level record or a
    // duration of 1441 minutes ends here with nothing stored.
    if (!LevelUnlockRecord::recordable(*answer)) {
      showAlert(GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
      co_return;
    }
    // The success panel waits for this result, so a level the database did not store is not
    // announced as open. answer has been moved from after this call and must not be read again.
    if (!LevelUnlockRecord::record(ctx, std::move(*answer), oRelationGameLevelandStage.Id)) {
      showAlert(GlobalData::ExamNotStoredMessage);
      co_return;
    }
    platform::setVisible(find("LevelUnlockSuccessConfirmation"), true);
    platform::setText(find("Level_No"), shape(std::to_string(CatGameLevelId)));
    co_return;
  }
  const std::string* message = core::ReasonCodes::messageFor(
      answer->Reason,
      {Reason::EmptyParameters, Reason::ExamAlreadyUnlocked, Reason::ExamAttemptInProgress,
       Reason::ExamCompleted, Reason::Error, Reason::SQLException});
  // 16 and codes without a message: the confirmation stays open.
  if (message == nullptr) co_return;
  platform::setVisible(confirmation, false);
  showAlert(*message);
}

void Level_Controller::HideConfirmationScreens() {
  platform::setVisible(find("LevelUnlockConfirmation"), false);
  platform::setVisible(find("LevelUnlockSuccessConfirmation"), false);
}

// Loads no questions itself: the unlock has already left the answer in global data through
// LevelUnlockRecord::record().
void Level_Controller::NavigateToStartExamScreen() {
  HideConfirmationScreens();
  global().StartExamPreviousScene = screens::QudratSubjectLevels;
  global().ExamResultBackScene = screens::QudratSubjectLevels;
  load(screens::StartExam);
}

// Repaints the unlocked level in place, without reading the list again. The lock, picture, line
// and height have to match what showLevel() draws for AVAILABLE.
void Level_Controller::HideConfirmationScreenAndSetLevelActive() {
  HideConfirmationScreens();
  const std::int64_t n = Current_CatGameLevelId;
  platform::setVisible(part(n, "Lock"), false);
  if (auto* picture = part(n, "AttemptStatus")) picture->setImage(UnLockedSprite);
  if (auto* line = part(n, "Line")) {
    line->setImage(UnLockedLineSprite);
    line->setHeight(10);
  }
  if (auto* level = find("Level" + std::to_string(n))) {
    // The number and the status are enough here, since accessibleName() reads the scores for a
    // completed level alone.
    wire::RelationGameLevelandStage opened;
    opened.CatGameLevelId = n;
    opened.LevelStatus = LevelStatus::AVAILABLE;
    level->set("accessibleName", shape(accessibleName(global().CurrentSubjectName, opened)));
  }
}

// Prepares global data for the result screen and opens it. The attempt and the flags have to be
// set before load(), which passes on just the screen name.
void Level_Controller::DisplayResult(std::int64_t ExamAttemptId, std::int64_t /*ExamScopeMainId*/,
                                     std::int64_t RelationGameLevelandStageId) {
  GlobalData& g = global();
  g.FromConduction = false;
  g.RelationGameLevelandStageId = RelationGameLevelandStageId;
  g.ExamAttemptId = ExamAttemptId;
  const auto* login = g.signedInLogin();
  g.CatExamModuleId = login != nullptr ? login->CatExamModuleId : 0;
  g.HideBackButtonFromResultPage = false;
  // This pair of flags marks a level result; the result summary reads the same two to find its way
  // back to ExamResultLevel.
  g.CoursetWiseResultDisplay = false;
  g.LevelResultToDisplay = true;
  g.ExamResultBackScene = screens::QudratSubjectLevels;
  load(screens::ExamResultLevel);
}

void Level_Controller::DisplayLevelDescription() {
  platform::setVisible(find("LevelDescription"), true);
  platform::setText(find("txtLevelDescription"), GlobalData::Qudrat_Stage_Level_Description);
}

void Level_Controller::CloseLevelDescription() {
  platform::setVisible(find("LevelDescription"), false);
}

void Level_Controller::Navigate_To_Qudrat_BackStages() {
  const auto& back = global().LevelPreviousSceneName;
  // A missing name and one of blanks alone both fall back to QudratStages.
  load(back && !core::trim(*back).empty() ? *back : std::string(screens::QudratStages));
}

void Level_Controller::Qudrat_QuantitativeStage_Subjects() {
  load(screens::Qudrat_Quantitative_Subjects);
}

void Level_Controller::LogoutUser() {
  try {
    // A failure while signing out is logged below and does not leave the handler.
    core::SignOut::run(ctx, core::SignOut::Form{.open = core::SignOut::Open::LoaderWhenPresent});
  } catch (const std::exception& e) {
    log().line(std::string("LogoutUser: ") + e.what());
  }
}

void Level_Controller::load(const std::string& screen) {
  core::CommonFunctions::openScreen(ctx, screen);
}

// Expects text already shaped for display and passes it on unchanged; showAlert() is the variant
// for plain text.
void Level_Controller::DisplayMessage(const std::string& detail, const std::string& heading) {
  core::DisplayUserMessage_Controller::show(ctx, detail, heading, false);
}

void Level_Controller::showAlert(const std::string& text) {
  DisplayMessage(shape(text), shape(GlobalData::Alert_Dialog_Heading));
}

core::WebRequests::Screen Level_Controller::requestScreen() {
  return core::WebRequests::screenOf(ctx);
}

// Passes no panel, unlike the check the result screens share.
bool Level_Controller::InternetAvailable() {
  return core::WebRequests(ctx).InternetAvailable(requestScreen());
}

}  // namespace zaviro::stages
