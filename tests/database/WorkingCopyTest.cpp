/*
 * Follows the database file the app works on through its life: copied from the packaged file on
 * first use, replaced when a newer package arrives, set aside when it cannot be used, and rebuilt
 * when `verifyWorkingCopy` finds damage. A typical test fills the copy through `dm`, changes dates
 * or bytes on disk and then opens a `freshManager`, which has to notice. What matters is what
 * survives: the user's rows, the installation id, and a backup of a file that was given up.
 */
#include <fstream>

#include "DatabaseTestFixture.h"
#include "database/WorkingCopy.h"

namespace zaviro::db::testing {
namespace {

using namespace std::chrono_literals;

std::string readBytes(const fs::path& file) {
  // Binary mode, so that backups can be compared byte for byte. A file that cannot be opened gives
  // an empty string.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Matches by name alone and does not look into subfolders, so a folder that was moved aside counts
// as one backup too.
std::vector<fs::path> backupsIn(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".backup-") != std::string::npos) {
      found.push_back(entry.path());
    }
  }
  return found;
}

class WorkingCopyTest : public DatabaseTest {
 protected:
  // The user's own rows in every table that holds some.
  void storeUserRows() {
    dm.insertUserLoginInfo(login(11, 501, "amal@example.org", "s3cret"));
    wire::UserProfile profile;
    profile.Id = 501;
    profile.FullName = "أمل";
    dm.insertUserProfile(profile);
    dm.UpdateRememberMe(true);
    dm.UpdateUserPreferredModule(2, 501);
    signIn(11, 501);
    wire::SyncDataResponse sync;
    sync.UserData.emplace();
    sync.UserData->UserProfileId = 501;
    // Same type as `login` sets. A different one would count as a changed account and drop the
    // password and the remembered preference that later tests check.
    sync.UserData->AuthenticationType = 1;
    wire::UserAttempts attempt;
    attempt.RelationGamelevelStageId = 1003;
    attempt.Status = 2;
    attempt.Score = 80;
    sync.UserAttempts.emplace({attempt});
    dm.SyncUserExamInformation(sync);
    // Writes the highest scorer and score into the catalogue table RelationGameLevelandStage, so
    // user data also sits in a table the package replaces.
    dm.UpdateHighestScoreAndMyScoreDetail(1003, 2147483647, 95.5f, 80, false, 501);
    wire::UnlockLevelResponse exam;
    exam.UserProfileId = 501;
    exam.RelationGameLevelandStageId = 1004;
    exam.ExamScopeMainId = 900;
    exam.ExamQuestions.emplace(2);
    (*exam.ExamQuestions)[0].nAssessmentItemId = 1;
    (*exam.ExamQuestions)[1].nAssessmentItemId = 2;
    global.UnlockLevelResponse = exam;
    dm.DumpExamAttemptData(exam);
    wire::QuestionOfTheDayAttemptRequest answer;
    answer.UserProfileId = 501;
    answer.QuestionOfTheDayId = 3;
    answer.ReplyOptionId = 4;
    answer.ReplyDate = "2026-01-02";
    dm.insertQuestionOfTheDayAttempt(answer);
    wire::ItemForQuestionOfTheDayRequest item;
    item.Question = "ما ناتج ٢ + ٢؟";
    dm.insertItemForQuestionOfTheDay(item);
  }

  // Makes the packaged file newer than the working copy, with one catalogue
  // change the working copy does not have.
  void shipNewerPackage(const std::string& extraSql = "") {
    rawQuery(
        packagedFile(),
        "UPDATE RelationGameLevelandStage SET TotalNoofQuestion = 99 WHERE Id = 1001;" + extraSql);
    auto copyTime = fs::last_write_time(workingCopy());
    // Set after the SQL, which itself touches the file's date. The hour makes the order certain
    // however coarse the file times are. The working copy has to exist already, or
    // `last_write_time` throws.
    fs::last_write_time(packagedFile(), copyTime + 1h);
  }

  // Stands for the next start of the app: `dm` has already prepared its copy, while a new manager
  // looks at the files again.
  DatabaseManager freshManager() { return DatabaseManager(tp.platform, global); }
};

TEST_F(WorkingCopyTest, FirstUseCopiesThePackagedFile) {
  // `dm` exists by now, so building a manager creates no file; the first operation does.
  ASSERT_FALSE(fs::exists(workingCopy()));
  auto preference = dm.getUserPreference(1);
  ASSERT_TRUE(preference.has_value());
  EXPECT_EQ(preference->Value, "0");
  EXPECT_TRUE(fs::exists(workingCopy()));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM RelationGameLevelandStage"), "272");
}

// A rollback journal of some other database, caught while its transaction
// was open: SQLite would apply it to whatever file it finds beside it.
void leaveForeignHotJournal(const fs::path& scratch, const fs::path& target) {
  const fs::path other = scratch / "other.s3db";
  sqlite3* db = nullptr;
  // The ASSERT macros return from the function they stand in, which is why this returns void. A
  // failure here does not end the calling test by itself.
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  // With a cache of one page the update has to write changed pages to disk before it ends, which
  // puts a filled journal beside the file. There is no COMMIT, so the journal is still there
  // afterwards.
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA synchronous = OFF; PRAGMA cache_size = 1;"
                         "CREATE TABLE t (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                         "SELECT i + 1 FROM n WHERE i < 500) INSERT INTO t SELECT "
                         "randomblob(100) FROM n; BEGIN; UPDATE t SET x = randomblob(100);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Has to come before the close, which rolls the transaction back and deletes the journal.
  fs::copy_file(WorkingCopy::journalOf(other), target);
  sqlite3_close(db);
}

TEST_F(WorkingCopyTest, AJournalLeftWithoutItsDatabaseIsNotAppliedToTheNewCopy) {
  // `dm` has made no copy yet, so the journal lies there alone, under the name SQLite will look
  // for once the copy exists.
  leaveForeignHotJournal(tp.root.path(), WorkingCopy::journalOf(workingCopy()));
  EXPECT_TRUE(dm.getUserPreference(1).has_value()) << logText();
  EXPECT_FALSE(fs::exists(WorkingCopy::journalOf(workingCopy())));
}

TEST_F(WorkingCopyTest, AMissingPackagedFileMakesEveryOperationReportDbNotPrepared) {
  fs::remove(packagedFile());
  EXPECT_FALSE(dm.getUserPreference(1).has_value());
  EXPECT_FALSE(dm.CanExQuery);
  EXPECT_TRUE(logContains("missing from the packaged assets folder")) << logText();
  // Drops the lines of the first failure, so that the six calls below can be counted: one "DB not
  // prepared" each.
  tp.log.clear();

  EXPECT_FALSE(dm.getLastUserLoginInfo().has_value());
  EXPECT_EQ(dm.LocalAuthentication("a@b.c", "x"), 0);
  EXPECT_TRUE(dm.GetLevelsStatuByGameStageId(6).empty());
  EXPECT_EQ(dm.GetRelationGameLevelandStageById(1001, 1).Id, 0);
  EXPECT_EQ(dm.SetLAstLoginFlagByUserLoginInfoId(5), 0);
  dm.insertUserLoginInfo(login(1, 2, "a@b.c", "pw"));
  // No password may be stored for a login whose row could not be written.
  EXPECT_TRUE(tp.credentials.entries().empty());
  for (const auto& entry : tp.log.entries()) EXPECT_EQ(entry.text, "DB not prepared");
  EXPECT_EQ(tp.log.entries().size(), 6u);
  EXPECT_FALSE(fs::exists(workingCopy()));
}

TEST_F(WorkingCopyTest, APackagedFileThatIsNotNewerLeavesTheWorkingCopyAlone) {
  storeUserRows();
  rawQuery(packagedFile(), "UPDATE RelationGameLevelandStage SET TotalNoofQuestion = 99");
  // The update has touched the date, so it is set back to equal. Equal counts as not newer, and
  // the copy keeps its 10 questions instead of 99.
  fs::last_write_time(packagedFile(), fs::last_write_time(workingCopy()));
  auto manager = freshManager();
  EXPECT_EQ(manager.GetRelationGameLevelandStageById(1001, 501).TotalNoofQuestion, 10);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM UserLoginInfo"), "1");
}

TEST_F(WorkingCopyTest, ANewerPackagedFileKeepsTheUsersRowsAndBringsItsCatalogue) {
  storeUserRows();
  // Several SELECTs in one call give one list of rows. The last one covers the two catalogue
  // columns that hold user data, without the columns the package may change.
  const Rows before = query(
      "SELECT * FROM UserLoginInfo; SELECT * FROM UserProfile; SELECT * FROM UserAttempts; "
      "SELECT * FROM ExamAttempt; SELECT * FROM QuestionOfTheDayAttempt; SELECT * FROM ItemDetail;"
      "SELECT * FROM UserPreferences; "
      "SELECT Id, HighestScorer, HighestScore FROM RelationGameLevelandStage WHERE Id = 1003");
  shipNewerPackage();

  auto manager = freshManager();
  EXPECT_EQ(manager.GetRelationGameLevelandStageById(1001, 501).TotalNoofQuestion, 99);
  const Rows after = query(
      "SELECT * FROM UserLoginInfo; SELECT * FROM UserProfile; SELECT * FROM UserAttempts; "
      "SELECT * FROM ExamAttempt; SELECT * FROM QuestionOfTheDayAttempt; SELECT * FROM ItemDetail;"
      "SELECT * FROM UserPreferences; "
      "SELECT Id, HighestScorer, HighestScore FROM RelationGameLevelandStage WHERE Id = 1003");
  EXPECT_EQ(after, before);
  EXPECT_EQ(manager.GetRelationGameLevelandStageById(1003, 501).HighestScorer, "2147483647");
  EXPECT_EQ(manager.LocalAuthentication("amal@example.org", "s3cret"), 11);
  auto restored = manager.getLastUserLoginInfo();
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->Id, 11);
  // No half-built replacement may stay behind, and a sound copy whose rows were carried over needs
  // no backup.
  EXPECT_FALSE(fs::exists(workingCopy().string() + ".new"));
  EXPECT_TRUE(backupsIn(tp.dataFolder()).empty());
}

TEST_F(WorkingCopyTest, ANewerPackagedFileKeepsTheInstallation) {
  storeUserRows();
  const std::string installation = freshManager().installationId();
  ASSERT_EQ(installation.size(), 32u);
  EXPECT_EQ(freshManager().installationId(), installation);
  shipNewerPackage();
  EXPECT_EQ(freshManager().GetRelationGameLevelandStageById(1001, 501).TotalNoofQuestion, 99);
  EXPECT_EQ(freshManager().installationId(), installation);
}

TEST_F(WorkingCopyTest, ACopyMadeAfreshIsANewInstallation) {
  const std::string first = dm.installationId();
  ASSERT_EQ(first.size(), 32u);
  // The id lives in the working copy: deleting the file loses it, while a replacement by a newer
  // package carries it over.
  fs::remove(workingCopy());
  const std::string second = freshManager().installationId();
  EXPECT_EQ(second.size(), 32u);
  EXPECT_NE(second, first);
}

TEST_F(WorkingCopyTest, RowsAreCarriedByColumnNameIntoANewerSchema) {
  storeUserRows();
  // The packaged table now has one column more than the user's. Copying by position would fail on
  // the count; by name, the added column stays NULL.
  shipNewerPackage("ALTER TABLE UserProfile ADD COLUMN Nickname TEXT;");
  auto profile = freshManager().getUserProfile(501);
  ASSERT_TRUE(profile.has_value()) << logText();
  EXPECT_EQ(profile->FullName, "أمل");
  EXPECT_EQ(scalar("SELECT Nickname IS NULL FROM UserProfile"), "1");
}

TEST_F(WorkingCopyTest, ACarryThatFailsKeepsTheCurrentCopyInUse) {
  storeUserRows();
  // The trigger sits in the packaged file and so comes along into the new copy, where it refuses
  // the user's progress.
  shipNewerPackage(
      "CREATE TRIGGER RefuseCarry BEFORE INSERT ON UserAttempts "
      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
  auto manager = freshManager();
  EXPECT_EQ(manager.GetRelationGameLevelandStageById(1003, 501).LevelStatus, 4);
  EXPECT_EQ(manager.GetRelationGameLevelandStageById(1001, 501).TotalNoofQuestion, 10);
  EXPECT_TRUE(logContains("refused by the test")) << logText();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM UserLoginInfo"), "1");
  EXPECT_FALSE(fs::exists(workingCopy().string() + ".new"));
}

TEST_F(WorkingCopyTest, ADamagedWorkingCopyIsKeptAsABackupWhenANewerPackageArrives) {
  storeUserRows();
  // Pages past the first are overwritten: the header still looks right.
  std::string bytes = readBytes(workingCopy());
  ASSERT_GT(bytes.size(), 3 * 4096u);
  // Only the first 4096 bytes keep their content, so no user row can be read and the login is not
  // expected back further down.
  for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  writeBytes(workingCopy(), bytes);
  shipNewerPackage();

  auto manager = freshManager();
  EXPECT_EQ(manager.GetRelationGameLevelandStageById(1001, 501).TotalNoofQuestion, 99);
  EXPECT_FALSE(manager.getLastUserLoginInfo().has_value());
  auto backups = backupsIn(tp.dataFolder());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(readBytes(backups[0]), bytes);
  EXPECT_TRUE(logContains("kept as " + backups[0].filename().string())) << logText();
}

struct UnusableCopyCase {
  const char* name;
  void (*make)(const fs::path& workingCopy, const fs::path& packaged);
};
void PrintTo(const UnusableCopyCase& c, std::ostream* os) {
  *os << c.name;
}

class UnusableWorkingCopy : public WorkingCopyTest,
                            public ::testing::WithParamInterface<UnusableCopyCase> {};

TEST_P(UnusableWorkingCopy, IsLoggedMovedAsideAndReplacedByThePackagedFile) {
  // Must run before `dm` is first used, since that use is what prepares the copy.
  GetParam().make(workingCopy(), packagedFile());
  auto preference = dm.getUserPreference(5);
  ASSERT_TRUE(preference.has_value()) << logText();
  EXPECT_EQ(preference->Value, "0");
  EXPECT_TRUE(logContains("cannot be used")) << logText();
  EXPECT_EQ(backupsIn(tp.dataFolder()).size(), 1u);
  EXPECT_EQ(dm.GetLevelsStatuByGameStageId(6).size(), 30u);
}

// Each case is unusable in its own way. SQLite opens an empty file as a valid empty database; 8192
// bytes end exactly after the second page, with the header intact; 5000 bytes end 904 bytes into
// it; the folder is not empty, so it cannot be removed like a file.
INSTANTIATE_TEST_SUITE_P(
    Files, UnusableWorkingCopy,
    ::testing::Values(UnusableCopyCase{"TextFile",
                                       [](const fs::path& copy, const fs::path&) {
                                         writeBytes(copy, "this is not a database\n");
                                       }},
                      UnusableCopyCase{"EmptyFile", [](const fs::path& copy,
                                                       const fs::path&) { writeBytes(copy, ""); }},
                      UnusableCopyCase{"TruncatedAtAPage",
                                       [](const fs::path& copy, const fs::path& packaged) {
                                         writeBytes(copy, readBytes(packaged).substr(0, 8192));
                                       }},
                      UnusableCopyCase{"TruncatedMidPage",
                                       [](const fs::path& copy, const fs::path& packaged) {
                                         writeBytes(copy, readBytes(packaged).substr(0, 5000));
                                       }},
                      UnusableCopyCase{"Folder",
                                       [](const fs::path& copy, const fs::path&) {
                                         fs::create_directories(copy / "inside");
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkingCopyTest, APackagedFileDatedInTheFutureReplacesTheCopyOnlyOnce) {
  storeUserRows();
  // A copy dated with the current time would still look older than this package, and each start
  // would replace it again. The copy therefore has to get a date no earlier than the package's.
  fs::last_write_time(packagedFile(), fs::file_time_type::clock::now() + 24h);
  auto manager = freshManager();
  EXPECT_TRUE(manager.getLastUserLoginInfo().has_value());
  EXPECT_GE(fs::last_write_time(workingCopy()), fs::last_write_time(packagedFile()));
  // Next time the copy counts as current: nothing is copied again.
  rawQuery(packagedFile(), "UPDATE RelationGameLevelandStage SET TotalNoofQuestion = 55");
  fs::last_write_time(packagedFile(), fs::last_write_time(workingCopy()));
  EXPECT_EQ(freshManager().GetRelationGameLevelandStageById(1001, 501).TotalNoofQuestion, 10);
}

// --- A working copy that opens but is damaged, checked at start-up ---

class DamagedCopyTest : public WorkingCopyTest {
 protected:
  // The user's rows plus `levels` synchronised levels, so that progress
  // spans several pages.
  void storeProgress(int levels) {
    // The sync that follows replaces the single level stored here, so `levels` is the user's whole
    // progress. With 0 the list is empty, and that one row stays.
    storeUserRows();
    wire::SyncDataResponse sync;
    sync.UserData.emplace();
    sync.UserData->UserProfileId = 501;
    sync.UserData->AuthenticationType = 1;
    sync.UserAttempts.emplace();
    for (int i = 0; i < levels; ++i) {
      wire::UserAttempts attempt;
      attempt.RelationGamelevelStageId = 1001 + i;
      attempt.Status = 2;
      attempt.Score = i;
      sync.UserAttempts->push_back(attempt);
    }
    dm.SyncUserExamInformation(sync);
    installation = freshManager().installationId();
    ASSERT_EQ(installation.size(), 32u);
  }
  // Overwrites whole pages (1-based numbers) of the working copy.
  std::string overwritePages(std::int64_t first, std::int64_t last) {
    // Page n covers bytes (n - 1) * 4096 up to n * 4096 - 1, so pages 2 to 3 are bytes 4096 to
    // 12287. `last` must not exceed `pageCount()`, because the loop does not check the length. The
    // damaged bytes are returned for comparison with the backup.
    std::string bytes = readBytes(workingCopy());
    for (std::size_t i = (first - 1) * 4096; i < static_cast<std::size_t>(last) * 4096; ++i)
      bytes[i] = static_cast<char>(i * 31 + 7);
    writeBytes(workingCopy(), bytes);
    return bytes;
  }
  std::int64_t pageCount() {
    return static_cast<std::int64_t>(fs::file_size(workingCopy()) / 4096);
  }

  std::string installation;
};

TEST_F(DamagedCopyTest, ASoundCopyIsLeftAsItIs) {
  storeProgress(30);
  const std::string before = readBytes(workingCopy());
  EXPECT_TRUE(freshManager().verifyWorkingCopy()) << logText();
  EXPECT_EQ(readBytes(workingCopy()), before);
  EXPECT_TRUE(backupsIn(tp.dataFolder()).empty());
  EXPECT_EQ(freshManager().installationId(), installation);
}

TEST_F(DamagedCopyTest, SecondAndThirdPagesOverwrittenKeepTheRowsOnOtherPages) {
  storeProgress(30);
  // Preferences are left out of these queries, because the pages damaged below hold them.
  const std::string userRows =
      "SELECT * FROM UserLoginInfo; SELECT * FROM UserProfile; SELECT * FROM UserAttempts; "
      "SELECT * FROM ExamAttempt; SELECT * FROM QuestionOfTheDayAttempt; SELECT * FROM ItemDetail";
  const Rows before = query(userRows);
  // Pages 2 and 3 hold the preferences; the login records lie further on.
  const std::string damaged = overwritePages(2, 3);
  EXPECT_FALSE(freshManager().verifyWorkingCopy());

  auto backups = backupsIn(tp.dataFolder());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(readBytes(backups[0]), damaged);
  EXPECT_TRUE(logContains("The database working copy is damaged")) << logText();
  EXPECT_TRUE(logContains("kept as " + backups[0].filename().string())) << logText();
  EXPECT_EQ(scalar("PRAGMA quick_check"), "ok");
  // The unreadable preferences are the packaged ones; the rest came across.
  EXPECT_EQ(scalar("SELECT group_concat(Value, '') FROM UserPreferences"), "00000");
  EXPECT_EQ(query(userRows), before);
  EXPECT_EQ(freshManager().LocalAuthentication("amal@example.org", "s3cret"), 11) << logText();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM UserAttempts WHERE UserProfileId = 501"), "30");
  // A copy that may have lost rows is a new installation.
  const std::string now = freshManager().installationId();
  EXPECT_EQ(now.size(), 32u);
  EXPECT_NE(now, installation);
  // Checked again, the fresh copy is sound.
  EXPECT_TRUE(freshManager().verifyWorkingCopy());
  EXPECT_EQ(backupsIn(tp.dataFolder()).size(), 1u);
}

TEST_F(DamagedCopyTest, LastPagesOverwrittenAreNoticedAndTheLoginIsKept) {
  storeProgress(250);
  const std::int64_t pages = pageCount();
  // Only the last two pages are hit. The preferences near the start survive, so preference 1 is
  // still 1, unlike in the test above.
  overwritePages(pages - 1, pages);
  EXPECT_FALSE(freshManager().verifyWorkingCopy());
  EXPECT_EQ(backupsIn(tp.dataFolder()).size(), 1u);
  EXPECT_EQ(scalar("PRAGMA quick_check"), "ok");
  auto login = freshManager().getLastUserLoginInfo();
  ASSERT_TRUE(login.has_value()) << logText();
  EXPECT_EQ(login->Id, 11);
  EXPECT_EQ(scalar("SELECT Value FROM UserPreferences WHERE CatPreferenceId = 1"), "1");
  EXPECT_NE(freshManager().installationId(), installation);
}

TEST_F(DamagedCopyTest, RowsPastADamagedPageOfATableAreStillCarried) {
  // Leaves the one progress row of `storeUserRows`, so the 1500 rows added below make 1501.
  storeProgress(0);
  // Enough rows for several pages of the table.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
      "INSERT INTO UserAttempts (UserProfileId, RelationGameLevelandStageId, LevelStatus, MyScore) "
      "SELECT 501, 1001 + i % 270, 4, i FROM n");
  // `dbstat` is SQLite's virtual table of page use; its leaf pages are the ones that hold this
  // table's rows.
  const Rows leaves = query(
      "SELECT pageno FROM dbstat WHERE name = 'UserAttempts' AND pagetype = 'leaf' "
      "ORDER BY pageno");
  // With three leaves or more, the middle one (index 1 of 3) has neighbours on both sides, whose
  // rows must come through.
  ASSERT_GE(leaves.size(), 3u);
  const std::int64_t middle = std::stoll(leaves[leaves.size() / 2][0]);
  const std::string lastRow = scalar("SELECT max(Id) FROM UserAttempts");
  const std::string firstRow = scalar("SELECT min(Id) FROM UserAttempts");
  overwritePages(middle, middle);
  EXPECT_FALSE(freshManager().verifyWorkingCopy());
  const int carried = std::stoi(scalar("SELECT COUNT(*) FROM UserAttempts"));
  // One lost page costs some rows but far from all; fewer than 1501 proves that the damage really
  // hit rows.
  EXPECT_GT(carried, 1000);
  EXPECT_LT(carried, 1501);
  // The rows before and after the damaged page came across.
  EXPECT_EQ(scalar("SELECT min(Id) FROM UserAttempts"), firstRow);
  EXPECT_EQ(scalar("SELECT max(Id) FROM UserAttempts"), lastRow);
  EXPECT_EQ(freshManager().LocalAuthentication("amal@example.org", "s3cret"), 11);
}

TEST_F(DamagedCopyTest, AMissingTableMakesTheCopyBeReplaced) {
  storeProgress(5);
  // Dropping a table leaves a structurally sound file, so an integrity check alone would pass. The
  // tables have to be looked for by name.
  exec("DROP TABLE QuestionOfTheDayAttempt");
  EXPECT_FALSE(freshManager().verifyWorkingCopy());
  EXPECT_TRUE(logContains("QuestionOfTheDayAttempt is missing")) << logText();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM QuestionOfTheDayAttempt"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM UserAttempts WHERE UserProfileId = 501"), "5");
  EXPECT_EQ(freshManager().LocalAuthentication("amal@example.org", "s3cret"), 11);
}

}  // namespace
}  // namespace zaviro::db::testing
