#pragma once

// Account records as they travel on the wire, fields in wire order.

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zaviro::wire {

// The reply of every server answer.
struct ServerResponse {
  std::int32_t Status = 0;  // WebRequestStatusList: 1 success, 0 error
  std::int32_t Reason = 0;  // WebRequestReasonList: the outcome
};
BOOST_DESCRIBE_STRUCT(ServerResponse, (), (Status, Reason))

// An account's login data.
struct UserLoginInfo {
  std::int64_t Id = 0;                  // login record id
  std::int64_t UserProfileId = 0;       // id of the account's profile
  std::string Password;                 // the password, as the server returns it
  std::string FullName;                 // full name
  std::string Email;                    // e-mail address
  std::string ActivationCode;           // verification code of the e-mail address
  std::int32_t CatExamModuleId = 0;     // chosen exam module (CatModules); 0 when none
  std::int32_t Gender = 0;              // gender code as stored by the server
  bool IsVerified = false;              // the e-mail address has been verified
  bool IsDeleted = false;               // account deleted flag (unused by the client)
  std::int32_t AuthenticationType = 0;  // UserAuthenticationType
  std::int32_t SocialType = 0;          // SocialType
  std::string SocialUserId;             // user id at the social network
};
BOOST_DESCRIBE_STRUCT(UserLoginInfo, (),
                      (Id, UserProfileId, Password, FullName, Email, ActivationCode,
                       CatExamModuleId, Gender, IsVerified, IsDeleted, AuthenticationType,
                       SocialType, SocialUserId))

// An account's profile.
struct UserProfile {
  std::int64_t Id = 0;                            // profile id
  std::string CellNo;                             // mobile number
  std::string ContactEmail;                       // contact e-mail
  std::int64_t CurrInfoId = 0;                    // curriculum information id
  std::int64_t CurrentSemesterId = 0;             // current semester id
  std::int64_t CurrentUserPreparationTypeId = 0;  // preparation type id
  std::int64_t CurrentYearId = 0;                 // current school year id
  std::string FullName;                           // full name
  std::string PhoneNo;                            // phone number
  std::string Picture;                            // picture reference
};
BOOST_DESCRIBE_STRUCT(UserProfile, (),
                      (Id, CellNo, ContactEmail, CurrInfoId, CurrentSemesterId,
                       CurrentUserPreparationTypeId, CurrentYearId, FullName, PhoneNo, Picture))

// Answer of the sign-in endpoints; also the signed-in user of the session.
struct AuthenticationResponse {
  std::optional<wire::UserLoginInfo> UserLoginInfo;  // the signed-in account
  std::optional<wire::UserProfile> UserProfile;      // its profile
  std::int32_t Status = 0;                           // WebRequestStatusList
  std::int32_t Reason = 0;                           // WebRequestReasonList
};
BOOST_DESCRIBE_STRUCT(AuthenticationResponse, (), (UserLoginInfo, UserProfile, Status, Reason))

// Body of the registration endpoints.
struct RegistrationRequest {
  std::string Email;                            // e-mail address
  std::string Password;                         // typed, or the social-account password
  std::string FullName;                         // full name ("N/A" when a network gives none)
  std::string PhoneNo;                          // phone number (sent empty)
  std::int32_t Gender = 0;                      // -1 on registration, 1 on a conversion
  bool IsVerify = false;                        // true for social registration
  std::int32_t AuthenticationType = 0;          // 1 e-mail, 2 social, 0 on the e-mail update
  std::int32_t SocialType = 0;                  // social network, 0 for e-mail accounts
  std::string SocialUserId;                     // user id at the social network
  bool UpdateSocailAccountPrifileInfo = false;  // a social account gets its own password
};
BOOST_DESCRIBE_STRUCT(RegistrationRequest, (),
                      (Email, Password, FullName, PhoneNo, Gender, IsVerify, AuthenticationType,
                       SocialType, SocialUserId, UpdateSocailAccountPrifileInfo))

struct RegistrationResponse {
  std::int32_t Status = 0;                          // WebRequestStatusList
  std::int32_t Reason = 0;                          // 4 when the e-mail is taken
  std::string PasswordToUseForSocialLogin;          // password assigned to a social account
  std::int64_t UserProfileId = 0;                   // profile id of the new or existing account
  std::int32_t ExistingUserAuthenticationType = 0;  // how the existing account signs in
  std::int32_t ExistingUserSocialType = 0;          // network of an existing social account
};
BOOST_DESCRIBE_STRUCT(RegistrationResponse, (),
                      (Status, Reason, PasswordToUseForSocialLogin, UserProfileId,
                       ExistingUserAuthenticationType, ExistingUserSocialType))

// Body of the password change endpoint.
struct ChangePasswordRequest {
  bool CheckOldPassword = false;     // the server must check OldPassword
  std::string NewPassword;           // new password
  std::string OldPassword;           // current password (= NewPassword when unchecked)
  std::int64_t UserLoginInfoId = 0;  // the signed-in login record id
};
BOOST_DESCRIBE_STRUCT(ChangePasswordRequest, (),
                      (CheckOldPassword, NewPassword, OldPassword, UserLoginInfoId))

// Answer of the forgotten-password and password change endpoints.
struct ForgotPasswordResponse {
  std::optional<wire::UserLoginInfo> UserLoginInfo;  // the account
  std::optional<wire::UserProfile> UserProfile;      // its profile
  std::int32_t Status = 0;                           // WebRequestStatusList
  std::int32_t Reason = 0;                           // WebRequestReasonList
};
BOOST_DESCRIBE_STRUCT(ForgotPasswordResponse, (), (UserLoginInfo, UserProfile, Status, Reason))

struct VerificationResponse {
  std::int32_t Status = 0;  // WebRequestStatusList
  std::int32_t Reason = 0;  // WebRequestReasonList
};
BOOST_DESCRIBE_STRUCT(VerificationResponse, (), (Status, Reason))

struct UpdateModuleResponse {
  std::int32_t Status = 0;  // WebRequestStatusList
  std::int32_t Reason = 0;  // WebRequestReasonList
};
BOOST_DESCRIBE_STRUCT(UpdateModuleResponse, (), (Status, Reason))

struct UpdateModuleRequest {
  std::int64_t UserLoginInfoId = 0;  // the signed-in login record id
  std::int32_t CatExamModuleId = 0;  // the chosen module
};
BOOST_DESCRIBE_STRUCT(UpdateModuleRequest, (), (UserLoginInfoId, CatExamModuleId))

// The account as the server sees it (synchronisation).
struct UserData {
  std::int64_t UserProfileId = 0;       // profile id
  std::int32_t AuthenticationType = 0;  // UserAuthenticationType
  std::int32_t SocialType = 0;          // SocialType
  std::string SocialUserId;             // user id at the social network
};
BOOST_DESCRIBE_STRUCT(UserData, (), (UserProfileId, AuthenticationType, SocialType, SocialUserId))

// The user's state on one level, as the server keeps it.
struct UserAttempts {
  std::int64_t Id = 0;                        // server row id
  std::int64_t ExamAttemptId = 0;             // current attempt; 0 when none
  std::int64_t ExamScopeMainId = 0;           // generated exam; 0 when none
  std::int64_t RelationGamelevelStageId = 0;  // level id (lower-case "l" on the wire)
  double Score = 0;                           // the user's score on the level
  std::int32_t Status = 0;                    // 0 not started, 1 in progress, 2 completed
  std::int32_t ConsumedTimeMinutePart = 0;    // time used in the current attempt, minutes
  std::int32_t ConsumedTimeSecondPart = 0;    // seconds part
  std::int32_t AttemptedSection = 0;          // last section reached
};
BOOST_DESCRIBE_STRUCT(UserAttempts, (),
                      (Id, ExamAttemptId, ExamScopeMainId, RelationGamelevelStageId, Score, Status,
                       ConsumedTimeMinutePart, ConsumedTimeSecondPart, AttemptedSection))

// Answer of the synchronisation check.
struct SyncDataResponse {
  std::optional<std::vector<wire::UserAttempts>> UserAttempts;  // progress on every level
  std::optional<wire::UserData> UserData;                       // the account
  std::int32_t Status = 0;                                      // WebRequestStatusList
  std::int32_t Reason = 0;                                      // 17 when nothing to sync
};
BOOST_DESCRIBE_STRUCT(SyncDataResponse, (), (UserAttempts, UserData, Status, Reason))

// A row of the local preference table.
struct UserPreference {
  std::int64_t Id = 0;               // row id
  std::int64_t CatPreferenceId = 0;  // CatUserPreference
  std::string Value;                 // "1", "0", or a module id
};
BOOST_DESCRIBE_STRUCT(UserPreference, (), (Id, CatPreferenceId, Value))

// The resource file of localised labels.
struct LocalizationItem {
  std::string key;    // text key
  std::string value;  // Arabic text
};
BOOST_DESCRIBE_STRUCT(LocalizationItem, (), (key, value))

struct LocalizationData {
  std::optional<std::vector<LocalizationItem>> LocalizationItems;  // all texts
};
BOOST_DESCRIBE_STRUCT(LocalizationData, (), (LocalizationItems))

}  // namespace zaviro::wire
