#pragma once

#include <cstdint>
#include <string>

#include "results/ResultScreen.h"

namespace zaviro::results {

// "ExamResultSubjectWise": the result last fetched, one row per Qudrat
// subject in two tabs (quantitative, verbal). Sends no request.
class ExamResultSubjectDetail_Controller final : public ResultScreen {
 public:
  struct SubjectRow {
    const char* prefix;
    std::int32_t courseId;
  };
  static const SubjectRow Rows[9];

  static constexpr platform::Color OpeningHeadingColor{69, 89, 90, 255};
  static constexpr platform::Color DataHeadingColor{1, 147, 147, 255};
  static constexpr platform::Color InactiveTabColor{69, 89, 90, 255};
  static constexpr platform::Color ActiveTabColor{1, 203, 201, 255};
  static constexpr platform::Color RiseColor{59, 178, 115, 255};
  static constexpr platform::Color FallColor{228, 87, 46, 255};
  static constexpr platform::Color SteadyColor{107, 110, 134, 255};

  explicit ExamResultSubjectDetail_Controller(core::Context& context);
  void opened() override;
  void backPressed() override { BackToExamResut(); }

  void DisplayStageResults(std::int32_t QudratMainStagesId);
  void DisplayExamResultDetailsSubjectWise(std::int64_t CourseId);
  void BackToExamResut();
  void DisplayMessage(const std::string& MessageDetail, const std::string& MessageHeading,
                      bool SuccessMessage);

  // The change of a subject since the previous attempt, in whole percentage
  // points: "+١٥ %", "−١٠ %", "٠ %".
  static std::string changeText(long long points);

 private:
  void showChange(const SubjectRow& row, long long nowPercent);
};

}  // namespace zaviro::results
