#pragma once

// Game records as they travel on the wire, fields in wire order.

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wire/OptionalKey.h"

namespace zaviro::wire {

// One level; also a row of the local level catalogue.
struct RelationGameLevelandStage {
  std::int64_t Id = 0;                           // level id
  std::int64_t CatGameStageId = 0;               // stage of the level
  std::int64_t CatGameLevelId = 0;               // level number within its stage
  std::int32_t TotalNoofQuestion = 0;            // number of questions
  std::int32_t NoofSection = 0;                  // number of sections
  double TimeforSection = 0;                     // minutes per section
  double TotalTime = 0;                          // minutes for the whole exam
  bool IsCustomize = false;                      // flag of the server's level record
  std::int64_t RelationCourseandsemesterId = 0;  // course-and-semester relation id
  std::string HighestScorer;                     // top scorer; "N/A" when unknown locally
  double HighestScore = 0;                       // top score of the level
  double MyScore = 0;                            // the user's score
  std::int32_t LevelStatus = 0;                  // LevelStatus
  std::int32_t ConsumedTimeMinutePart = 0;       // time used in the attempt, minutes
  std::int32_t ConsumedTimeSecondPart = 0;       // seconds part
  std::int64_t ExamAttemptId = 0;                // current attempt; 0 when none
  std::int64_t ExamScopeMainId = 0;              // generated exam; 0 when none
  std::int32_t CompleatedLevels = 0;             // filled by the local count query only
  bool IsDataSynced = false;                     // not used
  std::int32_t AttemptedSection = 0;             // last section reached
};
BOOST_DESCRIBE_STRUCT(RelationGameLevelandStage, (),
                      (Id, CatGameStageId, CatGameLevelId, TotalNoofQuestion, NoofSection,
                       TimeforSection, TotalTime, IsCustomize, RelationCourseandsemesterId,
                       HighestScorer, HighestScore, MyScore, LevelStatus, ConsumedTimeMinutePart,
                       ConsumedTimeSecondPart, ExamAttemptId, ExamScopeMainId, CompleatedLevels,
                       IsDataSynced, AttemptedSection))

struct UnLockLevelRequest {
  std::int64_t UserProfileId = 0;                // the user
  std::int64_t RelationGameLevelandStageId = 0;  // the level
  std::int64_t CatExamModuleId = 0;              // the user's module
};
BOOST_DESCRIBE_STRUCT(UnLockLevelRequest, (),
                      (UserProfileId, RelationGameLevelandStageId, CatExamModuleId))

// One question of an exam; the last fields are state of the exam engine.
struct ExamQuestion {
  std::int32_t SrNo = 0;                       // serial number
  std::int64_t nAssessmentItemId = 0;          // question id
  std::int32_t ItemOrder = 0;                  // order in the exam
  bool IsPairedItem = false;                   // shares a passage with others
  std::int64_t nAssessmentItemVignetteId = 0;  // shared passage id
  bool isFirstPairedItem = false;              // first question of its passage group
  bool isSkipped = false;                      // skipped by the user
  std::int64_t ReplyOptionId = 0;              // chosen option; 0 when unanswered
  bool IsCorrect = false;                      // answer correct (results)
  bool isFirst = false;                        // first question of the exam
  bool isLast = false;                         // last question of the exam
  bool isAttempted = false;                    // answered
  std::int32_t sectionNo = 0;                  // section number
  std::int32_t questionNo = 0;                 // number within the section
  bool sectionLastItem = false;                // first question of a later section
  std::int32_t CourseExpertyId = 0;            // skill the question tests
};
BOOST_DESCRIBE_STRUCT(ExamQuestion, (),
                      (SrNo, nAssessmentItemId, ItemOrder, IsPairedItem, nAssessmentItemVignetteId,
                       isFirstPairedItem, isSkipped, ReplyOptionId, IsCorrect, isFirst, isLast,
                       isAttempted, sectionNo, questionNo, sectionLastItem, CourseExpertyId))

// Timing state of an attempt.
struct ExamAttempt {
  std::int64_t ExamScopeMainId = 0;         // the exam
  std::int32_t TotalInterval = 0;           // total time
  std::int32_t AttemptedSection = 0;        // last section reached
  std::int32_t ConsumedTimeMinutePart = 0;  // time used, minutes
  std::int32_t ConsumedTimeSecondPart = 0;  // seconds part
};
BOOST_DESCRIBE_STRUCT(ExamAttempt, (),
                      (ExamScopeMainId, TotalInterval, AttemptedSection, ConsumedTimeMinutePart,
                       ConsumedTimeSecondPart))

// An answer already given in an attempt.
struct ExamAttemptDetails {
  std::int64_t nAssessmentItemId = 0;  // question
  bool IsCorrect = false;              // answered correctly
  std::int64_t ReplyOptionId = 0;      // chosen option
};
BOOST_DESCRIBE_STRUCT(ExamAttemptDetails, (), (nAssessmentItemId, IsCorrect, ReplyOptionId))

// A skill (course expertise) an exam covers.
struct CourseExperty {
  std::int64_t Id = 0;    // skill id
  std::string TileSlang;  // the skill's title
};
BOOST_DESCRIBE_STRUCT(CourseExperty, (), (Id, TileSlang))

// The generated exam of a level.
struct UnlockLevelResponse {
  std::int64_t UserProfileId = 0;                                           // owner
  std::int64_t RelationGameLevelandStageId = 0;                             // level
  std::int64_t ExamScopeMainId = 0;                                         // generated exam id
  std::int64_t ExamAttemptId = 0;                                           // attempt, once started
  std::optional<std::vector<ExamQuestion>> ExamQuestions;                   // questions in order
  std::optional<wire::ExamAttempt> ExamAttempt;                             // timing of the attempt
  std::optional<std::vector<wire::ExamAttemptDetails>> ExamAttemptDetails;  // answers given
  std::int32_t Status = 0;                                                  // WebRequestStatusList
  std::int32_t Reason = 0;                                                  // WebRequestReasonList
  std::optional<RelationGameLevelandStage> RelationGameLevelandStageData;   // the level
  std::optional<std::vector<wire::CourseExperty>> CourseExperty;            // skills covered
};
BOOST_DESCRIBE_STRUCT(UnlockLevelResponse, (),
                      (UserProfileId, RelationGameLevelandStageId, ExamScopeMainId, ExamAttemptId,
                       ExamQuestions, ExamAttempt, ExamAttemptDetails, Status, Reason,
                       RelationGameLevelandStageData, CourseExperty))

// Body of the question endpoint and of the time update.
struct ExamAssessmentItemRequest {
  std::int64_t ExamAttemptId = 0;               // attempt
  std::int64_t NextnAssessmentItemId = 0;       // question to fetch next (-100: none)
  std::int64_t AttemptednAssessmentItemId = 0;  // question just answered (0 when none)
  std::int64_t ReplyOptionId = 0;               // option chosen for it (0 when none)
  std::int32_t AttemptedSection = 0;            // current section
  std::int32_t ConsumedTimeMinutePart = 0;      // time used, minutes
  std::int32_t ConsumedTimeSecondPart = 0;      // seconds part
  std::int32_t CatExamModuleId = 0;             // the user's module
};
BOOST_DESCRIBE_STRUCT(ExamAssessmentItemRequest, (),
                      (ExamAttemptId, NextnAssessmentItemId, AttemptednAssessmentItemId,
                       ReplyOptionId, AttemptedSection, ConsumedTimeMinutePart,
                       ConsumedTimeSecondPart, CatExamModuleId))

struct nAssessmentItemStem {
  std::int64_t Id = 0;  // stem id
  std::string RtfStem;  // formatted stem text
};
BOOST_DESCRIBE_STRUCT(nAssessmentItemStem, (), (Id, RtfStem))

struct nAssessmentItemVigenette {
  std::int64_t Id = 0;       // passage id
  std::string RtfVignettee;  // formatted passage text
};
BOOST_DESCRIBE_STRUCT(nAssessmentItemVigenette, (), (Id, RtfVignettee))

struct nAssessmentQuestion {
  std::int64_t Id = 0;      // question text id
  std::string RtfQuestion;  // formatted question text
};
BOOST_DESCRIBE_STRUCT(nAssessmentQuestion, (), (Id, RtfQuestion))

struct nAssessmentItemOption {
  std::int64_t Id = 0;           // option id
  std::string OptionRtfText;     // formatted option text
  std::int32_t OptionOrder = 0;  // order of the option
  bool IsAnswer = false;         // the correct option
};
BOOST_DESCRIBE_STRUCT(nAssessmentItemOption, (), (Id, OptionRtfText, OptionOrder, IsAnswer))

// Review data of an answered question.
struct QuestionSummary {
  std::int64_t nAssessmentItemId = 0;  // question
  bool IsCorrect = false;              // answered correctly
  std::int64_t ReplyOptionId = 0;      // chosen option
  bool IsPairedItem = false;           // shares a passage
  std::string CourseTitleSLang;        // course title
  bool EnableFirstButton = false;      // set by the client for the review page
  bool EnableLastButton = false;       // set by the client for the review page
  std::int32_t QueastionNo = 0;        // position in the list, from 1
};
BOOST_DESCRIBE_STRUCT(QuestionSummary, (),
                      (nAssessmentItemId, IsCorrect, ReplyOptionId, IsPairedItem, CourseTitleSLang,
                       EnableFirstButton, EnableLastButton, QueastionNo))

// One question with its texts.
struct ExamAssessmentItemResponse {
  std::int64_t nAssessmentItemId = 0;   // question id; 0 when there is none
  std::int64_t QuestionOfTheDayId = 0;  // question-of-the-day id
  std::optional<wire::nAssessmentItemStem> nAssessmentItemStem;                   // stem
  std::optional<wire::nAssessmentItemVigenette> nAssessmentItemVigenette;         // shared passage
  std::optional<wire::nAssessmentQuestion> nAssessmentQuestion;                   // question text
  std::optional<std::vector<wire::nAssessmentItemOption>> nAssessmentItemOption;  // options
  std::optional<wire::QuestionSummary> QuestionSummary;                           // review data
  std::int32_t Status = 0;                                    // WebRequestStatusList
  std::int32_t Reason = 0;                                    // WebRequestReasonList
  std::optional<std::vector<ExamQuestion>> listExamQuestion;  // questions of the attempt
  std::int32_t ReplyId = 0;  // option already chosen (question of the day); 0 when none
  // Why the right option is right (formatted text), on the answered-question
  // review only; the key is left out when the item has none.
  OptionalKey<std::string> RtfExplanation;
};
BOOST_DESCRIBE_STRUCT(ExamAssessmentItemResponse, (),
                      (nAssessmentItemId, QuestionOfTheDayId, nAssessmentItemStem,
                       nAssessmentItemVigenette, nAssessmentQuestion, nAssessmentItemOption,
                       QuestionSummary, Status, Reason, listExamQuestion, ReplyId, RtfExplanation))

// Answer of the time update; it has no Reason.
struct ExamAttemptTimeResponse {
  std::int32_t ExamScopeMainId = 0;         // the exam
  std::int32_t TotalInterval = 0;           // total time
  std::int32_t AttemptedSection = 0;        // last section reached
  std::int32_t ConsumedTimeMinutePart = 0;  // time used, minutes
  std::int32_t ConsumedTimeSecondPart = 0;  // seconds part
  std::int32_t Status = 0;                  // WebRequestStatusList
};
BOOST_DESCRIBE_STRUCT(ExamAttemptTimeResponse, (),
                      (ExamScopeMainId, TotalInterval, AttemptedSection, ConsumedTimeMinutePart,
                       ConsumedTimeSecondPart, Status))

struct FinishExamRequest {
  std::int64_t ExamAttemptId = 0;    // attempt
  std::int32_t CatExamModuleId = 0;  // the user's module
  std::int64_t UserProfileId = 0;    // the user
};
BOOST_DESCRIBE_STRUCT(FinishExamRequest, (), (ExamAttemptId, CatExamModuleId, UserProfileId))

// Outcome of an attempt in one course.
struct ResultDetails {
  std::int64_t ExamAttemptId = 0;       // attempt
  std::int64_t ExamScopeCourseId = 0;   // course scope id (filters summary, recommendations)
  std::string CourseTitleSlang;         // course title
  std::int64_t TotalQuestions = 0;      // questions of the course
  std::int32_t CorrectQuestions = 0;    // correct answers
  std::int32_t CourseId = 0;            // LafziKamiCourseIds in Qudrat results
  std::int32_t CourseExpertyId = 0;     // skill id
  std::string CourseExpertyTitleSlang;  // skill title
};
BOOST_DESCRIBE_STRUCT(ResultDetails, (),
                      (ExamAttemptId, ExamScopeCourseId, CourseTitleSlang, TotalQuestions,
                       CorrectQuestions, CourseId, CourseExpertyId, CourseExpertyTitleSlang))

struct ExamResultResponse {
  std::int32_t TotalQuestions = 0;                                // questions in the attempt
  std::int32_t CorrectQuestions = 0;                              // correct answers
  std::int64_t ExamAttemptId = 0;                                 // attempt
  std::int64_t ExamScopeMainId = 0;                               // exam
  std::string TitleSLang;                                         // exam title
  std::string AttemptDateString;                                  // attempt date as display text
  std::int64_t HighestScorer = 0;                                 // top scorer of the level
  std::int32_t HighestScore = 0;                                  // top score of the level
  std::int32_t Status = 0;                                        // WebRequestStatusList
  std::int32_t Reason = 0;                                        // WebRequestReasonList
  std::optional<std::vector<ExamQuestion>> QuestionsSummary;      // per-question outcome
  std::optional<std::vector<wire::ResultDetails>> ResultDetails;  // per-course outcome
};
BOOST_DESCRIBE_STRUCT(ExamResultResponse, (),
                      (TotalQuestions, CorrectQuestions, ExamAttemptId, ExamScopeMainId, TitleSLang,
                       AttemptDateString, HighestScorer, HighestScore, Status, Reason,
                       QuestionsSummary, ResultDetails))

struct AttemptList {
  std::int32_t AttemptNumber = 0;     // attempt number
  std::int64_t ExamAttemptId = 0;     // attempt
  std::string TitleSLang;             // exam title
  std::string AttemptDateString;      // date as display text
  std::int32_t TotalQuestions = 0;    // questions
  std::int32_t CorrectQuestions = 0;  // correct answers
};
BOOST_DESCRIBE_STRUCT(AttemptList, (),
                      (AttemptNumber, ExamAttemptId, TitleSLang, AttemptDateString, TotalQuestions,
                       CorrectQuestions))

struct AllExamAttemptsResponse {
  std::optional<std::vector<wire::AttemptList>> AttemptList;  // the attempts
  std::int32_t Status = 0;                                    // WebRequestStatusList
  std::int32_t Reason = 0;                                    // WebRequestReasonList
};
BOOST_DESCRIBE_STRUCT(AllExamAttemptsResponse, (), (AttemptList, Status, Reason))

// A question a recommendation comes from.
struct nAssessmentItem {
  std::int64_t nAssessmentItemId = 0;  // question
  std::int32_t QuestionNo = 0;         // number in the attempt
  std::int64_t Reply = 0;              // chosen option
  bool IsCorrect = false;              // answered correctly
};
BOOST_DESCRIBE_STRUCT(nAssessmentItem, (), (nAssessmentItemId, QuestionNo, Reply, IsCorrect))

// Lesson material of a recommendation.
struct Content {
  std::string ContentPath;                // path of the file on the content server
  std::string FileType;                   // file type, e.g. ".mp4"
  std::int32_t ContentSectionMainId = 0;  // ContentSectionMainTypes
};
BOOST_DESCRIBE_STRUCT(Content, (), (ContentPath, FileType, ContentSectionMainId))

struct Recommendation {
  std::int64_t nAssessmentItemId = 0;                                     // question
  std::optional<std::vector<wire::nAssessmentItem>> nAssessmentItemList;  // its questions
  std::int64_t ObjectiveId = 0;                                           // learning objective
  std::string TitleSLang;                                                 // objective title
  std::int64_t PageNo = 0;                                                // page in the book
  std::string BookReference;                                              // book reference
  std::optional<std::vector<wire::Content>> Content;                      // lesson material
};
BOOST_DESCRIBE_STRUCT(Recommendation, (),
                      (nAssessmentItemId, nAssessmentItemList, ObjectiveId, TitleSLang, PageNo,
                       BookReference, Content))

struct RecommendationResponse {
  std::optional<std::vector<Recommendation>> RecommendationList;  // the recommendations
  std::int32_t Status = 0;                                        // WebRequestStatusList
  std::int32_t Reason = 0;                                        // WebRequestReasonList
};
BOOST_DESCRIBE_STRUCT(RecommendationResponse, (), (RecommendationList, Status, Reason))

// The answer to the question of the day. The reply date is kept locally only:
// dates are not part of the wire form.
struct QuestionOfTheDayAttemptRequest {
  std::int64_t Id = 0;                  // always 0
  std::int64_t UserProfileId = 0;       // the user
  std::int64_t QuestionOfTheDayId = 0;  // question of the day
  std::int64_t nAssessmentItemId = 0;   // question
  std::int64_t ReplyOptionId = 0;       // chosen option
  std::int32_t CatExamModuleId = 0;     // the user's module
  std::string ReplyDate;                // "yyyy-MM-dd", not sent
};
BOOST_DESCRIBE_STRUCT(QuestionOfTheDayAttemptRequest, (),
                      (Id, UserProfileId, QuestionOfTheDayId, nAssessmentItemId, ReplyOptionId,
                       CatExamModuleId))

// The stored answer to the question of the day (local record).
struct QuestionOfTheDayAttemptResponse {
  std::int64_t Id = 0;                  // row id
  std::int64_t UserProfileId = 0;       // the user
  std::int64_t QuestionOfTheDayId = 0;  // question of the day
  std::int64_t nAssessmentItemId = 0;   // question
  std::int64_t ReplyOptionId = 0;       // chosen option
  std::int32_t CatExamModuleId = 0;     // the user's module
};
BOOST_DESCRIBE_STRUCT(QuestionOfTheDayAttemptResponse, (),
                      (Id, UserProfileId, QuestionOfTheDayId, nAssessmentItemId, ReplyOptionId,
                       CatExamModuleId))

// The stored question of the day, as written to the database.
struct ItemForQuestionOfTheDayRequest {
  std::int64_t Id = 0;      // row id
  std::string Question;     // question text
  std::string Stem;         // stem text
  std::string Option1Text;  // first option
  std::int64_t Option1Id = 0;
  std::string Option2Text;  // second option
  std::int64_t Option2Id = 0;
  std::string Option3Text;  // third option
  std::int64_t Option3Id = 0;
  std::string Option4Text;  // fourth option
  std::int64_t Option4Id = 0;
};
BOOST_DESCRIBE_STRUCT(ItemForQuestionOfTheDayRequest, (),
                      (Id, Question, Stem, Option1Text, Option1Id, Option2Text, Option2Id,
                       Option3Text, Option3Id, Option4Text, Option4Id))

// The stored question of the day, as read back and handed to the page.
struct ItemForQuestionOfTheDayResponse {
  std::int64_t Id = 0;      // always 0 when read back
  std::string Question;     // question text
  std::string Stem;         // stem text
  std::string Option1Text;  // first option
  std::int32_t Option1Id = 0;
  std::string Option2Text;  // second option
  std::int32_t Option2Id = 0;
  std::string Option3Text;  // third option
  std::int32_t Option3Id = 0;
  std::string Option4Text;  // fourth option
  std::int32_t Option4Id = 0;
};
BOOST_DESCRIBE_STRUCT(ItemForQuestionOfTheDayResponse, (),
                      (Id, Question, Stem, Option1Text, Option1Id, Option2Text, Option2Id,
                       Option3Text, Option3Id, Option4Text, Option4Id))

}  // namespace zaviro::wire
