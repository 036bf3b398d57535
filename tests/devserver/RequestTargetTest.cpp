/*
 * Runs `RequestTarget::parse` over a table of request targets and compares the decoded path
 * segments and query values with those expected.
 */
#include <gtest/gtest.h>

#include "RequestTarget.h"

namespace zaviro::devserver {
namespace {

// `query` lists only the keys to check, not the whole query of the target.
struct TargetCase {
  const char* target;
  std::vector<std::string> segments;
  std::vector<std::pair<std::string, std::string>> query;
};

// The case by its name in test listings.
void PrintTo(const TargetCase& c, std::ostream* os) {
  *os << c.target;
}

class RequestTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(RequestTargetTest, DecodesSegmentsAndQueryValues) {
  const auto& c = GetParam();
  const auto t = RequestTarget::parse(c.target);
  EXPECT_EQ(t.segments(), c.segments) << c.target;
  for (const auto& [key, value] : c.query) EXPECT_EQ(t.query(key).value_or("<none>"), value) << key;
}

// The rows pin the edge cases: an encoded slash stays inside its segment, a broken escape such as
// "%zz%4" is kept as written, the first of two equal keys wins ("a=1&a=2" gives "1"), and a key
// without "=" has an empty value.
INSTANTIATE_TEST_SUITE_P(
    Targets, RequestTargetTest,
    ::testing::Values(
        TargetCase{"/user/", {"user"}, {}},
        TargetCase{
            "/user/?u=a%2Bb%40x.com&p=p%26w+x%23", {"user"}, {{"u", "a+b@x.com"}, {"p", "p&w x#"}}},
        TargetCase{"/user/?sud=%7B%20%22UserProfileId%22%3A%205%20%7D",
                   {"user"},
                   {{"sud", "{ \"UserProfileId\": 5 }"}}},
        TargetCase{"/user/UFP/a%2Fb%40x.com/", {"user", "UFP", "a/b@x.com"}, {}},
        TargetCase{"/user/UV/AB+C", {"user", "UV", "AB+C"}, {}},  // "+" is a plus in a path
        TargetCase{"/Game/UL/%7BULR%7D", {"Game", "UL", "{ULR}"}, {}},
        TargetCase{"/Game/SE/12/2/0", {"Game", "SE", "12", "2", "0"}, {}},
        TargetCase{"/bad/%zz%4", {"bad", "%zz%4"}, {}},
        TargetCase{"/v/%D9%81%D9%8A%D8%AF%D9%8A%D9%88.mp4?accesscode=80716",
                   {"v", "فيديو.mp4"},
                   {{"accesscode", "80716"}, {"missing", "<none>"}}},
        TargetCase{"/x?a=1&a=2&flag", {"x"}, {{"a", "1"}, {"flag", ""}}}));

}  // namespace
}  // namespace zaviro::devserver
