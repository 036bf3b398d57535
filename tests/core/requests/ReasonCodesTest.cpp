#include "core/requests/ReasonCodes.h"

#include <gtest/gtest.h>

#include <string>

#include "core/MessageTexts.h"

namespace zaviro::server {
namespace {

struct ReasonCase {
  std::int32_t reason;
  const std::string* message;
};

class ReasonCodesTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonCodesTest, GivesTheMessageGenerallyShown) {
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

}  // namespace
}  // namespace zaviro::server
