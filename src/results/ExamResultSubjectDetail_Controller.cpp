/*
 * Breaks the last fetched exam result down by subject, with a percentage, a fill bar and, where
 * known, the change since the previous attempt. It works from the results kept in global data,
 * which the exam result screen fills in. Opening resets the rows, fills those that have data and
 * then shows the quantitative tab. A tap on a row stores the chosen course and some display flags
 * in global data and opens the single-subject result, which reads them; going back clears the
 * subject flag again.
 */
#include "results/ExamResultSubjectDetail_Controller.h"

#include <cstdlib>

#include "core/CommonFunctions.h"
#include "core/DisplayUserMessage_Controller.h"
#include "core/ScreenNames.h"
#include "results/ExamResult_Controller.h"
#include "results/ResultFigures.h"

namespace zaviro::results {

namespace Courses = wire::Enumerations::LafziKamiCourseIds;
namespace Stages = wire::Enumerations::QudratMainStages;
namespace screens = core::screens;
using core::GlobalData;

// Ties each course id to the prefix of its screen elements. The code adds the part it needs, so
// "Algebra_" with "Heading" finds "Algebra_Heading". A new subject needs a row here, the array
// size raised in the header, and elements named in this pattern.
const ExamResultSubjectDetail_Controller::SubjectRow ExamResultSubjectDetail_Controller::Rows[9] = {
    {"Verbal_Symmetry_", Courses::Verbalsymmetry},
    {"Complete_Sentences_", Courses::CompleteSentence},
    {"Contextual_error_", Courses::Contextual_Error},
    {"Reading_comprehension_", Courses::Readingcomprehension},
    {"Link_and_difference_oddity_", Courses::AbnormalSingle},
    {"Algebra_", Courses::Algebra},
    {"Math_", Courses::Math},
    {"Number_", Courses::Number},
    {"Statistic_", Courses::Analysis_and_Statistics},
};

namespace {

std::string element(const char* prefix, const char* part) {
  return std::string(prefix) + part;
}

// Returns the first entry for the course, so a later duplicate is ignored, or null when there is
// no list or no match. The pointer refers into the response and is good only as long as that
// response is neither replaced nor changed.
const wire::ResultDetails* firstRow(const wire::ExamResultResponse& response,
                                    std::int32_t courseId) {
  if (!response.ResultDetails) return nullptr;
  for (const auto& detail : *response.ResultDetails) {
    if (detail.CourseId == courseId) return &detail;
  }
  return nullptr;
}

}  // namespace

ExamResultSubjectDetail_Controller::ExamResultSubjectDetail_Controller(core::Context& context)
    : ResultScreen(context) {
  bind("DisplayStageResults", [this](const Args& a) {
    DisplayStageResults(static_cast<std::int32_t>(core::argAsInteger(a, 0)));
  });
  bind("DisplayExamResultDetailsSubjectWise", [this](const Args& a) {
    DisplayExamResultDetailsSubjectWise(core::argAsInteger(a, 0, -1));
  });
  bind("BackToExamResut", [this] { BackToExamResut(); });
}

void ExamResultSubjectDetail_Controller::opened() {
  try {
    // The rows are reset before the result is looked at, so this also happens when there is none.
    // The change labels start hidden, and only showChange() brings them back.
    for (const auto& row : Rows) {
      if (auto* heading = find(element(row.prefix, "Heading")))
        heading->setColor(OpeningHeadingColor);
      platform::setVisible(find(element(row.prefix, "Change")), false);
    }
    hideDialogs();
    platform::setVisible(find("AsyncLoader"), false);

    const GlobalData& g = global();
    if (!g.ExamResultResponse || !g.ExamResultResponse->ResultDetails ||
        g.ExamResultResponse->ResultDetails->empty())
      return;
    const wire::ExamResultResponse& result = *g.ExamResultResponse;
    // This pass only logs courses that no row can show; the rows themselves are filled further
    // down.
    for (const auto& detail : *result.ResultDetails) {
      bool known = false;
      for (const auto& row : Rows) known = known || row.courseId == detail.CourseId;
      if (!known)
        log().line("ExamResultSubjectWise: course " + std::to_string(detail.CourseId) +
                   " has no row; skipped");
    }

    // Every bar starts red; below, only a fraction of at least 0.5 turns one green.
    for (const auto& row : Rows) {
      if (auto* bar = find(element(row.prefix, "ResultFillBar")))
        bar->setImage(ExamResult_Controller::RedSCircleprite);
    }
    for (const auto& row : Rows) {
      platform::setText(find(element(row.prefix, "ResultPercentage")),
                        ResultFigures::percentText(0));
      auto* tap = find(element(row.prefix, "SubjectDetail"));
      const wire::ResultDetails* match = firstRow(result, row.courseId);
      if (match == nullptr) {
        // The row still reacts to a tap: -1 stands for a subject without data and brings up the
        // "not included" message.
        if (tap != nullptr) tap->setTapHandler([this] { DisplayExamResultDetailsSubjectWise(-1); });
        continue;
      }
      const double fraction =
          ResultFigures::fraction(match->CorrectQuestions, match->TotalQuestions, &log());
      if (auto* bar = find(element(row.prefix, "ResultFillBar"))) {
        if (fraction >= 0.5) bar->setImage(ExamResult_Controller::GreenCircleSprite);
        bar->setFillAmount(fraction);
      }
      platform::setText(find(element(row.prefix, "ResultPercentage")),
                        ResultFigures::percentText(fraction));
      // The id is copied out because the tap handler runs later, when the result that match points
      // into may have been replaced.
      const std::int64_t course = match->CourseId;
      if (tap != nullptr)
        tap->setTapHandler([this, course] { DisplayExamResultDetailsSubjectWise(course); });
      if (auto* heading = find(element(row.prefix, "Heading"))) heading->setColor(DataHeadingColor);
      showChange(row, ResultFigures::roundedPercent(fraction));
    }
    DisplayStageResults(Stages::KAMI);
  } catch (const std::exception& e) {
    log().line(std::string("ExamResultSubjectWise opening: ") + e.what());
  }
}

// Compares the row with the same subject in the previous attempt. The label stays hidden if that
// attempt has not been fetched or lacks the subject.
void ExamResultSubjectDetail_Controller::showChange(const SubjectRow& row, long long nowPercent) {
  const GlobalData& g = global();
  auto* change = find(element(row.prefix, "Change"));
  // The previous result is fetched separately and may belong to another attempt, so it counts only
  // if it was stored for the attempt now on show.
  if (change == nullptr || !g.PreviousAttemptResult || !g.ExamResultResponse ||
      g.PreviousAttemptResultFor != g.ExamResultResponse->ExamAttemptId)
    return;
  const wire::ResultDetails* before = firstRow(*g.PreviousAttemptResult, row.courseId);
  if (before == nullptr) return;
  const long long then = ResultFigures::roundedPercent(
      ResultFigures::fraction(before->CorrectQuestions, before->TotalQuestions));
  // Both sides are already whole percentages: 45 now against 60 before gives -15, shown in the
  // falling colour.
  const long long points = nowPercent - then;
  change->setText(changeText(points));
  change->setColor(points > 0 ? RiseColor : points < 0 ? FallColor : SteadyColor);
  change->setVisible(true);
}

// Builds the text from the absolute value and puts the sign in front. For -7 the digits come from
// "7", giving "−٧ %". Zero gets no sign.
std::string ExamResultSubjectDetail_Controller::changeText(long long points) {
  static const char* digits[] = {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"};
  std::string number;
  // Taking the absolute value first keeps a minus sign out of the string, so each character is a
  // digit and the index stays within 0 to 9. The Arabic digits are strings because each takes more
  // than one byte in UTF-8.
  for (char c : std::to_string(std::llabs(points))) number += digits[c - '0'];
  const char* sign = points > 0 ? "+" : points < 0 ? "−" : "";
  return sign + number + " %";
}

// Both tabs are hidden and greyed before one is chosen, so an id that is neither KAMI nor LAFZI
// leaves both that way.
void ExamResultSubjectDetail_Controller::DisplayStageResults(std::int32_t QudratMainStagesId) {
  auto* quantitative = find("QuantitativeResultSection");
  auto* linguistics = find("LinguisticsResultSection");
  auto* quantitativeText = find("QuantitativeText");
  auto* linguisticText = find("LinguisticText");
  platform::setVisible(quantitative, false);
  platform::setVisible(linguistics, false);
  if (quantitativeText != nullptr) quantitativeText->setColor(InactiveTabColor);
  if (linguisticText != nullptr) linguisticText->setColor(InactiveTabColor);
  if (QudratMainStagesId == Stages::KAMI && quantitative != nullptr) {
    quantitative->setVisible(true);
    if (quantitativeText != nullptr) quantitativeText->setColor(ActiveTabColor);
  } else if (QudratMainStagesId == Stages::LAFZI && linguistics != nullptr) {
    linguistics->setVisible(true);
    if (linguisticText != nullptr) linguisticText->setColor(ActiveTabColor);
  }
}

void ExamResultSubjectDetail_Controller::DisplayExamResultDetailsSubjectWise(
    std::int64_t CourseId) {
  if (CourseId == -1) {
    DisplayMessage(shape(GlobalData::SubjectNotIncluded), shape(GlobalData::Alert_Dialog_Heading),
                   false);
    return;
  }
  GlobalData& g = global();
  // These globals must be set before the screen opens: ExamResult_Controller reads the flag and
  // the course id on opening to show this subject instead of requesting the whole result.
  g.CourseIdToDisplayResult = CourseId;
  g.CoursetWiseResultDisplay = true;
  g.HideBackButtonFromResultPage = false;
  g.LevelResultToDisplay = false;
  core::CommonFunctions::openScreen(ctx, screens::ExamResultWithOutDetailButton, true);
}

void ExamResultSubjectDetail_Controller::BackToExamResut() {
  try {
    // If this flag stayed set, the result screen would open on the single subject again instead of
    // the whole exam.
    global().CoursetWiseResultDisplay = false;
    global().LevelResultToDisplay = false;
    core::CommonFunctions::openScreen(ctx, screens::ExamResult, true);
  } catch (const std::exception& e) {
    log().line(std::string("BackToExamResut: ") + e.what());
  }
}

void ExamResultSubjectDetail_Controller::DisplayMessage(const std::string& MessageDetail,
                                                        const std::string& MessageHeading,
                                                        bool SuccessMessage) {
  core::DisplayUserMessage_Controller::show(ctx, MessageDetail, MessageHeading, SuccessMessage);
}

}  // namespace zaviro::results
