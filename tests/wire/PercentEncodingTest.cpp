/*
 * Checks that decoding turns %XX pairs of either hex case into bytes and leaves broken escapes and
 * plus signs alone, and that encoding escapes even !*'() but not -_.~ characters.
 */
#include "wire/PercentEncoding.h"

#include <gtest/gtest.h>

namespace zaviro::wire {
namespace {

TEST(PercentEncodingTest, DecodingKeepsWhatIsNotAnEscape) {
  struct Case {
    const char* stored;
    const char* decoded;
  };
  for (const Case& c : {Case{"%D8%B3", "س"}, Case{"100%", "100%"}, Case{"%4", "%4"},
                        Case{"%zz%41", "%zzA"}, Case{"a+b", "a+b"}, Case{"%e2%82%ac", "€"}}) {
    EXPECT_EQ(PercentEncoding::decode(c.stored), c.decoded) << c.stored;
  }
  EXPECT_EQ(PercentEncoding::encode("Az09-_.~ !*'()"), "Az09-_.~%20%21%2A%27%28%29");
}

}  // namespace
}  // namespace zaviro::wire
