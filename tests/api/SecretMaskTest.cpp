/*
 * Checks that SecretMask puts *** in place of password values in URLs and JSON bodies and leaves
 * the surrounding text as it was. Two tables drive url() and json() separately, and the last test
 * passes a whole request through request(), which has to apply both. Some bodies come from
 * wire::toJson, so the mask is also tried on JSON as the mapper writes it.
 */
#include "api/SecretMask.h"

#include <gtest/gtest.h>

#include <string>

#include "wire/AccountRecords.h"
#include "wire/JsonMapper.h"

namespace zaviro::api {
namespace {

// Rows whose input and expected texts are equal state that nothing may be masked.
struct MaskCase {
  const char* name;
  std::string input;
  std::string expected;
};

class UrlMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(UrlMaskTest, HidesThePasswordParameter) {
  EXPECT_EQ(SecretMask::url(GetParam().input), GetParam().expected);
}

// The key has to be exactly p: in ?up=1&pp=2&p=3#p=4 the 3 is hidden, while up, pp and the
// fragment stay. An empty value is masked too, so the output does not show that it was empty.
INSTANTIATE_TEST_SUITE_P(
    Urls, UrlMaskTest,
    ::testing::Values(MaskCase{"SignIn", "http://127.0.0.1/user/?u=sara%40mail.sa&p=s%26cr%2Bet",
                               "http://127.0.0.1/user/?u=sara%40mail.sa&p=***"},
                      MaskCase{"PasswordFirst", "http://127.0.0.1/user/?p=abc&u=x",
                               "http://127.0.0.1/user/?p=***&u=x"},
                      MaskCase{"EmptyPassword",
                               "http://127.0.0.1/user/?u=x&p=", "http://127.0.0.1/user/?u=x&p=***"},
                      MaskCase{"OtherKeysEndingInP", "http://127.0.0.1/?up=1&pp=2&p=3#p=4",
                               "http://127.0.0.1/?up=1&pp=2&p=***#p=4"},
                      MaskCase{"NoQuery", "http://127.0.0.1/Game/UL/{ULR}",
                               "http://127.0.0.1/Game/UL/{ULR}"},
                      MaskCase{"SyncQuery", "http://127.0.0.1/user/?sud=%7B%7D",
                               "http://127.0.0.1/user/?sud=%7B%7D"}),
    [](const auto& info) { return std::string(info.param.name); });

class JsonMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(JsonMaskTest, HidesPasswordValues) {
  EXPECT_EQ(SecretMask::json(GetParam().input), GetParam().expected);
}

// The quote and the backslash in the password are escaped in the JSON. A mask that stopped at the
// first quote character would leave 2024 readable.
wire::RegistrationRequest registration() {
  wire::RegistrationRequest request;
  request.Email = "sara@mail.sa";
  request.Password = "Qudrat\"2024\\";
  request.FullName = "سارة";
  return request;
}

// String values are masked under Password, NewPassword, OldPassword and
// PasswordToUseForSocialLogin, at any depth shown here, and the spacing around the colon is kept.
// A null stays null, and the word Password inside a value is not taken for a key. For a string
// that never ends, the mask runs to the end of the text and adds the closing quote: "abc becomes
// "***".
INSTANTIATE_TEST_SUITE_P(
    Bodies, JsonMaskTest,
    ::testing::Values(
        MaskCase{"Registration", wire::toJson(registration()),
                 R"({"Email":"sara@mail.sa","Password":"***","FullName":"سارة","PhoneNo":"",)"
                 R"("Gender":0,"IsVerify":false,"AuthenticationType":0,"SocialType":0,)"
                 R"("SocialUserId":"","UpdateSocailAccountPrifileInfo":false})"},
        MaskCase{
            "ChangePassword",
            wire::toJson(wire::ChangePasswordRequest{true, "new pw", "old pw", 7}),
            R"({"CheckOldPassword":true,"NewPassword":"***","OldPassword":"***","UserLoginInfoId":7})"},
        MaskCase{
            "NestedAndSpaced",
            R"({ "UserLoginInfo" : { "Id":1, "Password" :  "x" }, "PasswordToUseForSocialLogin":"y" })",
            R"({ "UserLoginInfo" : { "Id":1, "Password" :  "***" }, "PasswordToUseForSocialLogin":"***" })"},
        MaskCase{"KeyLookalikeInsideAValue",
                 R"({"FullName":"\"Password\":\"x\"","Email":"Password"})",
                 R"({"FullName":"\"Password\":\"x\"","Email":"Password"})"},
        MaskCase{"NonStringValue", R"({"Password":null,"Reason":2})",
                 R"({"Password":null,"Reason":2})"},
        MaskCase{"UnterminatedValue", R"({"Password":"abc)", R"({"Password":"***")"},
        MaskCase{"NotJson", "<html>Password</html>", "<html>Password</html>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The masked request is a separate object, so its headers can be compared with those of the spec
// it came from.
TEST(SecretMaskTest, RequestMasksUrlAndBodyAndKeepsTheRest) {
  platform::HttpRequestSpec spec{platform::HttpMethod::Post,
                                 "http://127.0.0.1/user/?u=a&p=b",
                                 R"({"Password":"c"})",
                                 {{"Content-Type", "application/json"}}};
  const auto masked = SecretMask::request(spec);
  EXPECT_EQ(masked.method, platform::HttpMethod::Post);
  EXPECT_EQ(masked.url, "http://127.0.0.1/user/?u=a&p=***");
  EXPECT_EQ(masked.body, R"({"Password":"***"})");
  EXPECT_EQ(masked.headers, spec.headers);
}

}  // namespace
}  // namespace zaviro::api
