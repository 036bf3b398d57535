/*
 * Names the numeric codes that the records carry in their plain integer fields and that
 * controllers compare against. Each group has its own namespace because names repeat with
 * different values: Success is 1 in WebRequestStatusList but 2 in WebRequestReasonList. The
 * compiler cannot catch a constant from the wrong group, since they all share one integer type.
 */
#pragma once

// The shared enumerations. Values travel as plain 32-bit numbers in JSON and
// in the database, so they are plain constants, not enum classes.

#include <cstdint>

namespace zaviro::wire::Enumerations {

namespace CatModules {
constexpr std::int32_t NONE = 0, TAHSILI = 1, QUDRAT = 2;
}
namespace LevelStatus {
// Not the scale of UserAttempts.Status, where 2 means completed; here 2 is AVAILABLE and completed
// is 4, so a server status needs converting.
constexpr std::int32_t LOCKED = 1, AVAILABLE = 2, INPROGRESS = 3, COMPLETED = 4;
}
namespace CatUserPreference {
constexpr std::int32_t NONE = 0, AUTOLOGIN = 1, PREFERREDEXAM = 2, QUDRATSTARTLEVELPLAYED = 3,
                       TEHSILISTARTLEVELPLAYED = 4, FILLLOGIN = 5;
}
namespace QudratMainStages {
// Numbering runs on through the next two groups (1 to 4, 6 to 9, 10 to 14), so no value is shared
// among the three.
constexpr std::int32_t START = 1, KAMI = 2, LAFZI = 3, END = 4;
}
namespace QuantitativeCatMainStages {
constexpr std::int32_t Geometry = 6, Algebra = 7, Statistics_and_Probability = 8, Arithmetic = 9;
}
namespace LinguisticsCatMainStages {
constexpr std::int32_t VerbalSymmetry = 10, CompleteSentences = 11, ContextualError = 12,
                       ReadingComprehension = 13, AbnormalWord = 14;
}
namespace LafziKamiCourseIds {
// Course ids, not stage ids: Algebra is 66 here but 7 in QuantitativeCatMainStages.
constexpr std::int32_t Math = 65, Algebra = 66, Number = 67, Analysis_and_Statistics = 68,
                       CompleteSentence = 69, Verbalsymmetry = 70, Contextual_Error = 71,
                       Readingcomprehension = 72, AbnormalSingle = 73;
}
namespace UserAuthenticationType {
constexpr std::int32_t None = 0, InApp = 1, Scoial = 2;
}
namespace SocialType {
constexpr std::int32_t None = 0, Facebook = 1, Google = 2, Twitter = 3;
}
namespace ConfirmationTypes {
constexpr std::int32_t LOGOUT = 1;
}
namespace ContentSectionMainTypes {
constexpr std::int32_t OBJECTIVEVIDEO = 1, WHOLELESSONVIDEO = 12;
}
namespace WebRequestStatusList {
constexpr std::int32_t Error = 0, Success = 1;
}
namespace WebRequestReasonList {
// The numbers have gaps (10, 18 and 19 are unnamed), so a switch over them needs a default.
constexpr std::int32_t EmptyParameters = 1, Success = 2, Error = 3, RecordAlreadyExist = 4,
                       SQLException = 5, InvalidEmailAddress = 6, InvalidGender = 7,
                       InvalidOldPassword = 8, InvalidExamModuleId = 9, InvalidAccessCode = 11,
                       ExamAlreadyUnlocked = 12, ExamAttemptInProgress = 13, ExamCompleted = 14,
                       InvalidRelationGameLevelandStageId = 15, ExamAlreadyGenerated = 16,
                       SameDevice = 17, SocialUserCannotUseForgotPassword = 20;
}
namespace WebAPIRequestTypes {
constexpr std::int32_t GET = 1, POST = 2, PUT = 3;
}

}  // namespace zaviro::wire::Enumerations
