#pragma once

// The session state of one application instance: settings, the signed-in
// user, the fixed stage ids, the fields screens leave for the next screen, and
// the message texts. Nothing here is persisted; every member starts at its
// default when the instance is made. Screens never pass arguments: the
// opening screen writes members here and the opened screen reads them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/ServerAddress.h"
#include "core/MessageTexts.h"
#include "database/DatabaseSession.h"
#include "platform/Element.h"
#include "platform/SocialSignIn.h"
#include "platform/VideoPlayer.h"
#include "wire/AccountRecords.h"
#include "wire/Enumerations.h"
#include "wire/GameRecords.h"

namespace zaviro::core {

namespace Enumerations = wire::Enumerations;

class GlobalData : public MessageTexts, public api::SignedSession, public db::DatabaseSession {
 public:
  // --- Deployment settings (loaded from the settings file) ---
  std::string WebApiServerURL = "http://127.0.0.1:8080/";  // ends with "/"
  std::string UserAPIController = "user/";
  std::string GameAPIController = "Game/";
  std::string VideoServerPath = "http://127.0.0.1:8080/ContentAuthorization/UpLoadFile/";
  std::string ContentAccessCode = "80716";
  std::int32_t APIServerRequestWaitTime = 45;
  std::string ArrabicResourceJsonFileName = "zavirodata_ar.json";
  std::string webClientId;
  std::string DefaultSocialLoginPassword = "Pl@ceh0ld7";
  std::string FacebookPlaceholderEmailDomain = "facebook.zaviro.invalid";
  // The configured social-account password: DefaultSocialLoginPassword is
  // reset to it at the start of every social sign-in.
  std::string ConfiguredSocialLoginPassword = "Pl@ceh0ld7";

  // --- Localisation ---
  std::map<std::string, std::string> localizedKeyValues;
  bool WWWWRequestCompleated = false;

  // --- Signed-in user ---
  std::optional<wire::AuthenticationResponse> LoggedInUserDetail;
  std::int32_t CurrentLoginAuthenticationType = Enumerations::UserAuthenticationType::InApp;
  std::int32_t CurrentSocialType = 0;
  std::string CurrentSocialUserId;
  std::string CurrentSocialEmail;
  std::optional<platform::GoogleSignIn::Configuration> googlesignInconfiguration;
  std::optional<platform::GoogleSignIn::User> googlesigninuser;
  std::optional<platform::FacebookSdk::GraphResult> fbResult;

  // --- Fixed stage and level identifiers (equal to the shipped catalogue) ---
  static constexpr std::int32_t QudratStartRealationGameStageId = 1;
  static constexpr std::int32_t QudratEndRealationGameStageId = 902;
  static constexpr std::int32_t QudratStartGameStageId = 2;
  static constexpr std::int32_t QudratStartEndGameStageId = 5;
  static constexpr std::int32_t NumberGameLevelStageId = 6;
  static constexpr std::int32_t AlgebraGameLevelStageId = 7;
  static constexpr std::int32_t StatisticsGameLevelStageId = 8;
  static constexpr std::int32_t MathGameLevelStageId = 9;
  static constexpr std::int32_t VerbalSymmetryGameLevelStageId = 10;
  static constexpr std::int32_t CompleteSentencesGameLevelStageId = 11;
  static constexpr std::int32_t ContextualErrorGameLevelStageId = 12;
  static constexpr std::int32_t ReadingComprehensionGameLevelStageId = 13;
  static constexpr std::int32_t AbnormalWordGameLevelStageId = 14;
  static constexpr std::int32_t TotalLevels = 30;

  // --- Current subject ---
  std::int32_t CurrentSubjectGameLevelStageId = 0;
  std::string CurrentSubjectName;
  std::string CurrentCategoryName;

  // --- Level and exam being played ---
  std::optional<wire::UnlockLevelResponse> UnlockLevelResponse;
  std::int64_t RelationGameLevelandStageId = 0;
  std::int64_t ExamAttemptId = 0;
  std::int64_t CatExamModuleId = 0;
  std::int64_t ExamScopeCourseId = 0;

  // --- Result and recommendation navigation ---
  std::optional<wire::ExamResultResponse> ExamResultResponse;
  std::optional<wire::ExamResultResponse> ExamResultSummaryResponse;
  bool LevelResultToDisplay = false;
  bool CoursetWiseResultDisplay = false;
  std::int64_t CourseIdToDisplayResult = 0;
  bool HideBackButtonFromResultPage = false;
  bool FromConduction = false;
  std::string ExamResultBackScene;
  std::optional<wire::RecommendationResponse> RecommendationResponse;
  bool LoadRecomendationsFromServer = true;
  std::optional<wire::Recommendation> SelectedRecommendation;
  std::int64_t SelectedObjectiveId = 0;
  bool FromMainSummary = false;
  std::int64_t AssessmentItemIdToDisplay = 0;
  std::string RecommendedVideoToPlay;
  // The result of the attempt before `PreviousAttemptResultFor` at the same
  // level, fetched quietly by the result screen so that the subject
  // breakdown can show each subject's change.
  std::optional<wire::ExamResultResponse> PreviousAttemptResult;
  std::int64_t PreviousAttemptResultFor = 0;
  // A level the level list opens as if tapped when it next opens (number,
  // id), left by a level result's next-level button; {0, 0} for none. Taken once.
  std::pair<std::int64_t, std::int64_t> levelToOpen{0, 0};

  // --- Screens to return to (unset until written) ---
  std::optional<std::string> RegisterSceneReferralScene;
  std::optional<std::string> QueastionOfTheDayPreviousScene;
  std::optional<std::string> StartExamPreviousScene;
  std::optional<std::string> LevelPreviousSceneName;
  std::optional<std::string> ProfilePreviousScene;

  // --- Screen state ---
  std::int32_t CurrentConfirmationTypes = 0;
  bool ComingFromWorldSelectionScene = false;
  float ScrollContentMaxWidth = 0;

  // --- Video player handles, shared by the video screen and its progress bar ---
  platform::VideoPlayer* videoPlayer = nullptr;
  platform::VideoPlayer* audioSource = nullptr;
  std::vector<std::string> SpinnerSprites;
  platform::Element* VideoPreparingAnimation = nullptr;
  platform::Element* VideoLoader = nullptr;
  platform::Element* BottomBar = nullptr;
  bool PlayLoadingAnimation = true;
  std::int32_t SpinnerCounter = 0;
  // Which start of the loading animation is the current one: an earlier
  // start's task ends at its next turn instead of turning the spinner too.
  std::int32_t SpinnerRun = 0;
  // True from a seek until the first frame at the new place is drawn.
  bool VideoFrameNotificationOn = false;

  // The e-mail of an account whose session ended without a way to renew it
  // here: the sign-in screen fills it in and says why once.
  std::string sessionEndedEmail;

  // What the database reads and settles of the session.
  const std::optional<wire::UnlockLevelResponse>& openedLevel() const override {
    return UnlockLevelResponse;
  }
  std::int32_t signInKind() const override { return CurrentLoginAuthenticationType; }
  bool hasGoogleUser() const override { return googlesigninuser.has_value(); }
  void forgetSocialUsers(bool google) override {
    if (google) {
      googlesigninuser.reset();
      googlesignInconfiguration.reset();
    }
    fbResult.reset();
  }

  // The addresses built from the deployment settings.
  api::ServerAddress serverAddress() const override {
    return {WebApiServerURL, UserAPIController, GameAPIController, VideoServerPath,
            ContentAccessCode};
  }

  // The signed-in login record, or nullptr when nobody is signed in.
  const wire::UserLoginInfo* signedInLogin() const override {
    if (!LoggedInUserDetail || !LoggedInUserDetail->UserLoginInfo) return nullptr;
    return &*LoggedInUserDetail->UserLoginInfo;
  }
  wire::UserLoginInfo* signedInLogin() override {
    if (!LoggedInUserDetail || !LoggedInUserDetail->UserLoginInfo) return nullptr;
    return &*LoggedInUserDetail->UserLoginInfo;
  }
};

}  // namespace zaviro::core
