#pragma once

// The only access to the local database file. Every operation prepares the
// working copy (BuildSqlDB), opens it, runs its statements in one transaction
// (all of them land or none does), closes it, and never throws: an error is
// logged as its message alone and the operation returns its empty or partial
// result. Values always reach SQL as bound parameters. Passwords live in the
// platform's credential store, one entry per login record, never in the file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/DatabaseSession.h"
#include "platform/Platform.h"
#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"

namespace zaviro::db {

class CredentialChanges;
class SqliteConnection;
class SqliteStatement;

class DatabaseManager {
 public:
  static inline const std::string DatabaseName = "ZAVIRO.s3db";

  DatabaseManager(platform::Platform& platform, DatabaseSession& session);

  // Full path of the working copy (set by BuildSqlDB).
  std::filesystem::path pathDB;
  // False once preparing the file has failed; this instance then only logs
  // "DB not prepared".
  bool CanExQuery = true;

  // Puts the working copy in place: copies the packaged file on first use,
  // and replaces the copy with a newer packaged file, carrying the user's
  // rows over. True when the working copy is ready for an operation.
  bool BuildSqlDB(const std::string& dbName);

  // Run once at start-up: a working copy that opens but is damaged (SQLite's
  // quick check, the expected tables) is moved aside as a backup and replaced
  // by a fresh copy of the packaged file holding what could still be read of
  // the user's rows; the log says so. False when the copy was found damaged.
  bool verifyWorkingCopy();

  // This copy's installation id, made on first use; "" when the database
  // cannot be used. A copy made afresh gets a new one.
  std::string installationId();

  // The credential-store key of a login record's password.
  static std::string passwordKey(std::int64_t userLoginInfoId);

  // --- Start-up reads ---
  std::optional<wire::UserPreference> getUserPreference(std::int32_t CatPreferenceId);
  std::optional<wire::UserLoginInfo> getLastUserLoginInfo();
  std::optional<wire::UserProfile> getUserProfile(std::int64_t UserProfileId);

  // --- Preferences ---
  void UpdateUserPreferred(std::int32_t PreferenceValue, std::int32_t CatPreferenceId);
  void UpdateRememberMe(bool RememberMe);
  void UpdateFillLogin(bool FillLogin);
  void UpdateUserPreferredModule(std::int32_t ModuleId, std::int64_t UserProfileId);

  // --- Login records ---
  std::optional<wire::UserLoginInfo> getUserLoginInfo(std::int64_t UserloginInfoId);
  // The e-mail matches ignoring the case of ASCII letters (other characters
  // exactly); the password matches exactly, compared in constant time. A
  // record without a stored password, or an empty password, never matches.
  std::int64_t LocalAuthentication(const std::string& userName, const std::string& password);
  std::optional<wire::UserLoginInfo> LocalSocialUserIdAuthentication(
      const std::string& SocialUserId, std::int32_t SocialType);
  std::int64_t SetLAstLoginFlagByUserLoginInfoId(std::int64_t UserLoginInfoId);
  // Marks the login records of the signed-in user's profile; nothing when
  // nobody is signed in.
  void UpdateUserVerificationStatus(bool IsVerified);
  void UpdateUserPassword(const std::string& NewPassword);
  void UpdateSocialDataAndPasswordByEmail(const wire::UserLoginInfo& oUserLoginInfo);
  void insertUserLoginInfo(const wire::UserLoginInfo& oUserLoginInfo);

  // --- Profiles ---
  void insertUserProfile(const wire::UserProfile& oUserProfile);

  // --- Reading levels ---
  wire::RelationGameLevelandStage GetRelationGameLevelandStageById(
      std::int64_t RelationGameLevelandStageId, std::int64_t UserProfileId);
  std::vector<wire::RelationGameLevelandStage> GetLevelsStatuByGameStageId(
      std::int64_t GameStageId);
  wire::RelationGameLevelandStage GetCompleatedLevelsStatuByGameStageIdForCounts(
      std::int64_t GameStageId, std::int32_t LevelStatus, std::int64_t UserProfileId);

  // --- Writing levels and attempts ---
  void UpdateLevelStatusById(std::int64_t RelationGameLevelandStageId, std::int32_t LevelStatus,
                             std::int64_t UserProfileId);
  void UpdateExamAttemptAndScopeDetailsById(std::int64_t RelationGameLevelandStageId,
                                            std::int64_t ExamAttemptId,
                                            std::int64_t ExamScopeMainId,
                                            std::int64_t UserProfileId);
  void UpdateRelationGameLevelStageForExamScopeMainIdExamAttemptId(
      std::int64_t RelationGameLevelandStageId, std::int64_t ExamScopeMainId,
      std::int64_t ExamAttemptId, std::int64_t UserProfileId);
  void UpdateMinSecpart(std::int64_t RelationGameLevelandStageId,
                        std::int32_t ConsumedTimeMinutePart, std::int32_t ConsumedTimeSecondPart,
                        std::int64_t UserProfileId);
  void UpdateAttemptedSection(std::int64_t RelationGameLevelandStageId, std::int64_t UserProfileId,
                              std::int32_t AttemptedSection);
  void UpdateHighestScoreAndMyScoreDetail(std::int64_t RelationGameLevelandStageId,
                                          std::int64_t HighestScorer, float HighestScore,
                                          float MyScore, bool UpdateMyScore,
                                          std::int64_t UserProfileId);
  void UpdateRelationGameLevelandStageAttributes();
  // What a successful unlock stores, from the session's opened level: the
  // user's status of the level becomes AVAILABLE, the level's attributes and
  // attempt row are written and its exam items replaced, in one transaction.
  // False (nothing stored) when any of it fails.
  bool RecordUnlockedLevel(std::int64_t RelationGameLevelandStageId, std::int64_t UserProfileId);

  // --- Exam items ---
  void DumpExamAttemptData(const wire::UnlockLevelResponse& unlocklevelresponse);
  std::vector<wire::ExamQuestion> DumpExamAttemptDataWithAnswers(
      const wire::UnlockLevelResponse& unlocklevelresponse);
  wire::UnlockLevelResponse GetExamQueastionsByRelationGameLevelandStageId(
      std::int64_t RelationGameLevelandStageId, std::int64_t UserProfileId);
  // Only the signed-in user's stored questions of the level.
  void UpdateExamAttemptToExamAttemptId(std::int64_t RelationGameLevelandStageId,
                                        std::int64_t ExamAttemptId);
  void UpdateExamAttemptForReplyOptionId(std::int64_t RelationGameLevelandStageId,
                                         std::int64_t ExamScopeMainId,
                                         std::int64_t AssessmentItemId, std::int64_t ReplyOptionId,
                                         std::int64_t UserProfileId);
  void DeleteExamAttempt(std::int64_t RelationGameLevelandStageId, std::int64_t ExamScopeMainId,
                         std::int64_t ExamAttemptId, std::int64_t UserProfileId);

  // --- Question of the day ---
  void insertQuestionOfTheDayAttempt(
      const wire::QuestionOfTheDayAttemptRequest& oQuestionOfTheDayAttempt);
  void insertItemForQuestionOfTheDay(
      const wire::ItemForQuestionOfTheDayRequest& oItemForQuestionOfTheDayRequest);
  std::optional<wire::QuestionOfTheDayAttemptResponse> getQuestionOfTheDayAttempt(
      std::int64_t UserProfileId);
  std::optional<wire::ItemForQuestionOfTheDayResponse> getItemForQuestionOfTheDay();
  // The "yyyy-MM-dd" of the user's stored attempt; nullopt without one.
  std::optional<std::string> getQuestionOfTheDayReplyDate(std::int64_t UserProfileId);

  // --- Synchronisation ---
  void SyncUserExamInformation(const std::optional<wire::SyncDataResponse>& oSyncDataResponse);

 private:
  // Runs `body(connection, credentialChanges)` as one operation: prepares the
  // file, opens it, one transaction, password changes applied only when every
  // statement succeeded, closes it. False (the failure logged) otherwise.
  template <class Body>
  bool run(std::string_view operation, Body&& body);
  void logError(std::string_view operation, std::string_view message);
  void storeLevelAttributes(SqliteConnection& connection);
  void storeExamItems(SqliteConnection& connection,
                      const wire::UnlockLevelResponse& unlocklevelresponse);
  bool replaceWithNewerPackage(const std::filesystem::path& source);
  void putFreshCopy(const std::filesystem::path& source, bool& ready);
  void keepNotOlderThan(const std::filesystem::path& source);
  bool copyPackaged(const std::filesystem::path& source, const std::filesystem::path& target,
                    std::string& error);
  // The synchronised entries worth storing: those of levels the catalogue
  // has, with impossible values clamped; each change logged.
  std::vector<wire::UserAttempts> storableEntries(SqliteConnection& connection,
                                                  const std::vector<wire::UserAttempts>& entries);
  std::optional<wire::UserLoginInfo> readLoginInfo(SqliteConnection& connection,
                                                   SqliteStatement& statement);

  platform::Platform& platform_;
  DatabaseSession& session_;
  // A failed carry-over is not retried by the same instance on every call.
  bool replacementFailed_ = false;
};

}  // namespace zaviro::db
