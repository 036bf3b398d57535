// The wire records against the hand-written fixtures of tests/fixtures/wire/:
// writing a record gives exactly the fixture's keys, in its order, with its
// values, and reading the fixture gives every value back. The fixtures were
// written from the record tables, not from the code, so a key swapped,
// renamed or dropped in the records fails here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "api/Endpoints.h"
#include "support/TempFolder.h"
#include "support/WireFixture.h"
#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"
#include "wire/JsonMapper.h"

namespace zaviro::wire {
namespace {

namespace fixture = testsupport::wirefixture;

// Reads the fixture's text as the record and writes the record again; the
// differences between what was written and the fixture.
using RoundTrip = std::function<std::vector<std::string>(const fixture::Loaded&)>;

// An empty result means the record passed. Failures to read or reparse come back as a single
// message in the same list, so the caller has one thing to check. The caller must have made sure
// that loaded.value is set, as it is dereferenced at the end.
template <typename T>
std::vector<std::string> roundTrip(const fixture::Loaded& loaded) {
  const std::optional<T> record = fromJson<T>(loaded.text);
  if (!record) return {"the fixture cannot be read as the record"};
  const std::string written = toJson(*record);
  // With an error code Boost.JSON reports malformed text through ec instead of throwing, so the
  // message can show what was written.
  boost::json::error_code ec;
  const boost::json::value back = boost::json::parse(written, ec);
  if (ec) return {"the record writes text that is not JSON: " + written};
  // Parsed values are compared, not texts, so the fixture may be laid out with any whitespace.
  return fixture::differences(*loaded.value, back);
}

struct WireCase {
  // Used twice: as the name of the fixture to load and, without its extension, as the test's name.
  const char* file;
  RoundTrip check;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of WireCase. Without it a failure would show the struct as raw bytes.
std::ostream& operator<<(std::ostream& out, const WireCase& c) {
  return out << c.file;
}

// One row per fixture file. A record that travels inside another one has its
// own file too, and is checked again inside its parent.
const WireCase kWireCases[] = {
    // Session state and account records
    {"ServerResponse.json", roundTrip<ServerResponse>},
    {"UserLoginInfo.json", roundTrip<UserLoginInfo>},
    {"UserProfile.json", roundTrip<UserProfile>},
    {"AuthenticationResponse.json", roundTrip<AuthenticationResponse>},
    {"UserPreference.json", roundTrip<UserPreference>},
    {"LocalizationData.json", roundTrip<LocalizationData>},
    {"RegistrationRequest.json", roundTrip<RegistrationRequest>},
    {"RegistrationResponse.json", roundTrip<RegistrationResponse>},
    {"ChangePasswordRequest.json", roundTrip<ChangePasswordRequest>},
    {"ForgotPasswordResponse.json", roundTrip<ForgotPasswordResponse>},
    {"VerificationResponse.json", roundTrip<VerificationResponse>},
    {"UpdateModuleRequest.json", roundTrip<UpdateModuleRequest>},
    {"UpdateModuleResponse.json", roundTrip<UpdateModuleResponse>},
    {"SyncDataResponse.json", roundTrip<SyncDataResponse>},
    {"UserData.json", roundTrip<UserData>},
    {"UserAttempts.json", roundTrip<UserAttempts>},
    {"LocalizationItem.json", roundTrip<LocalizationItem>},
    // Game records
    {"RelationGameLevelandStage.json", roundTrip<RelationGameLevelandStage>},
    {"UnLockLevelRequest.json", roundTrip<UnLockLevelRequest>},
    {"UnlockLevelResponse.json", roundTrip<UnlockLevelResponse>},
    {"ExamQuestion.json", roundTrip<ExamQuestion>},
    {"ExamAttempt.json", roundTrip<ExamAttempt>},
    {"ExamAttemptDetails.json", roundTrip<ExamAttemptDetails>},
    {"CourseExperty.json", roundTrip<CourseExperty>},
    {"ExamAssessmentItemRequest.json", roundTrip<ExamAssessmentItemRequest>},
    {"ExamAssessmentItemResponse.json", roundTrip<ExamAssessmentItemResponse>},
    {"nAssessmentItemStem.json", roundTrip<nAssessmentItemStem>},
    {"nAssessmentItemVigenette.json", roundTrip<nAssessmentItemVigenette>},
    {"nAssessmentQuestion.json", roundTrip<nAssessmentQuestion>},
    {"nAssessmentItemOption.json", roundTrip<nAssessmentItemOption>},
    {"QuestionSummary.json", roundTrip<QuestionSummary>},
    {"ExamAttemptTimeResponse.json", roundTrip<ExamAttemptTimeResponse>},
    {"FinishExamRequest.json", roundTrip<FinishExamRequest>},
    {"ExamResultResponse.json", roundTrip<ExamResultResponse>},
    {"ResultDetails.json", roundTrip<ResultDetails>},
    {"AllExamAttemptsResponse.json", roundTrip<AllExamAttemptsResponse>},
    {"AttemptList.json", roundTrip<AttemptList>},
    {"RecommendationResponse.json", roundTrip<RecommendationResponse>},
    {"Recommendation.json", roundTrip<Recommendation>},
    {"nAssessmentItem.json", roundTrip<nAssessmentItem>},
    {"Content.json", roundTrip<Content>},
    {"QuestionOfTheDayAttemptRequest.json", roundTrip<QuestionOfTheDayAttemptRequest>},
    {"QuestionOfTheDayAttemptResponse.json", roundTrip<QuestionOfTheDayAttemptResponse>},
    {"ItemForQuestionOfTheDayRequest.json", roundTrip<ItemForQuestionOfTheDayRequest>},
    {"ItemForQuestionOfTheDayResponse.json", roundTrip<ItemForQuestionOfTheDayResponse>},
};

class WireFixtureTest : public ::testing::TestWithParam<WireCase> {};

TEST_P(WireFixtureTest, RecordWritesTheFixtureAndReadsItBack) {
  const WireCase& c = GetParam();
  const fixture::Loaded loaded = fixture::load(c.file);
  // Stops the test here when loading failed, because the lines below dereference the value.
  ASSERT_TRUE(loaded.value) << loaded.error;
  // A value equal to the field's default would come back even if it was
  // never read.
  EXPECT_EQ(fixture::defaultValues(*loaded.value), std::vector<std::string>{})
      << c.file << ": every value must differ from its field's default";
  // The default-value check above does not stop the test, so one run reports both kinds of
  // problem.
  const std::vector<std::string> differences = c.check(loaded);
  EXPECT_TRUE(differences.empty()) << c.file << fixture::lines(differences);
}

INSTANTIATE_TEST_SUITE_P(Records, WireFixtureTest, ::testing::ValuesIn(kWireCases),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the dot must go: "UserData.json" becomes "UserData".
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

// Covers the direction the table cannot. A row without a file already fails when its fixture is
// loaded, but a file without a row would simply never be checked.
TEST(WireFixtureFolder, EveryFixtureFileHasItsRow) {
  std::set<std::string> listed;
  for (const auto& c : kWireCases) listed.insert(c.file);
  for (const auto& entry : std::filesystem::directory_iterator(fixture::folder())) {
    if (entry.path().extension() != ".json") continue;
    // A set holds a name at most once, so the count is 1 for a listed file and 0 for a forgotten
    // one.
    EXPECT_EQ(listed.count(entry.path().filename().string()), 1u)
        << entry.path().filename() << " has no row in kWireCases";
  }
}

// The request texts built by hand, against HandBuiltTexts.tsv (the values
// are those its header lists).
struct HandBuiltCase {
  // Must equal the name of a line in the table file, since the expected text is looked up by it.
  const char* name;
  // Deferred in a function so that the text is built inside the running test, not while the static
  // table is being initialised.
  std::function<std::string()> build;
};

// Makes GoogleTest print the case's name for a parameter instead of its bytes.
std::ostream& operator<<(std::ostream& out, const HandBuiltCase& c) {
  return out << c.name;
}

using api::Endpoints;

// The arguments and the expected lines belong together: changing a number here means changing the
// matching line too. StartStageBody and EndStageBody share one builder and differ only in the
// second argument, 1 against 902.
const HandBuiltCase kHandBuiltCases[] = {
    {"SyncQuery", [] { return Endpoints::syncDataJson(4417, "a1b2-c3d4"); }},
    {"SocialQuery", [] { return Endpoints::socialSignInJson("1098765432", 1); }},
    {"StartStageBody", [] { return Endpoints::startEndStageJson(4417, 1, 2); }},
    {"EndStageBody", [] { return Endpoints::startEndStageJson(4417, 902, 2); }},
    {"ResultBody", [] { return Endpoints::examResultJson(5501, 2); }},
    {"SummaryBody", [] { return Endpoints::resultSummaryJson(5501, 2, 66); }},
    {"RecommendationBody", [] { return Endpoints::recommendationJson(5501, 2, 66); }},
    {"QuestionDetailBody", [] { return Endpoints::questionDetailJson(5501, 88012, 2); }},
    {"AttemptsBody", [] { return Endpoints::allAttemptsJson(131, 2, 4417); }},
};

class HandBuiltTextTest : public ::testing::TestWithParam<HandBuiltCase> {};

// Compares plain strings, unlike the record round trip, so a changed space or key order fails even
// if the JSON means the same.
TEST_P(HandBuiltTextTest, IsTheFixturesTextCharacterForCharacter) {
  const fixture::TextTable table = fixture::loadTextTable("HandBuiltTexts.tsv");
  // A table that did not load properly is reported by its own errors first, rather than as a
  // missing line below.
  ASSERT_EQ(table.errors, std::vector<std::string>{});
  const std::string* expected = table.find(GetParam().name);
  ASSERT_NE(expected, nullptr) << GetParam().name << " has no line in HandBuiltTexts.tsv";
  EXPECT_EQ(GetParam().build(), *expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, HandBuiltTextTest, ::testing::ValuesIn(kHandBuiltCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the lookup by name: a line that no case builds would otherwise go unnoticed.
TEST(HandBuiltTextTable, EveryLineHasItsRow) {
  const fixture::TextTable table = fixture::loadTextTable("HandBuiltTexts.tsv");
  // With no rows the loop below would run zero times and the test would pass without checking
  // anything.
  ASSERT_FALSE(table.rows.empty());
  for (const auto& [name, text] : table.rows) {
    bool listed = false;
    for (const auto& c : kHandBuiltCases) listed = listed || name == c.name;
    EXPECT_TRUE(listed) << name << " has no row in kHandBuiltCases";
  }
}

// A broken fixture is a failing test that names the file, not a crash.
struct BadFixtureCase {
  const char* name;
  std::string text;
  // Only a fragment of the message; the path in front of it is checked separately.
  std::string expectedError;
};

class BadFixtureTest : public ::testing::TestWithParam<BadFixtureCase> {};

// Each case writes its text to a real file in its own temporary folder and loads it by path, so
// file handling is exercised along with parsing.
TEST_P(BadFixtureTest, IsAnErrorNamingTheFile) {
  testsupport::TempFolder folder;
  const std::filesystem::path path = folder / "Broken.json";
  {
    // The stream lives in its own block so that it is flushed and closed before the file is
    // loaded. Binary mode keeps the bytes exactly as given on platforms that translate line ends.
    std::ofstream out(path, std::ios::binary);
    out << GetParam().text;
  }
  const fixture::Loaded loaded = fixture::loadFile(path);
  EXPECT_FALSE(loaded.value);
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // error begins with the path, a colon and a space.
  EXPECT_EQ(loaded.error.rfind(path.string() + ": ", 0), 0u) << loaded.error;
  EXPECT_NE(loaded.error.find(GetParam().expectedError), std::string::npos) << loaded.error;
}

// The repeated-key rows need a check beyond parsing, since Boost.JSON accepts such an object and
// keeps the last value. They place the repeat at the top level, in a nested record and in a list
// element. In the nested row the outer "Id" is no repeat, as it belongs to a different object; the
// two inside UserLoginInfo are.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadFixtureTest,
    ::testing::Values(
        BadFixtureCase{"CutOff", R"({"Status": 1, "Rea)", "not valid JSON"},
        BadFixtureCase{"TrailingComma", R"({"Status": 1,})", "not valid JSON"},
        BadFixtureCase{"TwoDocuments", R"({"Status": 1} {"Reason": 2})", "not valid JSON"},
        BadFixtureCase{"Empty", "", "not valid JSON"},
        BadFixtureCase{"KeyTwice", R"({"Status": 1, "Reason": 2, "Status": 0})",
                       "\"Status\" is listed twice"},
        BadFixtureCase{"KeyTwiceInANestedRecord",
                       R"({"UserLoginInfo": {"Id": 1, "Email": "a@b.sa", "Id": 2}, "Id": 3})",
                       "\"Id\" is listed twice"},
        BadFixtureCase{"KeyTwiceInAListElement",
                       R"({"AttemptList": [{"AttemptNumber": 1}, {"TitleSLang": "a", )"
                       R"("TitleSLang": "b"}]})",
                       "\"TitleSLang\" is listed twice"},
        BadFixtureCase{"NotAnObject", R"([{"Status": 1}])", "not a JSON object"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BadFixture, MissingFileIsAnErrorNamingIt) {
  // Takes a bare file name, whereas loadFile above is given a full path.
  const fixture::Loaded loaded = fixture::load("NoSuchRecord.json");
  EXPECT_FALSE(loaded.value);
  EXPECT_NE(loaded.error.find("NoSuchRecord.json: cannot be opened"), std::string::npos)
      << loaded.error;
}

// The comparison itself: what it reports for the faults it guards.
TEST(FixtureComparison, ReportsSwappedRenamedAndChangedKeys) {
  // Holds an integer, a string and a fraction, so the cases below can vary order, name, value and
  // type one at a time.
  const auto fixtureValue = boost::json::parse(R"({"Id": 3, "Email": "a@b.sa", "N": 1.5})");
  EXPECT_TRUE(fixture::differences(fixtureValue, boost::json::parse(R"({"Id":3,"Email":"a@b.sa",)"
                                                                    R"("N":1.5})"))
                  .empty());
  // The values all match here, so the one difference reported is the order, and its message lists
  // both key sequences.
  const auto swapped = fixture::differences(
      fixtureValue, boost::json::parse(R"({"Email":"a@b.sa","Id":3,"N":1.5})"));
  ASSERT_EQ(swapped.size(), 1u);
  EXPECT_NE(swapped[0].find("keys [Email, Id, N], expected [Id, Email, N]"), std::string::npos)
      << swapped[0];
  // "EMail" for "Email" counts as one difference, not as one missing key plus one unexpected key.
  EXPECT_EQ(
      fixture::differences(fixtureValue, boost::json::parse(R"({"Id":3,"EMail":"a@b.sa","N":1.5})"))
          .size(),
      1u);
  // A changed value is reported with its key, what was found and what was expected.
  EXPECT_EQ(fixture::differences(fixtureValue,
                                 boost::json::parse(R"({"Id":4,"Email":"a@b.sa","N":1.5})")),
            std::vector<std::string>{"Id: 4, expected 3"});
  // A number and a string with the same digits are not equal. Boost.JSON prints the double 1.5 as
  // 1.5E0, which is why the message has that form.
  EXPECT_EQ(fixture::differences(fixtureValue,
                                 boost::json::parse(R"({"Id":3,"Email":"a@b.sa","N":"1.5"})")),
            std::vector<std::string>{"N: expected number 1.5E0, got \"1.5\""});
}

}  // namespace
}  // namespace zaviro::wire
