/*
 * Runs table-driven checks of the string helpers in CommonFunctions: two yes/no judgements on a
 * text, and trimming. Each table pairs an input with the expected verdict, and one parameterised
 * body per helper compares the two. The rows stand alone, so a new case needs only a new row.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/CommonFunctions.h"

namespace zaviro::core {
namespace {

struct TextCase {
  const char* text;
  bool expected;
};

class EmailIsValidTest : public ::testing::TestWithParam<TextCase> {};

// The streamed text names the failing row, since both tables share this one body shape.
TEST_P(EmailIsValidTest, Judges) {
  EXPECT_EQ(CommonFunctions::EmailIsValid(GetParam().text), GetParam().expected) << GetParam().text;
}

// Outer spaces make an address invalid, so the check itself does not trim. A second address fails
// too: the whole text must be one address.
INSTANTIATE_TEST_SUITE_P(
    Addresses, EmailIsValidTest,
    ::testing::Values(
        TextCase{"student@zaviro.test", true}, TextCase{"first.last+exams@mail.example.sa", true},
        TextCase{"o'neil@school.org", true}, TextCase{"a_b-c@sub-domain.example.com", true},
        TextCase{"طالب@مدرسة.سعودية", true},  // letters of any script
        TextCase{"٣طالب@مدرسة.com", true},    // Arabic-Indic digits are digits
        TextCase{"user@localhost", false},    // no dot after the at sign
        TextCase{"user name@zaviro.test", false}, TextCase{" user@zaviro.test", false},
        TextCase{"user@zaviro.test ", false}, TextCase{"", false}, TextCase{"@zaviro.test", false},
        TextCase{"user@.test", false}, TextCase{"user..dots@zaviro.test", false},
        TextCase{"user@zaviro.", false}, TextCase{"a@b.cc@d.ee", false},
        TextCase{"a@b.cc,d@e.ff", false}));

class SpecialCharacterTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(SpecialCharacterTest, Judges) {
  EXPECT_EQ(CommonFunctions::SpecialCharacterEntered(GetParam().text), GetParam().expected)
      << GetParam().text;
}

// True means a special character was found. Space, hyphen, underscore, equals sign and digits
// pass; dot, apostrophe and slash do not.
INSTANTIATE_TEST_SUITE_P(Texts, SpecialCharacterTest,
                         ::testing::Values(TextCase{"محمد عبد الله", false},
                                           TextCase{"Sara Al-Harbi", false},
                                           TextCase{"code_12=3", false},
                                           TextCase{"AB-12-cd", false}, TextCase{"Dr. Ahmad", true},
                                           TextCase{"o'neil", true}, TextCase{"12/34", true},
                                           TextCase{"a\"b", true}, TextCase{"[x]", true},
                                           TextCase{"back\\slash", true}, TextCase{"tilde~", true},
                                           TextCase{"semi;colon", true}, TextCase{"", false}));

TEST(Trim, RemovesOuterWhiteSpaceOnly) {
  EXPECT_EQ(trim("  a b  "), "a b");
  EXPECT_EQ(trim("\t\nuser@zaviro.test\r\n"), "user@zaviro.test");
  // C2 A0 is the UTF-8 no-break space, so both of its bytes must go together without touching the
  // Arabic letters' bytes.
  EXPECT_EQ(trim("\xC2\xA0نص\xC2\xA0"), "نص");
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim(""), "");
}

}  // namespace
}  // namespace zaviro::core
