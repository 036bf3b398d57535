/*
 * Maps reason codes to pointers to shared message texts, with nullptr meaning that there is
 * nothing to show. The one-argument form is the general table, and the longer form narrows or
 * overrides it for a single screen.
 */
#include "core/requests/ReasonCodes.h"

#include "core/MessageTexts.h"
#include "wire/Enumerations.h"

namespace zaviro::core {

const std::string* ReasonCodes::messageFor(std::int32_t reason) {
  namespace Reason = wire::Enumerations::WebRequestReasonList;
  using Texts = core::MessageTexts;
  switch (reason) {
    case Reason::EmptyParameters:
      return &Texts::EmptyParameters;
    case Reason::Error:
      return &Texts::ErrorOccurMessage;
    case Reason::RecordAlreadyExist:
      return &Texts::UserEmailExists;
    case Reason::SQLException:
      return &Texts::SQLExceptionMessage;
    case Reason::InvalidEmailAddress:
      return &Texts::Invalid_Email_Address;
    case Reason::InvalidOldPassword:
      return &Texts::InvalidOldPassword;
    case Reason::InvalidAccessCode:
      return &Texts::InvalidCode;
    case Reason::ExamAlreadyUnlocked:
      return &Texts::ExamAlreadyUnlockedMessage;
    case Reason::ExamAttemptInProgress:
      return &Texts::ExamAttemptInProgressMessage;
    case Reason::ExamCompleted:
      return &Texts::ExamCompletedMessage;
    case Reason::ExamAlreadyGenerated:
      return &Texts::ExamAlreadyGenereatedMessage;
    case Reason::SocialUserCannotUseForgotPassword:
      return &Texts::SocialUserCannotUseForgotPassword;
    default:  // Success, InvalidGender, InvalidExamModuleId, unknown level, SameDevice, others
      return nullptr;
  }
}

const std::string* ReasonCodes::messageFor(std::int32_t reason,
                                           std::initializer_list<std::int32_t> told,
                                           std::initializer_list<Own> own) {
  // Own entries are searched first, so they win over told, and the first of two entries for one
  // code counts. With own holding code 6 and told holding 6 and 11, 6 gives the own text and 11
  // the table's. An own entry with a null text silences its code.
  for (const Own& entry : own) {
    if (entry.reason == reason) return entry.text;
  }
  for (std::int32_t code : told) {
    if (code == reason) return messageFor(reason);
  }
  return nullptr;
}

}  // namespace zaviro::core
