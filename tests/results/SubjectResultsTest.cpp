// The subject breakdown: nine rows from the result held in the session, two
// tabs, the colours, the taps and the change since the previous attempt.
#include "ResultsFixture.h"
#include "results/ExamResultSubjectDetail_Controller.h"

namespace zaviro::results::test {
namespace {

using Subjects = ExamResultSubjectDetail_Controller;
namespace Courses = wire::Enumerations::LafziKamiCourseIds;

class SubjectResults : public ResultsFixture {
 protected:
  // A missing element or one without a colour gives fully transparent black, so the comparison
  // fails instead of reading through a null pointer.
  platform::Color colour(const std::string& element) {
    auto* e = app.element(element);
    return e != nullptr && e->color() ? *e->color() : platform::Color{0, 0, 0, 0};
  }
  // The breakdown reads its figures from this session value, so these tests need no answer from
  // the stub.
  void hold(wire::ExamResultResponse r) { app.global.ExamResultResponse = std::move(r); }
};

struct RowCase {
  const char* prefix;
  const char* percentage;
  const char* bar;
  // The bar takes the plain fraction, while the text beside it takes the rounded percentage.
  double fill;
  bool data;  // heading in the data colour, tap opens the subject
};

TEST_F(SubjectResults, FillsEachRowFromTheFirstMatchingCourse) {
  // The rows cover the cases that differ: a good share, a course with no questions, a course
  // listed twice, an exact half, and an id that no row on the screen stands for. Number appears as
  // 1 of 4 and then as 4 of 4; the first wins, so 25 percent is expected.
  hold(result(30, 12,
              {row(Courses::Algebra, 4, 3, 801), row(Courses::Math, 0, 0, 802),
               row(Courses::Number, 4, 1, 803), row(Courses::Number, 4, 4, 804),
               row(Courses::Analysis_and_Statistics, 8, 4, 805), row(999, 5, 5, 806)}));
  open(screens::ExamResultSubjectWise, 0.5);
  // One half is already green and a quarter is red, which puts the limit above 0.25 and no higher
  // than 0.5. Math and the subjects without data show the same zero and the same bar; only the
  // last column tells them apart.
  const RowCase cases[] = {
      {"Algebra_", "٧٥ %", "GreenCircleSprite", 0.75, true},
      {"Math_", "٠ %", "RedSCircleprite", 0.0, true},
      {"Number_", "٢٥ %", "RedSCircleprite", 0.25, true},  // the second row is not used
      {"Statistic_", "٥٠ %", "GreenCircleSprite", 0.5, true},
      {"Verbal_Symmetry_", "٠ %", "RedSCircleprite", 0.0, false},
      {"Complete_Sentences_", "٠ %", "RedSCircleprite", 0.0, false},
      {"Contextual_error_", "٠ %", "RedSCircleprite", 0.0, false},
      {"Reading_comprehension_", "٠ %", "RedSCircleprite", 0.0, false},
      {"Link_and_difference_oddity_", "٠ %", "RedSCircleprite", 0.0, false},
  };
  for (const auto& c : cases) {
    const std::string p = c.prefix;
    SCOPED_TRACE(p);
    EXPECT_EQ(text(p + "ResultPercentage"), c.percentage);
    EXPECT_EQ(app.element(p + "ResultFillBar")->image(), c.bar);
    EXPECT_DOUBLE_EQ(app.element(p + "ResultFillBar")->fillAmount(), c.fill);
    // The heading's colour depends on whether the result has a row for the subject, not on the
    // score: Math has 0 of 0 and still gets the data colour.
    EXPECT_EQ(colour(p + "Heading"),
              c.data ? Subjects::DataHeadingColor : Subjects::OpeningHeadingColor);
  }
  EXPECT_TRUE(logged("course 999 has no row"));

  // Opens on the quantitative tab.
  EXPECT_TRUE(visible("QuantitativeResultSection"));
  EXPECT_FALSE(visible("LinguisticsResultSection"));
  EXPECT_EQ(colour("QuantitativeText"), Subjects::ActiveTabColor);
  EXPECT_EQ(colour("LinguisticText"), Subjects::InactiveTabColor);
  // The switch happens within the tap, with no request, so the app is not advanced before the
  // checks.
  ASSERT_TRUE(app.headless.screens.tap("btnLinguisticTab"));
  EXPECT_FALSE(visible("QuantitativeResultSection"));
  EXPECT_TRUE(visible("LinguisticsResultSection"));
  EXPECT_EQ(colour("LinguisticText"), Subjects::ActiveTabColor);
  EXPECT_EQ(colour("QuantitativeText"), Subjects::InactiveTabColor);

  // A subject the exam left out explains itself and stays.
  ASSERT_TRUE(app.headless.screens.tap("Verbal_Symmetry_SubjectDetail"));
  EXPECT_EQ(dialog(), shown(GlobalData::SubjectNotIncluded));
  EXPECT_EQ(app.screen(), screens::ExamResultSubjectWise);
  // The mode flag must stay off, or a later screen would show the result of a subject that has
  // none.
  EXPECT_FALSE(app.global.CoursetWiseResultDisplay);
}

TEST_F(SubjectResults, ASubjectWithNoQuestionsStillOpensItsZeroResult) {
  hold(result(8, 3,
              {row(Courses::Algebra, 4, 3, 801, "جبر"), row(Courses::Math, 0, 0, 802, "حساب")}));
  // Both flags start as true, so finding them false after the tap proves that opening a subject
  // resets them.
  app.global.LevelResultToDisplay = true;
  app.global.HideBackButtonFromResultPage = true;
  open(screens::ExamResultSubjectWise, 0.5);
  ASSERT_TRUE(app.headless.screens.tap("Math_SubjectDetail"));
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::ExamResultWithOutDetailButton);
  EXPECT_EQ(app.global.CourseIdToDisplayResult, Courses::Math);
  EXPECT_TRUE(app.global.CoursetWiseResultDisplay);
  EXPECT_FALSE(app.global.HideBackButtonFromResultPage);
  EXPECT_FALSE(app.global.LevelResultToDisplay);
  EXPECT_EQ(text("ExamPercentage"), "٠ %");
  EXPECT_EQ(app.element("FillCircle")->image(), "RedSCircleprite");
  // The scope comes from the tapped row, 802 for Math, and goes into the requests of the summary.
  EXPECT_EQ(app.global.ExamScopeCourseId, 802);
  // The subject's result is made from the row already held, so nothing is asked of the server.
  EXPECT_EQ(stub.requestCount(), 0u);

  // Its back button and the back key lead to the breakdown again.
  ASSERT_TRUE(app.headless.screens.tap("btnBackButton"));
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::ExamResultSubjectWise);
  // The second round leaves by the back key, where the first used the button on the screen.
  ASSERT_TRUE(app.headless.screens.tap("Algebra_SubjectDetail"));
  app.advance(1);
  app.headless.screens.pressBack();
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::ExamResultSubjectWise);
}

TEST_F(SubjectResults, WithoutRowsNothingIsFilledAndNoTabIsChosen) {
  // The two passes separate a session without a result from a result whose list of rows is empty;
  // the screen treats both alike.
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "empty list" : "no result");
    if (held) {
      hold(result(8, 3));
    } else {
      app.global.ExamResultResponse.reset();
    }
    open(screens::ExamResultSubjectWise, 0.5);
    EXPECT_TRUE(visible("QuantitativeResultSection"));  // as the layout has them
    EXPECT_TRUE(visible("LinguisticsResultSection"));
    // The tap is refused, which shows that a row gets its handler only when the screen is filled.
    EXPECT_FALSE(app.headless.screens.tap("Algebra_SubjectDetail"));
    EXPECT_EQ(colour("Algebra_Heading"), Subjects::OpeningHeadingColor);
    EXPECT_EQ(dialog(), "");
  }
}

TEST_F(SubjectResults, BackResetsTheModesAndOpensTheWholeResult) {
  hold(result(8, 3, {row(Courses::Algebra, 4, 3)}));
  // Set to true beforehand, so the checks at the end can see that going back clears them. Left as
  // they were, they would call for the layout of a level or a subject instead of the whole result.
  app.global.CoursetWiseResultDisplay = true;
  app.global.LevelResultToDisplay = true;
  open(screens::ExamResultSubjectWise, 0.5);
  app.headless.screens.pressBack();
  app.advance(1);
  EXPECT_EQ(app.screen(), screens::ExamResult);
  EXPECT_FALSE(app.global.CoursetWiseResultDisplay);
  EXPECT_FALSE(app.global.LevelResultToDisplay);
}

// The current attempt stays at 3 of 4, and only the earlier one changes from case to case.
struct ChangeCase {
  std::int64_t total;
  std::int32_t before;  // correct answers of the earlier attempt, of 4
  const char* text;
  platform::Color colour;
};

TEST_F(SubjectResults, ShowsEachSubjectsChangeSinceThePreviousAttempt) {
  // Now 75 percent: from 25 it rises by 50, from 100 it falls by 25, and from 75 it stays at zero
  // with no sign. The fall is written with the minus sign "−", not with a hyphen.
  const ChangeCase cases[] = {
      {4, 1, "+٥٠ %", Subjects::RiseColor},
      {4, 4, "−٢٥ %", Subjects::FallColor},
      {4, 3, "٠ %", Subjects::SteadyColor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    hold(result(8, 3, {row(Courses::Algebra, 4, 3), row(Courses::Math, 4, 2)}));
    // Has to equal the ExamAttemptId that result() gives, since the screen shows changes only when
    // the two agree.
    app.global.PreviousAttemptResultFor = 5001;
    app.global.PreviousAttemptResult = result(8, 3, {row(Courses::Algebra, c.total, c.before)});
    open(screens::ExamResultSubjectWise, 0.5);
    EXPECT_TRUE(visible("Algebra_Change"));
    EXPECT_EQ(text("Algebra_Change"), c.text);
    EXPECT_EQ(colour("Algebra_Change"), c.colour);
    // Math stands at 2 of 4 now, but without an earlier row there is nothing to subtract, so the
    // field is hidden rather than shown as a rise of 50.
    EXPECT_FALSE(visible("Math_Change"));  // not in the earlier attempt
  }
  // Kept for another attempt: not shown.
  app.global.PreviousAttemptResultFor = 4999;
  // The earlier result is still in the session with its algebra row; only the attempt it is kept
  // for has changed.
  open(screens::ExamResultSubjectWise, 0.5);
  EXPECT_FALSE(visible("Algebra_Change"));
}

}  // namespace
}  // namespace zaviro::results::test
