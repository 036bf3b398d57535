#pragma once

// The request bodies and query texts that the client builds by hand, with
// keys of their own (no wire record has them). Read with numeric strings
// accepted: the client quotes some of its numbers.

#include <boost/describe.hpp>
#include <cstdint>
#include <string>

namespace zaviro::devserver {

// "?sud=": { "UserProfileId": 57,"DeviceId":"..." }
struct SyncQuery {
  std::int64_t UserProfileId = 0;
  std::string DeviceId;
};
BOOST_DESCRIBE_STRUCT(SyncQuery, (), (UserProfileId, DeviceId))

// "?ud=": { "SocialUserId": "...","SocialType":2 }
struct SocialQuery {
  std::string SocialUserId;
  std::int32_t SocialType = 0;
};
BOOST_DESCRIBE_STRUCT(SocialQuery, (), (SocialUserId, SocialType))

// Result, summary and recommendation bodies (the summary and recommendation
// ones add ExamScopeCourseId).
struct AttemptScopeBody {
  std::int64_t ExamAttemptId = 0;
  std::int64_t CatExamModuleId = 0;
  std::int64_t ExamScopeCourseId = 0;
};
BOOST_DESCRIBE_STRUCT(AttemptScopeBody, (), (ExamAttemptId, CatExamModuleId, ExamScopeCourseId))

// Answered-question detail body.
struct QuestionDetailBody {
  std::int64_t ExamAttemptId = 0;
  std::int64_t nAssessmentItemId = 0;
  std::int64_t CatExamModuleId = 0;
};
BOOST_DESCRIBE_STRUCT(QuestionDetailBody, (), (ExamAttemptId, nAssessmentItemId, CatExamModuleId))

// Attempt history body.
struct AttemptsBody {
  std::int64_t RelationGameLevelandStageId = 0;
  std::int64_t CatExamModuleId = 0;
  std::int64_t UserProfileId = 0;
};
BOOST_DESCRIBE_STRUCT(AttemptsBody, (),
                      (RelationGameLevelandStageId, CatExamModuleId, UserProfileId))

}  // namespace zaviro::devserver
