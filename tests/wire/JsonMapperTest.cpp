/*
 * Exercises the JSON mapper in both directions: toJson on filled records, fromJson on small
 * bodies, with the result checked field by field. A read yields an optional that is empty when the
 * body is refused, so tests assert it before looking inside. Writing is pinned to exact text or
 * fragments, which makes key order and number format part of what is checked. A parameterised
 * table covers which bodies are readable at all.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"
#include "wire/JsonMapper.h"

namespace zaviro::wire {
namespace {

TEST(JsonMapper, WritesKeysInDeclarationOrder) {
  UpdateModuleRequest r{77, 2};
  EXPECT_EQ(toJson(r), R"({"UserLoginInfoId":77,"CatExamModuleId":2})");
  // The ampersand must come out unescaped while the inner quote gains a backslash, since the
  // comparison is on the raw text.
  ChangePasswordRequest c{true, "n&w", "o\"ld", 5};
  EXPECT_EQ(
      toJson(c),
      R"({"CheckOldPassword":true,"NewPassword":"n&w","OldPassword":"o\"ld","UserLoginInfoId":5})");
}

TEST(JsonMapper, WritesNestedOptionalsListsAndDoubles) {
  UnlockLevelResponse u;
  // An engaged but empty list is written as [], while ExamAttempt, left unset, is written as null.
  u.ExamQuestions = std::vector<ExamQuestion>{};
  u.RelationGameLevelandStageData = RelationGameLevelandStage{};
  u.RelationGameLevelandStageData->TotalTime = 30.0;
  u.RelationGameLevelandStageData->TimeforSection = 12.5;
  const std::string json = toJson(u);
  EXPECT_NE(json.find(R"("ExamQuestions":[],"ExamAttempt":null)"), std::string::npos) << json;
  // A whole double loses its fraction in the text: 30.0 is written as 30, 12.5 stays 12.5.
  EXPECT_NE(json.find(R"("TimeforSection":12.5,"TotalTime":30,)"), std::string::npos) << json;
}

// A key added later is left out while empty, so older answers stay byte for
// byte; absent, null or a text read back as such.
TEST(JsonMapper, AnOptionalKeyIsWrittenOnlyWithAValue) {
  ExamAssessmentItemResponse r;
  r.ReplyId = 3;
  const std::string without = toJson(r);
  EXPECT_EQ(without.find("RtfExplanation"), std::string::npos) << without;
  // The last 12 characters are "ReplyId":3} with its quotes and brace, so nothing at all follows
  // ReplyId.
  EXPECT_EQ(without.substr(without.size() - 12), R"("ReplyId":3})");
  r.RtfExplanation = "لأن <b>٢ + ٢ = ٤</b>";
  // Dropping the closing brace from the earlier text and appending the new key proves that the
  // rest of the record is unchanged and that the key comes last.
  EXPECT_EQ(toJson(r),
            without.substr(0, without.size() - 1) + R"(,"RtfExplanation":"لأن <b>٢ + ٢ = ٤</b>"})");
  r.RtfExplanation = std::string();
  EXPECT_NE(toJson(r).find(R"("RtfExplanation":"")"), std::string::npos);  // "" is a value

  auto read = fromJson<ExamAssessmentItemResponse>(R"({"ReplyId":3})");
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->RtfExplanation);
  read = fromJson<ExamAssessmentItemResponse>(R"({"RtfExplanation":null})");
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->RtfExplanation);
  read = fromJson<ExamAssessmentItemResponse>(R"({"RtfExplanation":"شرح"})");
  ASSERT_TRUE(read && read->RtfExplanation);
  EXPECT_EQ(*read->RtfExplanation, "شرح");
  // A value of the wrong type refuses the whole record; it is not treated as absent.
  EXPECT_FALSE(fromJson<ExamAssessmentItemResponse>(R"({"RtfExplanation":7})"));
}

TEST(JsonMapper, RoundTripsArabicText) {
  LocalizationItem item{"title", "مرحباً \"بك\""};
  auto back = fromJson<LocalizationItem>(toJson(item));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, item.value);
}

// What a body must look like to be read, and what it reads as.
struct ReadCase {
  const char* name;
  const char* body;
  bool readable;
};

class JsonMapperReadTest : public ::testing::TestWithParam<ReadCase> {};

// AuthenticationResponse serves as the target because it has an integer, Reason, and a nested
// record, UserLoginInfo, with 64-bit, boolean and string fields.
TEST_P(JsonMapperReadTest, ReadsOrRefuses) {
  const auto& c = GetParam();
  EXPECT_EQ(fromJson<AuthenticationResponse>(c.body).has_value(), c.readable) << c.body;
}

// The range rows sit at the edge: 2147483648 is one past the largest 32-bit value and is refused,
// while 9223372036854775807 is the largest 64-bit value and is read. The keysAreCaseSensitive row
// would be refused if "reason" matched the integer Reason, because its value is a string; it is
// readable since unknown keys are skipped.
INSTANTIATE_TEST_SUITE_P(
    Bodies, JsonMapperReadTest,
    ::testing::Values(
        ReadCase{"empty", "", false}, ReadCase{"spaces", "  \n ", false},
        ReadCase{"html", "<html><body>500</body></html>", false}, ReadCase{"array", "[1,2]", false},
        ReadCase{"number", "17", false}, ReadCase{"string", "\"x\"", false},
        ReadCase{"truncated", "{\"Reason\":", false}, ReadCase{"emptyObject", "{}", true},
        ReadCase{"unknownKeys", R"({"Foo":[1,{"a":2}],"Reason":2})", true},
        ReadCase{"nullRecord", R"({"UserLoginInfo":null,"Reason":2})", true},
        ReadCase{"nullString", R"({"UserLoginInfo":{"Email":null}})", true},
        ReadCase{"stringForInt", R"({"Reason":"2"})", false},
        ReadCase{"fractionForInt", R"({"Reason":2.5})", false},
        ReadCase{"integralDoubleForInt", R"({"Reason":2.0})", true},
        ReadCase{"int32Overflow", R"({"Reason":2147483648})", false},
        ReadCase{"int32Underflow", R"({"Reason":-2147483649})", false},
        ReadCase{"int64Max", R"({"UserLoginInfo":{"Id":9223372036854775807}})", true},
        ReadCase{"int64Overflow", R"({"UserLoginInfo":{"Id":9223372036854775808}})", false},
        ReadCase{"numberForBool", R"({"UserLoginInfo":{"IsVerified":1}})", false},
        ReadCase{"numberForString", R"({"UserLoginInfo":{"Email":5}})", false},
        ReadCase{"arrayForRecord", R"({"UserLoginInfo":[]})", false},
        ReadCase{"keysAreCaseSensitive", R"({"reason":"anything"})", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonMapper, MissingKeysKeepDefaultsAndNullStringsReadEmpty) {
  auto r = fromJson<AuthenticationResponse>(
      R"({"UserLoginInfo":{"Id":12,"Email":null,"IsVerified":true},"Reason":2})");
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->UserLoginInfo);
  EXPECT_EQ(r->UserLoginInfo->Id, 12);
  EXPECT_EQ(r->UserLoginInfo->Email, "");
  EXPECT_TRUE(r->UserLoginInfo->IsVerified);
  // CatExamModuleId is missing from the nested object, so it keeps its default, just as Status
  // does on the outer record.
  EXPECT_EQ(r->UserLoginInfo->CatExamModuleId, 0);
  EXPECT_FALSE(r->UserProfile.has_value());
  EXPECT_EQ(r->Reason, 2);
  EXPECT_EQ(r->Status, 0);
}

TEST(JsonMapper, ListsReadAsPresentEmptyOrAbsent) {
  auto present = fromJson<SyncDataResponse>(R"({"UserAttempts":[{"Id":1,"Score":7}],"Reason":2})");
  // Both the record and its list are optionals, so both must be engaged before the dereferences
  // below.
  ASSERT_TRUE(present && present->UserAttempts);
  ASSERT_EQ(present->UserAttempts->size(), 1u);
  EXPECT_DOUBLE_EQ((*present->UserAttempts)[0].Score, 7.0);
  auto empty = fromJson<SyncDataResponse>(R"({"UserAttempts":[]})");
  ASSERT_TRUE(empty && empty->UserAttempts);
  EXPECT_TRUE(empty->UserAttempts->empty());
  auto absent = fromJson<SyncDataResponse>(R"({"Reason":17})");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->UserAttempts.has_value());
  // One bad element refuses the whole response, not just that element.
  EXPECT_FALSE(fromJson<SyncDataResponse>(R"({"UserAttempts":[{"Id":"x"}]})"));
}

TEST(JsonMapper, NumericStringsOnlyWhenAsked) {
  const char* body = R"({ "ExamAttemptId": "12","CatExamModuleId":"2" })";
  EXPECT_FALSE(fromJson<FinishExamRequest>(body));
  auto r = fromJson<FinishExamRequest>(body, ReadOptions{true});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ExamAttemptId, 12);
  EXPECT_EQ(r->CatExamModuleId, 2);
  // The entire string must be a number: "12x" is refused even in the lenient mode, not cut down to
  // 12.
  EXPECT_FALSE(fromJson<FinishExamRequest>(R"({"ExamAttemptId":"12x"})", ReadOptions{true}));
}

}  // namespace
}  // namespace zaviro::wire
