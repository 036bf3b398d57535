#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Controller.h"
#include "core/requests/WebRequests.h"
#include "wire/GameRecords.h"

namespace zaviro::stages {

// The thirty levels of the subject chosen on the map: their states and
// scores, and what a tap on one does (start screen, result, or the unlock
// confirmation and request). The levels are items of the list-item pool
// "LevelItem", so a level's parts are found as "Level" N + the part's name.
class Level_Controller final : public core::Controller {
 public:
  static constexpr const char* LevelItemPool = "LevelItem";
  static constexpr const char* LevelsContent = "LevelsContent";
  // State pictures of the layout.
  static constexpr const char* LockedSprite = "LevelLockedSprite";
  static constexpr const char* UnLockedSprite = "LevelUnLockedSprite";
  static constexpr const char* InProgressSprite = "LevelInProgressSprite";
  static constexpr const char* LockedLineSprite = "LockedLineSprite";
  static constexpr const char* UnLockedLineSprite = "UnLockedLineSprite";
  static constexpr const char* ScoreUpSprite = "ScoreUpSprite";
  static constexpr const char* ScoreDownSprite = "ScoreDownSprite";
  static constexpr const char* ScoreEqualSprite = "ScoreEqualSprite";

  explicit Level_Controller(core::Context& ctx);
  void opened() override;
  void backPressed() override;

  void UnLockLevelToPlay(std::int64_t CatGameLevelId, std::int64_t RelationGameLevelandStageId);
  void UnLockLevel(std::int64_t CatGameLevelId, std::int64_t RelationGameLevelandStageId) {
    UnLockLevelToPlay(CatGameLevelId, RelationGameLevelandStageId);
  }
  void DisplayResult(std::int64_t ExamAttemptId, std::int64_t ExamScopeMainId,
                     std::int64_t RelationGameLevelandStageId);
  void ProcessLevelUnlock();
  void HideLevelUnlockConfirmationScreen() { HideConfirmationScreens(); }
  void HideConfirmationScreens();
  void NavigateToStartExamScreen();
  void HideConfirmationScreenAndSetLevelActive();
  void DisplayLevelDescription();
  void CloseLevelDescription();
  void Navigate_To_Qudrat_BackStages();
  void Qudrat_QuantitativeStage_Subjects();
  void LogoutUser();
  bool InternetAvailable();
  void DisplayMessage(const std::string& detail, const std::string& heading);
  core::Task<> ProcessUnLockLevelRequest(std::int64_t RelationGameLevelandStageId,
                                         std::int64_t CatGameLevelId);

  // What a screen reader says for a level: subject, number, state and, once
  // finished, the score ("هندسة، المستوى ٧، مكتمل، نتيجتي: ٨٠ %").
  static std::string accessibleName(const std::string& subject,
                                    const wire::RelationGameLevelandStage& level);

  std::vector<wire::RelationGameLevelandStage> LevelsStatusList;
  wire::RelationGameLevelandStage oRelationGameLevelandStage;
  std::int64_t Current_CatGameLevelId = 0;
  std::int64_t Current_RelationGameLevelandStageId = 0;

 private:
  void showLevel(const wire::RelationGameLevelandStage& entry);
  void showAlert(const std::string& text);
  void load(const std::string& screen);
  std::int64_t profileId() const;
  core::WebRequests::Screen requestScreen();
  platform::Element* part(std::int64_t level, const char* name);
};

}  // namespace zaviro::stages
