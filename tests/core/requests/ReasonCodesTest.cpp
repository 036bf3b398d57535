/*
 * Checks how a reason code from the server becomes the message a screen shows. The first group
 * goes through the general table code by code; the second checks a screen's own choice, where its
 * own texts take precedence over the table. In both, a null pointer means that nothing is shown.
 */
#include "core/requests/ReasonCodes.h"

#include <gtest/gtest.h>

#include <string>

#include "core/MessageTexts.h"

namespace zaviro::core {
namespace {

struct ReasonCase {
  std::int32_t reason;
  const std::string* message;
};

class ReasonCodesTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonCodesTest, GivesTheMessageGenerallyShown) {
  // Compares addresses and not contents: messageFor has to return the MessageTexts member itself,
  // and a copy with equal words would fail.
  EXPECT_EQ(ReasonCodes::messageFor(GetParam().reason), GetParam().message)
      << "reason " << GetParam().reason;
}

using T = core::MessageTexts;

INSTANTIATE_TEST_SUITE_P(
    Codes, ReasonCodesTest,
    ::testing::Values(ReasonCase{1, &T::EmptyParameters}, ReasonCase{2, nullptr},
                      ReasonCase{3, &T::ErrorOccurMessage}, ReasonCase{4, &T::UserEmailExists},
                      ReasonCase{5, &T::SQLExceptionMessage},
                      ReasonCase{6, &T::Invalid_Email_Address}, ReasonCase{7, nullptr},
                      ReasonCase{8, &T::InvalidOldPassword}, ReasonCase{9, nullptr},
                      ReasonCase{11, &T::InvalidCode},
                      ReasonCase{12, &T::ExamAlreadyUnlockedMessage},
                      ReasonCase{13, &T::ExamAttemptInProgressMessage},
                      ReasonCase{14, &T::ExamCompletedMessage}, ReasonCase{15, nullptr},
                      ReasonCase{16, &T::ExamAlreadyGenereatedMessage}, ReasonCase{17, nullptr},
                      ReasonCase{20, &T::SocialUserCannotUseForgotPassword}, ReasonCase{0, nullptr},
                      ReasonCase{10, nullptr}, ReasonCase{99, nullptr}, ReasonCase{-1, nullptr}));

// A screen's choice: the codes it tells take the table's texts, its own texts
// come first (nullptr: it shows nothing for that code), any other code shows
// nothing even when the table has a text for it.
TEST(ReasonCodesForAScreen, OwnTextsFirstThenTheToldCodesOfTheTable) {
  // Codes 3 and 5 are in both lists, so the own entry decides: 3 gets another text and 5 is
  // silenced. Code 8 is only told and takes the table's text.
  const std::initializer_list<std::int32_t> told = {3, 5, 8};
  const std::initializer_list<ReasonCodes::Own> own = {{3, &T::PasswordNotChanged}, {5, nullptr}};
  const ReasonCase cases[] = {{3, &T::PasswordNotChanged},
                              {5, nullptr},
                              {8, &T::InvalidOldPassword},
                              {1, nullptr},
                              {14, nullptr},
                              {99, nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(ReasonCodes::messageFor(c.reason, told, own), c.message) << "reason " << c.reason;
  }
  // Without own texts the table answers for a told code.
  EXPECT_EQ(ReasonCodes::messageFor(14, {14}), &T::ExamCompletedMessage);
  // Telling a code does not give it a text: the table has none for 2, so the result stays null.
  EXPECT_EQ(ReasonCodes::messageFor(2, {2}), nullptr);
}

}  // namespace
}  // namespace zaviro::core
