/*
 * Shows how much time a level has, then starts its exam or resumes one already started. The shared
 * state is the global UnlockLevelResponse: opened reads the level from it, StartExam looks there
 * for an attempt, and ProcessStartExamRequest writes the new attempt id and questions back. A
 * resumed attempt goes straight to the exam screen, while a new one first asks the server, stores
 * the questions and updates the level on the device. opened must run before StartExam, which reads
 * the remaining time back from the label.
 */
#include "stages/StartExam_Controller.h"

#include "api/Endpoints.h"
#include "core/CommonFunctions.h"
#include "core/DisplayUserMessage_Controller.h"
#include "core/ScreenNames.h"
#include "core/requests/ReasonCodes.h"
#include "database/DatabaseManager.h"
#include "stages/StageTexts.h"

namespace zaviro::stages {

namespace Enumerations = wire::Enumerations;
namespace Reason = Enumerations::WebRequestReasonList;
namespace LevelStatus = Enumerations::LevelStatus;
using core::GlobalData;
namespace screens = core::screens;

StartExam_Controller::StartExam_Controller(core::Context& context) : Controller(context) {
  bind("StartExam", [this] { StartExam(); });
  bind("BackFromStartScene", [this] { BackFromStartScene(); });
}

void StartExam_Controller::opened() {
  ctx.platform.screens.setLandscapeLeft();
  ctx.platform.webView.clearCache();
  ctx.platform.webView.close();
  platform::setVisible(find("MessageDialoge"), false);
  platform::setVisible(find("AsyncLoader"), false);
  platform::setText(find("MinuteHeading"), shape(GlobalData::StartExam_Miniute_Title));

  const GlobalData& g = global();
  wire::RelationGameLevelandStage level;
  if (g.UnlockLevelResponse && g.UnlockLevelResponse->RelationGameLevelandStageData) {
    level = *g.UnlockLevelResponse->RelationGameLevelandStageData;
  }
  // Whole minutes: a duration with a fraction counts its whole minutes.
  const long long total = static_cast<long long>(level.TotalTime);
  // The number and its unit are chosen together, so a change to one branch must keep both in step.
  // A level that is AVAILABLE keeps its full time in minutes.
  const std::string* unit = &GlobalData::Minute_Heading;
  long long value = total;
  if (level.LevelStatus != LevelStatus::AVAILABLE) {
    // Time already used comes off the whole minutes: 25 minutes with 10 used shows 15. The seconds
    // part plays no role while minutes remain.
    const long long left = total - level.ConsumedTimeMinutePart;
    if (left != 0) {
      value = left;
    } else {
      // With no whole minute left, the label switches to seconds: a seconds part of 40 gives 60 -
      // 40 = 20.
      unit = &GlobalData::Second_Heading;
      value = 60 - level.ConsumedTimeSecondPart;
    }
  }
  // What a screen reader hears and what the begin button compares are the
  // same text.
  platform::setText(find("ExamMinutes"), shape(std::to_string(value)));
  platform::setText(find("MinuteHeadingTitle"), shape(*unit));

  platform::setText(find("ReviewResultNote"), shape(GlobalData::StartExam_Review_Note_Text));
  // The four lines go to the four labels by index, so the name list must stay as long as the
  // returned array. Empty lines are written too, which clears those labels.
  const auto lines = introduction(level.Id, g.CurrentSubjectName);
  const char* names[] = {"Line1Text", "Line2Text", "Line3Text", "Line4Text"};
  for (std::size_t i = 0; i < lines.size(); ++i) platform::setText(find(names[i]), shape(lines[i]));
}

std::array<std::string, 4> StartExam_Controller::introduction(std::int64_t levelId,
                                                              const std::string& subject) {
  // The level id alone selects the text here; the subject name is ignored for the start and end
  // stages.
  if (levelId == GlobalData::QudratStartRealationGameStageId ||
      levelId == GlobalData::QudratEndRealationGameStageId) {
    // The stage's sentence comes in three stored parts whose full stop sits
    // inside the second; shown as one paragraph, it ends the sentence.
    std::string paragraph;
    const std::string* parts[] = {&GlobalData::StartExam_Line1_Sub1_Text,
                                  &GlobalData::StartExam_Line1_Sub2_Text,
                                  &GlobalData::StartExam_Line1_Sub3_Text};
    // Each part is trimmed and loses its trailing full stops, then parts are joined by single
    // spaces and one full stop closes the result: "a", "b." and "c" become "a b c.". An empty part
    // adds no extra space.
    for (const std::string* part : parts) {
      std::string piece = core::trim(*part);
      while (!piece.empty() && piece.back() == '.') piece.pop_back();
      if (!paragraph.empty() && !piece.empty()) paragraph += ' ';
      paragraph += piece;
    }
    return {GlobalData::StartExam_Line1_Text, paragraph + ".", "", ""};
  }
  // A subject level is about its subject alone.
  const std::string name = core::trim(subject);
  // A subject that is empty or just spaces is replaced by a general phrase, so the sentence still
  // reads as complete.
  return {"هذا المستوى يقيس مهارتك في " + (name.empty() ? std::string("هذه المادة") : name),
          "أجب عن أسئلته قبل أن ينتهي وقته، ثم ترى نتيجتك وما نوصيك بمراجعته.", "", ""};
}

// Chooses between resuming and starting. Without a connection neither happens, and an exception
// caught here is logged and shown to the user.
void StartExam_Controller::StartExam() {
  try {
    if (!InternetAvailable()) return;
    const GlobalData& g = global();
    // An attempt id of 0 means no attempt yet. The question list must also be present, or the
    // request path is taken.
    const bool started = g.UnlockLevelResponse && g.UnlockLevelResponse->ExamQuestions &&
                         g.UnlockLevelResponse->ExamAttemptId != 0;
    if (started) {
      platform::Element* begin = find("btnBeginYourJourny");
      platform::setVisible(begin, true);
      platform::Element* minutes = find("ExamMinutes");
      // The text is shaped for display: "0" reads as the Arabic-Indic zero.
      const std::string left = minutes != nullptr ? core::trim(minutes->text()) : std::string();
      // Zero remaining time hides the begin button instead of opening the exam; a seconds part of
      // 60 with no minutes left gives 60 - 60 = 0. A missing label yields an empty text, which
      // does not count as zero.
      if (left == "0" || left == shape("0")) {
        platform::setVisible(begin, false);
        return;
      }
      openExam();
      return;
    }
    if (InternetAvailable()) spawn(ProcessStartExamRequest());
  } catch (const std::exception& e) {
    log().line(std::string("StartExam: ") + e.what());
    DisplayMessage(shape(e.what()), shape(GlobalData::Alert_Dialog_Heading));
  }
}

void StartExam_Controller::openExam() {
  ctx.platform.screens.open(screens::ExamConduction);
}

// Asks the server to start the attempt, then brings the session and the local database up to date
// before the exam screen opens. It ends quietly when there is no unlocked level.
core::Task<> StartExam_Controller::ProcessStartExamRequest() {
  GlobalData& g = global();
  if (!g.UnlockLevelResponse) co_return;
  // An absent list and an empty one count alike; the flag goes into the request address.
  const bool itemsNotAvailable =
      !g.UnlockLevelResponse->ExamQuestions || g.UnlockLevelResponse->ExamQuestions->empty();
  const auto* login = g.signedInLogin();
  const std::int64_t module = login != nullptr ? login->CatExamModuleId : 0;
  if (auto* bar = find("SceneLoadingBar")) bar->setValue(0);
  core::WebRequests web(ctx);
  auto answer = co_await web.polled<wire::UnlockLevelResponse>(
      core::WebRequests::get(
          api::Endpoints(g.serverAddress())
              .startExam(g.UnlockLevelResponse->ExamScopeMainId, module, itemsNotAvailable)),
      requestScreen());
  // The global response is checked again because it may have been reset while the coroutine was
  // suspended; the references below need it to exist.
  if (!answer || !g.UnlockLevelResponse) co_return;
  switch (answer->Reason) {
    case Reason::Success: {
      wire::UnlockLevelResponse& E = *g.UnlockLevelResponse;
      wire::UnlockLevelResponse& A = *answer;
      const std::int64_t profile = login != nullptr ? login->UserProfileId : 0;
      E.ExamAttemptId = A.ExamAttemptId;
      // The answer takes its exam and level ids from the unlocked level and its user from the
      // login. This must come before the database call, which receives the answer as a whole.
      A.ExamScopeMainId = E.ExamScopeMainId;
      A.UserProfileId = profile;
      A.RelationGameLevelandStageId = E.RelationGameLevelandStageId;
      db::DatabaseManager dm(ctx.platform, g);
      // An answer without questions skips this block, and the session keeps the list it already
      // has.
      if (A.ExamQuestions && !A.ExamQuestions->empty()) {
        auto stored = dm.DumpExamAttemptDataWithAnswers(A);
        if (stored.empty()) {
          // Nothing could be kept on this device (a full disk): an exam that
          // would lose every answer does not start.
          log().warning("StartExam: the exam's questions could not be stored; not started");
          DisplayMessage(shape(GlobalData::ExamNotStoredMessage),
                         shape(GlobalData::Alert_Dialog_Heading));
          break;
        }
        // The session takes over the list the database returned, not the one in the answer.
        E.ExamQuestions = std::move(stored);
      }
      const std::int64_t levelId =
          E.RelationGameLevelandStageData ? E.RelationGameLevelandStageData->Id : 0;
      // The attempt id, the in-progress status and the exam scope are recorded under the same
      // level id before the exam opens, so the local level row is updated first.
      dm.UpdateExamAttemptToExamAttemptId(levelId, E.ExamAttemptId);
      dm.UpdateLevelStatusById(levelId, LevelStatus::INPROGRESS, profile);
      dm.UpdateExamAttemptAndScopeDetailsById(levelId, E.ExamAttemptId, E.ExamScopeMainId, profile);
      ctx.platform.webView.clearCache();
      ctx.platform.webView.close();
      openExam();
      break;
    }
    default:
      // A null message means nothing is shown, and the user stays on this screen.
      if (const std::string* message =
              core::ReasonCodes::messageFor(answer->Reason, {Reason::Error, Reason::SQLException}))
        DisplayMessage(shape(*message), shape(GlobalData::Alert_Dialog_Heading));
      break;
  }
}

void StartExam_Controller::BackFromStartScene() {
  // An absent or blank previous screen falls back to QudratStages. Trimming serves the test alone:
  // the stored name is passed on unchanged.
  const auto& back = global().StartExamPreviousScene;
  core::CommonFunctions::openScreen(
      ctx, back && !core::trim(*back).empty() ? *back : std::string(screens::QudratStages));
}

void StartExam_Controller::DisplayMessage(const std::string& detail, const std::string& heading) {
  core::DisplayUserMessage_Controller::show(ctx, detail, heading, false);
}

core::WebRequests::Screen StartExam_Controller::requestScreen() {
  return core::WebRequests::screenOf(ctx);
}

bool StartExam_Controller::InternetAvailable() {
  return core::WebRequests(ctx).InternetAvailable(requestScreen());
}

}  // namespace zaviro::stages
