/*
 * Checks how DatabaseManager reads and writes levels, per-user attempt rows and stored exam
 * questions. A test arranges rows with SQL or builds a wire response, calls the operation on dm,
 * then reads the outcome back through dm's getters or with SQL on the working copy. Some
 * operations take their input from the session in global: the level list uses the signed-in user,
 * and the exam dumps store nothing until UnlockLevelResponse is set, so tests fill these in before
 * the call. Expected level values that no test writes, such as those of level 1001, come from the
 * packaged database file.
 */
#include "DatabaseTestFixture.h"

#include <limits>

namespace zaviro::db::testing {
namespace {

namespace LevelStatus = wire::Enumerations::LevelStatus;

// Builders for the two kinds of input used below, attempt rows and exams, plus a short way to read
// back which items are stored. Fixture state is new for each test, so row ids and counts can be
// checked as absolute numbers.
class LevelsAndAttemptsTest : public DatabaseTest {
 protected:
  // `rest` is pasted into the statement as SQL text and must supply six values in column order:
  // ExamAttemptId, ExamScopeMainId, MyScore, minutes, seconds, AttemptedSection. The default
  // leaves all six NULL, which is how the tests tell an untouched column from one that was written
  // as 0.
  void attemptRow(std::int64_t profile, std::int64_t level, int status,
                  const std::string& rest = "NULL, NULL, NULL, NULL, NULL, NULL") {
    exec(
        "INSERT INTO UserAttempts (UserProfileId, RelationGameLevelandStageId, LevelStatus, "
        "ExamAttemptId, ExamScopeMainId, MyScore, ConsumedTimeMinutePart, "
        "ConsumedTimeSecondPart, AttemptedSection) VALUES (" +
        std::to_string(profile) + ", " + std::to_string(level) + ", " + std::to_string(status) +
        ", " + rest + ")");
  }

  // Derives the question fields from the item id and its position, so a reader of the stored rows
  // can recompute them. Items {10, 11} give 10 order 1, paired, vignette 7, and 11 order 2,
  // unpaired, vignette 0.
  static wire::UnlockLevelResponse exam(std::int64_t profile, std::int64_t level,
                                        std::int64_t scope, std::vector<std::int64_t> items) {
    wire::UnlockLevelResponse response;
    response.UserProfileId = profile;
    response.RelationGameLevelandStageId = level;
    response.ExamScopeMainId = scope;
    // The list is present even when `items` is empty, which differs from a response that has no
    // list at all.
    response.ExamQuestions.emplace();
    int order = 0;
    for (std::int64_t item : items) {
      wire::ExamQuestion& q = response.ExamQuestions->emplace_back();
      q.nAssessmentItemId = item;
      q.ItemOrder = ++order;
      // Serials start at 101 here, so a read that returned them would differ from one that numbers
      // the rows from 1.
      q.SrNo = 100 + order;  // deliberately not 1, 2, 3
      q.nAssessmentItemVignetteId = item % 2 == 0 ? 7 : 0;
      q.IsPairedItem = item % 2 == 0;
      q.CourseExpertyId = 60 + order;
    }
    return response;
  }

  // Goes through the manager's own read, so the items come in the order it returns them. An absent
  // question list gives an empty vector.
  std::vector<std::int64_t> storedItems(std::int64_t level, std::int64_t profile) {
    std::vector<std::int64_t> items;
    auto stored = dm.GetExamQueastionsByRelationGameLevelandStageId(level, profile);
    if (stored.ExamQuestions) {
      for (const auto& q : *stored.ExamQuestions) items.push_back(q.nAssessmentItemId);
    }
    return items;
  }
};

// Profile 5 has no UserAttempts row here, so the status, score and scorer checked below are what
// the read supplies for a level nobody has played.
TEST_F(LevelsAndAttemptsTest, ALevelWithoutAnAttemptRowIsLockedWithScoreZero) {
  auto level = dm.GetRelationGameLevelandStageById(1001, 5);
  EXPECT_EQ(level.Id, 1001);
  EXPECT_EQ(level.CatGameStageId, 6);
  EXPECT_EQ(level.CatGameLevelId, 1);
  EXPECT_EQ(level.TotalNoofQuestion, 10);
  EXPECT_DOUBLE_EQ(level.TotalTime, 12.0);
  EXPECT_EQ(level.RelationCourseandsemesterId, 67);
  EXPECT_EQ(level.LevelStatus, LevelStatus::LOCKED);
  EXPECT_EQ(level.MyScore, 0);
  EXPECT_EQ(level.HighestScorer, "N/A");
  EXPECT_EQ(level.HighestScore, 0);
}

// An unknown id is recognisable by Id 0 and an empty scorer. An existing level without a scorer
// reads "N/A" instead, as in the test above.
TEST_F(LevelsAndAttemptsTest, AMissingLevelReadsAsAllDefaults) {
  auto level = dm.GetRelationGameLevelandStageById(4242, 5);
  EXPECT_EQ(level.Id, 0);
  EXPECT_EQ(level.LevelStatus, 0);
  EXPECT_EQ(level.HighestScorer, "");
}

TEST_F(LevelsAndAttemptsTest, TheUsersAttemptRowFillsTheLevelNullsAsZero) {
  attemptRow(5, 1002, 3, "12, 34, 55.5, NULL, 40, 2");
  attemptRow(6, 1002, 4, "1, 1, 99, 1, 1, 1");  // another user's row
  // With the flag false the call changes the level's highest score and scorer but leaves the
  // user's MyScore at 55.5. The value 88.25 has an exact float form, so it can be compared without
  // rounding.
  dm.UpdateHighestScoreAndMyScoreDetail(1002, 321, 88.25f, 0, false, 5);
  auto level = dm.GetRelationGameLevelandStageById(1002, 5);
  EXPECT_EQ(level.LevelStatus, LevelStatus::INPROGRESS);
  EXPECT_EQ(level.ExamAttemptId, 12);
  EXPECT_EQ(level.ExamScopeMainId, 34);
  EXPECT_DOUBLE_EQ(level.MyScore, 55.5);
  EXPECT_EQ(level.ConsumedTimeMinutePart, 0);
  EXPECT_EQ(level.ConsumedTimeSecondPart, 40);
  EXPECT_EQ(level.AttemptedSection, 2);
  EXPECT_EQ(level.HighestScorer, "321");
  EXPECT_DOUBLE_EQ(level.HighestScore, 88.25);
}

TEST_F(LevelsAndAttemptsTest, AStorageClassMismatchEndsTheReadWithTheFieldsBeforeIt) {
  // SQLite keeps text that is not a number as TEXT even in a numeric column, so this puts a value
  // of the wrong storage class in the middle of the columns being read.
  exec("UPDATE RelationGameLevelandStage SET TotalTime = 'long' WHERE Id = 1003");
  auto level = dm.GetRelationGameLevelandStageById(1003, 5);
  EXPECT_EQ(level.Id, 1003);
  EXPECT_EQ(level.TotalNoofQuestion, 10);
  EXPECT_EQ(level.TotalTime, 0.0);
  EXPECT_EQ(level.RelationCourseandsemesterId, 0);  // after the failing column
  EXPECT_EQ(level.LevelStatus, 0);                  // never reached
  EXPECT_TRUE(logContains("GetRelationGameLevelandStageById: column TotalTime holds TEXT"))
      << logText();
}

TEST_F(LevelsAndAttemptsTest, TheLevelListIsInLevelOrderWithTheSignedInUsersStates) {
  // Reverses the level numbers of stage 7: 1 becomes 30 and 30 becomes 1. Id order and level order
  // are now opposite, so a list sorted by id would fail the checks on its first and last entries.
  exec(
      "UPDATE RelationGameLevelandStage SET CatGameLevelId = 31 - CatGameLevelId "
      "WHERE CatGameStageId = 7");
  attemptRow(5, 1031, 4, "NULL, NULL, 70, NULL, NULL, NULL");  // stage 7 level 1 -> now 30
  attemptRow(6, 1060, 2);                                      // another user's
  signIn(1, 5);
  auto levels = dm.GetLevelsStatuByGameStageId(7);
  ASSERT_EQ(levels.size(), 30u);
  EXPECT_EQ(levels.front().Id, 1060);
  EXPECT_EQ(levels.front().CatGameLevelId, 1);
  EXPECT_EQ(levels.front().LevelStatus, LevelStatus::LOCKED);
  EXPECT_EQ(levels.back().Id, 1031);
  EXPECT_EQ(levels.back().LevelStatus, LevelStatus::COMPLETED);
  EXPECT_DOUBLE_EQ(levels.back().MyScore, 70);

  // Without a signed-in user even level 1031 reads as locked, although profile 5's completed row
  // is still in the table.
  global.LoggedInUserDetail.reset();
  for (const auto& level : dm.GetLevelsStatuByGameStageId(7)) {
    EXPECT_EQ(level.LevelStatus, LevelStatus::LOCKED) << level.Id;
  }
  EXPECT_TRUE(dm.GetLevelsStatuByGameStageId(99).empty());
}

TEST_F(LevelsAndAttemptsTest, CompletedCountsAreThatUsersLevelsOfThatStageOnly) {
  attemptRow(5, 1001, 4);
  attemptRow(5, 1002, 4);
  attemptRow(5, 1003, 3);
  attemptRow(5, 1031, 4);  // stage 7
  attemptRow(6, 1004, 4);  // another user
  struct Case {
    std::int64_t stage;
    int status;
    std::int64_t user;
    int expected;
  };
  // Stage 6 has two completed rows for user 5 (1001 and 1002) and one in progress (1003). Row 1031
  // counts for stage 7 and row 1004 for user 6. The last two cases, a user without rows and a
  // stage without attempts, must give 0.
  for (const Case& c : {Case{6, 4, 5, 2}, Case{6, 3, 5, 1}, Case{7, 4, 5, 1}, Case{6, 4, 6, 1},
                        Case{6, 4, 7, 0}, Case{8, 4, 5, 0}}) {
    auto counts = dm.GetCompleatedLevelsStatuByGameStageIdForCounts(c.stage, c.status, c.user);
    EXPECT_EQ(counts.CompleatedLevels, c.expected)
        << "stage " << c.stage << " status " << c.status << " user " << c.user;
    EXPECT_EQ(counts.Id, 0);
  }
}

// The second row shares the level and the third shares the user, so an update that filtered on
// just one of the two would change a row that must stay NULL.
TEST_F(LevelsAndAttemptsTest, AttemptRowUpdatesTouchOnlyThatUsersRowOfThatLevel) {
  attemptRow(5, 1001, 2);
  attemptRow(6, 1001, 2);
  attemptRow(5, 1002, 2);
  dm.UpdateLevelStatusById(1001, 3, 5);
  dm.UpdateExamAttemptAndScopeDetailsById(1001, 11, 22, 5);
  dm.UpdateMinSecpart(1001, 4, 59, 5);
  dm.UpdateAttemptedSection(1001, 5, 2);
  dm.UpdateHighestScoreAndMyScoreDetail(1001, 9, 90, 45.5f, true, 5);
  EXPECT_EQ(query("SELECT UserProfileId, RelationGameLevelandStageId, LevelStatus, "
                  "ExamAttemptId, ExamScopeMainId, ConsumedTimeMinutePart, "
                  "ConsumedTimeSecondPart, AttemptedSection, MyScore FROM UserAttempts "
                  "ORDER BY Id"),
            (Rows{{"5", "1001", "3", "11", "22", "4", "59", "2", "45.5"},
                  {"6", "1001", "2", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"},
                  {"5", "1002", "2", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}}));
  // The argument order is the reverse of UpdateExamAttemptAndScopeDetailsById: here the scope id
  // (33) comes before the attempt id (44), while that call takes 11 as the attempt and 22 as the
  // scope.
  dm.UpdateRelationGameLevelStageForExamScopeMainIdExamAttemptId(1001, 33, 44, 5);
  EXPECT_EQ(scalar("SELECT ExamScopeMainId || '/' || ExamAttemptId FROM UserAttempts WHERE Id = 1"),
            "33/44");
  // The flag decides whether MyScore is written. With false the 10 is ignored and the 45.5 stored
  // earlier with true remains.
  dm.UpdateHighestScoreAndMyScoreDetail(1001, 9, 90, 10, false, 5);
  EXPECT_EQ(scalar("SELECT MyScore FROM UserAttempts WHERE Id = 1"), "45.5");
}

// The scorer is a user id and is stored exactly (a float would round ids
// above 2^24); one beyond the 32-bit ids of the file is unknown. Either way
// the scores pass through single precision and stay reals.
TEST_F(LevelsAndAttemptsTest, TheScorerIsStoredExactlyAndTheScoresPassThroughSinglePrecision) {
  constexpr auto int32Max = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int64_t scorer;
    const char* storedAs;  // typeof and value
    const char* read;
  } cases[] = {
      {16777217, "integer 16777217", "16777217"},
      {123456789, "integer 123456789", "123456789"},
      {int32Max, "integer 2147483647", "2147483647"},
      {0, "integer 0", "0"},
      {2147483648, "null ", "N/A"},
      {std::numeric_limits<std::int64_t>::max(), "null ", "N/A"},
  };
  // 16777217 is 2^24 + 1, which a float would turn into 16777216. 2147483648 is one more than the
  // largest 32-bit value, so it is stored as NULL; ifnull makes that an empty text, which leaves
  // "null " before the slash, and the level then reads "N/A".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scorer);
    attemptRow(5, 1001, 4);
    dm.UpdateHighestScoreAndMyScoreDetail(1001, c.scorer, 0.1f, 66.6f, true, 5);
    EXPECT_EQ(scalar("SELECT typeof(HighestScorer) || ' ' || ifnull(HighestScorer, '') || '/' || "
                     "typeof(HighestScore) FROM RelationGameLevelandStage WHERE Id = 1001"),
              std::string(c.storedAs) + "/real");
    auto level = dm.GetRelationGameLevelandStageById(1001, 5);
    EXPECT_EQ(level.HighestScorer, c.read);
    // 0.1f widened to double is not equal to 0.1, so the expected value has to take the same path
    // through float.
    EXPECT_EQ(level.HighestScore, static_cast<double>(0.1f));
    EXPECT_EQ(level.MyScore, static_cast<double>(66.6f));
    EXPECT_EQ(level.LevelStatus, LevelStatus::COMPLETED);  // the read went past the scorer
    // Clears the attempt row so that the next pass inserts the single row for this user and level.
    exec("DELETE FROM UserAttempts");
  }

  // The same for the scorer of an unlocked level, which comes as text.
  signIn(1, 5);
  // Here the scorer travels through the session's unlock response as a string, yet the same limits
  // apply: "2147483648" must read back as "N/A".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scorer);
    wire::UnlockLevelResponse unlocked;
    auto& L = unlocked.RelationGameLevelandStageData.emplace();
    L.Id = 1001;
    L.TotalNoofQuestion = 10;
    L.TotalTime = 12;
    L.HighestScore = 91;
    L.HighestScorer = std::to_string(c.scorer);
    L.LevelStatus = LevelStatus::AVAILABLE;
    global.UnlockLevelResponse = unlocked;
    dm.UpdateRelationGameLevelandStageAttributes();
    const auto level = dm.GetRelationGameLevelandStageById(1001, 5);
    EXPECT_EQ(level.HighestScorer, c.read);
    EXPECT_EQ(level.LevelStatus, LevelStatus::AVAILABLE);
  }
}

// One call writes both places: the level's own attributes and the signed-in user's attempt row,
// which does not exist yet and has to be created. The getter then joins the two into one result.
TEST_F(LevelsAndAttemptsTest, TheUnlockedLevelsAttributesAndAttemptRowAreStored) {
  signIn(1, 5);
  wire::UnlockLevelResponse unlocked;
  auto& L = unlocked.RelationGameLevelandStageData.emplace();
  L.Id = 1005;
  L.TotalNoofQuestion = 12;
  L.NoofSection = 2;
  L.TimeforSection = 7.5;
  L.TotalTime = 15;
  L.IsCustomize = true;
  L.HighestScore = 91;
  L.HighestScorer = "";
  L.MyScore = 0;
  L.LevelStatus = LevelStatus::AVAILABLE;
  L.ExamAttemptId = 0;
  L.ExamScopeMainId = 555;
  global.UnlockLevelResponse = unlocked;
  dm.UpdateRelationGameLevelandStageAttributes();
  auto level = dm.GetRelationGameLevelandStageById(1005, 5);
  EXPECT_EQ(level.TotalNoofQuestion, 12);
  EXPECT_EQ(level.NoofSection, 2);
  EXPECT_DOUBLE_EQ(level.TimeforSection, 7.5);
  EXPECT_DOUBLE_EQ(level.TotalTime, 15);
  EXPECT_TRUE(level.IsCustomize);
  EXPECT_EQ(level.HighestScorer, "0");
  EXPECT_EQ(level.LevelStatus, LevelStatus::AVAILABLE);
  EXPECT_EQ(level.ExamScopeMainId, 555);

  // Again with progress: the same row is updated, not a second one added.
  exec("UPDATE UserAttempts SET ConsumedTimeMinutePart = 3");
  global.UnlockLevelResponse->RelationGameLevelandStageData->LevelStatus = LevelStatus::INPROGRESS;
  global.UnlockLevelResponse->RelationGameLevelandStageData->HighestScorer = "N/A";
  dm.UpdateRelationGameLevelandStageAttributes();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM UserAttempts"), "1");
  level = dm.GetRelationGameLevelandStageById(1005, 5);
  EXPECT_EQ(level.LevelStatus, LevelStatus::INPROGRESS);
  // The 3 minutes set by SQL are gone, so the update also overwrites the consumed time of an
  // existing row.
  EXPECT_EQ(level.ConsumedTimeMinutePart, 0);
  EXPECT_EQ(level.HighestScorer, "N/A");

  global.UnlockLevelResponse.reset();
  dm.UpdateRelationGameLevelandStageAttributes();  // nothing to do
  EXPECT_EQ(dm.GetRelationGameLevelandStageById(1005, 5).LevelStatus, LevelStatus::INPROGRESS);
}

TEST_F(LevelsAndAttemptsTest, StoringAnExamTwiceUnderOneScopeKeepsOnlyTheSecond) {
  auto first = exam(5, 1001, 900, {1, 2, 3});
  global.UnlockLevelResponse = first;
  // The session response has to be set for anything to be stored, but the rows come from the
  // argument: the next two calls store their own exams while the session still holds the first
  // one.
  dm.DumpExamAttemptData(first);
  dm.DumpExamAttemptData(exam(5, 1001, 900, {7, 8}));
  dm.DumpExamAttemptData(exam(5, 1002, 901, {4}));
  EXPECT_EQ(storedItems(1001, 5), (std::vector<std::int64_t>{7, 8}));
  EXPECT_EQ(storedItems(1002, 5), (std::vector<std::int64_t>{4}));
  // Three rows are the 2 of the second exam plus the 1 under scope 901, so the first exam's rows
  // are really deleted and not just hidden from the read. A question stored by this call has a
  // NULL reply.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExamAttempt WHERE ReplyOptionId IS NULL"), "3");
}

// The same exam is refused by both ways of storing it because the session has no
// UnlockLevelResponse. The variant with answers reports this by returning an empty list.
TEST_F(LevelsAndAttemptsTest, NothingIsStoredWithoutTheSessionsGeneratedExam) {
  dm.DumpExamAttemptData(exam(5, 1001, 900, {1, 2}));
  EXPECT_TRUE(dm.DumpExamAttemptDataWithAnswers(exam(5, 1001, 900, {1, 2})).empty());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ExamAttempt"), "0");
}

TEST_F(LevelsAndAttemptsTest, StoredQuestionsReadBackInOrderWithSerialsFromOne) {
  auto stored = exam(5, 1001, 900, {10, 11, 12, 13});
  global.UnlockLevelResponse = stored;
  dm.DumpExamAttemptData(stored);
  // The arguments are level, scope, item, chosen option and profile. Item 12 is the third
  // question, so option 3 is expected at index 2 and 0 for the others, whose stored reply is NULL.
  dm.UpdateExamAttemptForReplyOptionId(1001, 900, 12, 3, 5);
  auto read = dm.GetExamQueastionsByRelationGameLevelandStageId(1001, 5);
  ASSERT_TRUE(read.ExamQuestions.has_value());
  ASSERT_EQ(read.ExamQuestions->size(), 4u);
  EXPECT_EQ(read.ExamScopeMainId, 900);
  EXPECT_EQ(read.ExamAttemptId, 0);
  EXPECT_EQ(read.RelationGameLevelandStageId, 1001);
  for (int i = 0; i < 4; ++i) {
    const auto& q = (*read.ExamQuestions)[i];
    EXPECT_EQ(q.SrNo, i + 1);
    EXPECT_EQ(q.nAssessmentItemId, 10 + i);
    EXPECT_EQ(q.ItemOrder, i + 1);
    EXPECT_EQ(q.IsPairedItem, (10 + i) % 2 == 0);
    EXPECT_EQ(q.nAssessmentItemVignetteId, (10 + i) % 2 == 0 ? 7 : 0);
    EXPECT_EQ(q.CourseExpertyId, 61 + i);
    EXPECT_EQ(q.ReplyOptionId, i == 2 ? 3 : 0);
  }
  EXPECT_FALSE(dm.GetExamQueastionsByRelationGameLevelandStageId(1001, 6).ExamQuestions);
}

// With no ExamAttempt rows the ids fall back to the user's UserAttempts row and the question list
// stays absent. Level 1002 has neither, so even its level id reads 0; callers can tell the cases
// apart by that.
TEST_F(LevelsAndAttemptsTest, WithoutStoredQuestionsTheAttemptRowGivesTheIds) {
  attemptRow(5, 1001, 3, "77, 88, NULL, NULL, NULL, NULL");
  auto read = dm.GetExamQueastionsByRelationGameLevelandStageId(1001, 5);
  EXPECT_FALSE(read.ExamQuestions.has_value());
  EXPECT_EQ(read.ExamAttemptId, 77);
  EXPECT_EQ(read.ExamScopeMainId, 88);
  EXPECT_EQ(read.RelationGameLevelandStageId, 1001);
  auto none = dm.GetExamQueastionsByRelationGameLevelandStageId(1002, 5);
  EXPECT_EQ(none.RelationGameLevelandStageId, 0);
}

// Item 11 is answered twice, with option 2 and then 3, and the earlier entry wins. The answer for
// item 99 matches no question and adds no row.
TEST_F(LevelsAndAttemptsTest, QuestionsWithAnswersTakeTheFirstAnswerGivenForEach) {
  auto started = exam(5, 1001, 900, {10, 11, 12});
  started.ExamAttemptId = 4040;
  started.ExamAttemptDetails.emplace();
  started.ExamAttemptDetails->push_back({11, true, 2});
  started.ExamAttemptDetails->push_back({11, false, 3});
  started.ExamAttemptDetails->push_back({99, false, 1});
  global.UnlockLevelResponse = started;
  auto questions = dm.DumpExamAttemptDataWithAnswers(started);
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_EQ(questions[0].ReplyOptionId, 0);
  EXPECT_EQ(questions[1].ReplyOptionId, 2);
  EXPECT_EQ(questions[2].ReplyOptionId, 0);
  EXPECT_EQ(questions[1].CourseExpertyId, 62);
  // Questions returned by this call carry no serial number, unlike those from
  // GetExamQueastionsByRelationGameLevelandStageId, which are numbered from 1.
  EXPECT_EQ(questions[1].SrNo, 0);
  // An unanswered question is stored here with reply 0, whereas DumpExamAttemptData leaves it
  // NULL. SQL that looks for unanswered questions has to allow for both.
  EXPECT_EQ(query("SELECT AssessmentItemId, ExamAttemptId, ReplyOptionId FROM ExamAttempt "
                  "ORDER BY Id"),
            (Rows{{"10", "4040", "0"}, {"11", "4040", "2"}, {"12", "4040", "0"}}));
}

TEST_F(LevelsAndAttemptsTest, AnExamThatFailsHalfWayLeavesThePreviousOneStored) {
  auto first = exam(5, 1001, 900, {1, 2, 3});
  global.UnlockLevelResponse = first;
  dm.DumpExamAttemptData(first);
  // Item 22 is the second of three, so the failure comes after 21 has been inserted. RAISE(ABORT)
  // undoes just the failing statement; getting back to items 1, 2, 3 needs the whole replacement
  // to run in one transaction that is rolled back.
  exec(
      "CREATE TRIGGER RefuseItem BEFORE INSERT ON ExamAttempt WHEN NEW.AssessmentItemId = 22 "
      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  dm.DumpExamAttemptData(exam(5, 1001, 900, {21, 22, 23}));
  EXPECT_EQ(storedItems(1001, 5), (std::vector<std::int64_t>{1, 2, 3}));
  auto withAnswers = exam(5, 1001, 900, {21, 22, 23});
  EXPECT_TRUE(dm.DumpExamAttemptDataWithAnswers(withAnswers).empty());
  EXPECT_EQ(storedItems(1001, 5), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_TRUE(logContains("DumpExamAttemptData: refused by the test")) << logText();
}

// The call takes no profile and relies on the signed-in user. Item 3 has the same level but
// another profile, and item 4 the same profile but another level; both must keep attempt id 0.
TEST_F(LevelsAndAttemptsTest, AttemptIdIsSetOnTheSignedInUsersQuestionsOfTheLevel) {
  auto mine = exam(5, 1001, 900, {1, 2});
  global.UnlockLevelResponse = mine;
  dm.DumpExamAttemptData(mine);
  dm.DumpExamAttemptData(exam(6, 1001, 901, {3}));
  dm.DumpExamAttemptData(exam(5, 1002, 902, {4}));
  dm.UpdateExamAttemptToExamAttemptId(1001, 70);  // nobody signed in: nothing
  signIn(1, 5);
  dm.UpdateExamAttemptToExamAttemptId(1001, 71);
  EXPECT_EQ(query("SELECT AssessmentItemId, ExamAttemptId FROM ExamAttempt ORDER BY Id"),
            (Rows{{"1", "71"}, {"2", "71"}, {"3", "0"}, {"4", "0"}}));
  // The 71 passed here is the attempt id set just before. The two rows of that level, scope,
  // attempt and user go, and the neighbouring rows stay.
  dm.DeleteExamAttempt(1001, 900, 71, 5);
  EXPECT_EQ(query("SELECT AssessmentItemId FROM ExamAttempt ORDER BY Id"), (Rows{{"3"}, {"4"}}));
}

}  // namespace
}  // namespace zaviro::db::testing
