#include <gtest/gtest.h>

#include "platform/TextShaper.h"

namespace zaviro::platform {
namespace {

struct ShapeCase {
  const char* name;
  const char* text;
  bool showTashkeel;
  const char* expected;
};

class TextShaperTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TextShaperTest, Shapes) {
  LogicalOrderShaper shaper;
  const auto& c = GetParam();
  EXPECT_EQ(shaper.shape(c.text, c.showTashkeel, true), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TextShaperTest,
    ::testing::Values(
        // The default form drops the diacritics; the second keeps them.
        ShapeCase{"defaultDropsTashkeel", "قريباً", false, "قريبا"},
        ShapeCase{"secondKeepsTashkeel", "قريباً", true, "قريباً"},
        ShapeCase{"superscriptAlef", "هٰذا", false, "هذا"},
        ShapeCase{"shaddaAndSukun", "تقدّم", false, "تقدم"},
        // Digits in Arabic text become Arabic-Indic in both forms.
        ShapeCase{"digitsDefault", "المحاولة 12", false, "المحاولة ١٢"},
        ShapeCase{"digitsSecond", "المحاولة 3", true, "المحاولة ٣"},
        // English text passes unchanged, digits included.
        ShapeCase{"english", "Error Occur (Reason 3)", false, "Error Occur (Reason 3)"},
        ShapeCase{"address", "demo@zaviro.test 2", false, "demo@zaviro.test 2"},
        // A bare figure reads as the Arabic around it: the one digit rule.
        ShapeCase{"percent", "75 %", false, "٧٥ %"}, ShapeCase{"progress", "0/30", false, "٠/٣٠"},
        ShapeCase{"number", "9", true, "٩"}, ShapeCase{"date", "2026-12-25", false, "٢٠٢٦-١٢-٢٥"},
        // Leading and trailing spaces stay.
        ShapeCase{"spacesKept", " هذا البريد سبق استخدامه ", false, " هذا البريد سبق استخدامه "},
        ShapeCase{"empty", "", false, ""},
        // Broken UTF-8 is passed through, not lost.
        ShapeCase{"invalidBytes", "نص\xFF 1", false, "نص\xFF ١"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zaviro::platform
