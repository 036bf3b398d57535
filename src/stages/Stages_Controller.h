/*
 * Declares one controller whose start and end stages share code: the inline result methods both
 * pass work to displayStageResult, with StartStage or EndStage saying which record to show. Those
 * two records are state kept between calls, so they must be filled before a result is displayed.
 * The module update and the stage exam return a core::Task, so they can wait for an answer without
 * blocking the caller.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/Controller.h"
#include "core/requests/WebRequests.h"
#include "wire/GameRecords.h"

namespace zaviro::stages {

// The module choice, the Qudrat map with its start and end stages, the two
// subject screens and the Tahsili screen. Each screen has its own instance;
// what a screen lacks is simply absent.
class Stages_Controller final : public core::Controller {
 public:
  // Score trend pictures of the layout.
  static constexpr const char* ScoreUpSprite = "ScoreUpSprite";
  static constexpr const char* ScoreDownSprite = "ScoreDownSprite";
  static constexpr const char* ScoreEqualSprite = "ScoreEqualSprite";

  explicit Stages_Controller(core::Context& ctx);
  void opened() override;
  void backPressed() override;

  void Navigate_To_Qudrat_Stages();
  void Navigate_To_Tehsili_Stages();
  void Qudrat_StartStage() { ProcessStartStageToPlay(); }
  void Qudrat_QuantitativeStage_Subjects();
  void Qudrat_LinguisticsStage_Subjects();
  void Qudrat_EndStage();
  void ShowStageDetailsToPlay();
  void CloseLevelDescriptionDetails();
  void closeUserMessage();
  void ProcessStageExamRequest();
  void CloseConfirmation();
  void DisplayStartStageResult() { displayStageResult(StartStage); }
  void DisplayEndStageResult() { displayStageResult(EndStage); }
  void LogoutUser();

  void DisplayUserMessage(const std::string& message, const std::string& heading,
                          bool successMessage);
  bool InternetAvailable();
  void DisplayLevelDescription();
  // The url is taken by value, so the task keeps its own copy and does not depend on the caller's
  // string after a suspension.
  core::Task<> UpdateSelectedModule(std::string url, std::int32_t examModuleId);
  core::Task<> ProcessStageExamTask(std::int32_t stage);

  wire::RelationGameLevelandStage StartStage;
  wire::RelationGameLevelandStage EndStage;
  std::int32_t QudratStageClicked = 0;

  // Declared but not defined here: openSubject takes it by reference, which an incomplete type
  // allows.
  struct Subject;

 private:
  void openSubject(const Subject& subject);
  void showStages();
  // One routine can serve both stages because the record and the names differ by argument. The
  // record is a non-const reference, so a call may change StartStage or EndStage itself, unlike
  // displayStageResult.
  void showStage(wire::RelationGameLevelandStage& stage, std::int64_t id, const char* scoreDetail,
                 const char* myScore, const char* topScore, const char* orientation,
                 const char* inProgress, const char* button, bool start);
  void showProgress();
  void ProcessStartStageToPlay();
  void ProcessEndStageToPlay();
  void openStoredStage(wire::RelationGameLevelandStage& stage, std::int64_t id);
  void displayStageResult(const wire::RelationGameLevelandStage& stage);
  void load(const std::string& screen);
  void showAlert(const std::string& text);
  void showFailure(const char* operation, const std::exception& e);
  core::WebRequests::Screen requestScreen();
  std::string screenNameLower() const;
  std::int64_t profileId() const;
  std::int32_t completed(std::int64_t gameStageId);
};

}  // namespace zaviro::stages
