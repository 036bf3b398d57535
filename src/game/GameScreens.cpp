/*
 * Fills the registry with the table of which types serve which screen name, plus the components,
 * which go under a name of their own instead of a screen's. Each entry pairs a name with a factory
 * from make(), so no controller is constructed here; one comes into being when its factory is
 * called with a Context. The relation runs both ways: one factory can stand under several screens,
 * and one screen can have several entries. To see everything registered for a screen, look for its
 * name through the whole function, since its entries need not be side by side.
 */
#include "game/GameScreens.h"

#include "accounts/PasswordChangeController.h"
#include "accounts/User_Controller.h"
#include "core/ConfirmationUserMessage_Controller.h"
#include "core/DisplayUserMessage_Controller.h"
#include "core/HelpAudioController.h"
#include "core/HelpTextController.h"
#include "core/ScreenNames.h"
#include "core/StartupManager.h"
#include "core/Topbar_Controller.h"
#include "core/loading_Controller.h"
#include "exam/ExamConduction.h"
// Results
#include "results/AllAttempts_Controller.h"
#include "results/Attempted_Queastion_Detail_Controller.h"
#include "results/ExamResultSubjectDetail_Controller.h"
#include "results/ExamResult_Controller.h"
#include "results/Result_Summary_Controller.h"
#include "stages/Level_Controller.h"
#include "stages/MoveContent.h"
#include "stages/QudratStagesScrollRectScroller.h"
#include "stages/Stages_Controller.h"
#include "stages/StartExam_Controller.h"
// Learning
#include "qotd/QuestionOfTheDay.h"
#include "recommendations/Recomendation_Controller.h"
#include "recommendations/Recomendation_Detail_Controller.h"
#include "recommendations/RecommendationVideo_Controller.h"
#include "recommendations/VideoProgressBar_Controller.h"

namespace zaviro::game {

namespace {

// The lambda captures nothing, so a factory holds no state and can stand under several names. Each
// call makes a new T, owned by the caller through the unique_ptr. T must be constructible from a
// core::Context&, or the registration does not compile.
template <typename T>
core::ScreenRegistry::Factory make() {
  return [](core::Context& c) { return std::make_unique<T>(c); };
}

}  // namespace

void registerGameScreens(core::ScreenRegistry& registry) {
  using namespace core;
  registry.addComponent(DisplayUserMessage_Controller::Name, make<DisplayUserMessage_Controller>());
  registry.addComponent(ConfirmationUserMessage_Controller::Name,
                        make<ConfirmationUserMessage_Controller>());
  registry.addComponent(Topbar_Controller::Name, make<Topbar_Controller>());
  registry.addComponent(HelpTextController::Name, make<HelpTextController>());
  registry.addComponent(test::Name, make<test>());
  registry.addComponent(HelpAudioController::Name, make<HelpAudioController>());

  // Loading is entered twice with different types, so these are two factories that make two
  // separate objects.
  registry.addScreen(screens::Loading, make<loading_Controller>());
  registry.addScreen(screens::Loading, make<StartupManager>());

  // Eight screens share this one factory, so User_Controller must cope with being made for
  // whichever of them is named.
  registry.addScreens(
      {screens::ZaviroLoginOptions, screens::zaviroLogin, screens::RegisterUserOptions,
       screens::RegisterUser, screens::VerifyUser, screens::VerifyUserSuccessful,
       screens::ForgotPassword, screens::ForgotPasswordVerifyCode},
      make<accounts::User_Controller>());
  registry.addScreens({screens::CreateNewPassword, screens::ChangeProfilePassword},
                      make<accounts::PasswordChangeController>());

  // The exam, in its page.
  registry.addScreen(exam::ExamConduction::Name, make<exam::ExamConduction>());
  // Results
  registry.addScreens(
      {screens::ExamResult, screens::ExamResultLevel, screens::ExamResultWithOutDetailButton},
      make<results::ExamResult_Controller>());
  registry.addScreen(screens::ExamResultSubjectWise,
                     make<results::ExamResultSubjectDetail_Controller>());
  registry.addScreen(screens::ExamResultAnswers, make<results::Result_Summary_Controller>());
  registry.addScreen(screens::Attempted_Queastion_Detail,
                     make<results::Attempted_Queastion_Detail_Controller>());
  registry.addScreen(screens::AllAttempts, make<results::AllAttempts_Controller>());

  // Stage map, subject levels and the exam start.
  registry.addScreens(
      {screens::ZaviroExams, screens::QudratStages, screens::Qudrat_Quantitative_Subjects,
       screens::Qudrat_Linguistics_Subjects, screens::TehsiliStages},
      make<stages::Stages_Controller>());
  // QudratStages is already in the Stages_Controller list above; this line and the next add a
  // second and a third type to it.
  registry.addScreen(screens::QudratStages, make<stages::QudratStagesScrollRectScroller>());
  registry.addScreen(screens::QudratStages, make<stages::MoveContent>());
  registry.addScreen(screens::QudratSubjectLevels, make<stages::Level_Controller>());
  registry.addScreen(screens::QudratSubjectLevels, make<stages::MoveContent>());
  // Both subject screens are also in the Stages_Controller list. They get MoveVerticalContent
  // where QudratStages and QudratSubjectLevels get MoveContent; ZaviroExams and TehsiliStages get
  // neither.
  registry.addScreens({screens::Qudrat_Quantitative_Subjects, screens::Qudrat_Linguistics_Subjects},
                      make<stages::MoveVerticalContent>());
  registry.addScreen(screens::StartExam, make<stages::StartExam_Controller>());

  // Question of the day.
  registry.addScreen(screens::QuestionOfTheDay, make<qotd::QuestionOfTheDay>());

  // Recommendations and their lesson videos.
  registry.addScreen(screens::ExamRecommendations,
                     make<recommendations::Recomendation_Controller>());
  registry.addScreen(screens::RecommendationDetail,
                     make<recommendations::Recomendation_Detail_Controller>());
  registry.addScreen(screens::PlayRecommendationVideo,
                     make<recommendations::RecommendationVideo_Controller>());
  // A second type for the screen of the entry before; removing either entry leaves the other
  // registered alone.
  registry.addScreen(screens::PlayRecommendationVideo,
                     make<recommendations::VideoProgressBar_Controller>());
}

}  // namespace zaviro::game
