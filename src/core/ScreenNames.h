/*
 * Holds the screen names as shared text constants, each spelled exactly like its identifier, so
 * that code such as SignOut can name a screen without repeating the literal.
 */
#pragma once

namespace zaviro::core::screens {

// These are character pointers: == between two of them compares addresses, so compare them as
// std::string when the text matters.
inline constexpr const char* Loading = "Loading";
inline constexpr const char* ZaviroLoginOptions = "ZaviroLoginOptions";
// Starts with a lower-case z, unlike ZaviroLoginOptions; a case-sensitive lookup, such as the
// std::map in ScreenRegistry, finds it only under this exact spelling.
inline constexpr const char* zaviroLogin = "zaviroLogin";
inline constexpr const char* ZaviroExams = "ZaviroExams";
inline constexpr const char* TehsiliStages = "TehsiliStages";
inline constexpr const char* QudratStages = "QudratStages";
inline constexpr const char* RegisterUserOptions = "RegisterUserOptions";
inline constexpr const char* RegisterUser = "RegisterUser";
inline constexpr const char* VerifyUser = "VerifyUser";
inline constexpr const char* VerifyUserSuccessful = "VerifyUserSuccessful";
inline constexpr const char* ForgotPassword = "ForgotPassword";
inline constexpr const char* ForgotPasswordVerifyCode = "ForgotPasswordVerifyCode";
inline constexpr const char* CreateNewPassword = "CreateNewPassword";
inline constexpr const char* ChangeProfilePassword = "ChangeProfilePassword";
inline constexpr const char* QuestionOfTheDay = "QuestionOfTheDay";

// Results
inline constexpr const char* ExamResult = "ExamResult";
// ExamResult is also the beginning of this name and of the three after it, so match whole names,
// not prefixes.
inline constexpr const char* ExamResultLevel = "ExamResultLevel";
inline constexpr const char* ExamResultWithOutDetailButton = "ExamResultWithOutDetailButton";
inline constexpr const char* ExamResultSubjectWise = "ExamResultSubjectWise";
inline constexpr const char* ExamResultAnswers = "ExamResultAnswers";
inline constexpr const char* Attempted_Queastion_Detail = "Attempted_Queastion_Detail";
inline constexpr const char* AllAttempts = "AllAttempts";
inline constexpr const char* ExamRecommendations = "ExamRecommendations";
inline constexpr const char* RecommendationDetail = "RecommendationDetail";
inline constexpr const char* QudratSubjectLevels = "QudratSubjectLevels";

// Stage map, subject levels and the exam start.
inline constexpr const char* Qudrat_Quantitative_Subjects = "Qudrat_Quantitative_Subjects";
// The underscores are part of the value here, whereas QudratSubjectLevels has none.
inline constexpr const char* Qudrat_Linguistics_Subjects = "Qudrat_Linguistics_Subjects";
inline constexpr const char* StartExam = "StartExam";
inline constexpr const char* ExamConduction = "ExamConduction";

}  // namespace zaviro::core::screens
