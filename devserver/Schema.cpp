#include "Schema.h"

#include "CatalogueSql.h"
#include "Transaction.h"

namespace zaviro::devserver {

namespace {

constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS Meta (
  Key TEXT PRIMARY KEY NOT NULL,
  Value TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS UserProfile (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  FullName TEXT NOT NULL,
  PhoneNo TEXT NOT NULL DEFAULT '',
  CreatedAt INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS UserLogin (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  UserProfileId INTEGER NOT NULL UNIQUE REFERENCES UserProfile(Id),
  Email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  PasswordHash TEXT NOT NULL,
  FullName TEXT NOT NULL,
  CatExamModuleId INTEGER NOT NULL DEFAULT 0,
  Gender INTEGER NOT NULL DEFAULT -1,
  IsVerified INTEGER NOT NULL DEFAULT 0,
  AuthenticationType INTEGER NOT NULL,
  SocialType INTEGER NOT NULL DEFAULT 0,
  SocialUserId TEXT NOT NULL DEFAULT '',
  -- a social account being turned into an e-mail account: the new password
  -- and name wait here until the mailed code confirms the mailbox
  PendingPasswordHash TEXT,
  PendingFullName TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS UserLoginSocial ON UserLogin(SocialType, SocialUserId)
  WHERE SocialUserId <> '';

-- Mailed codes, kept as hashes. Purpose: 1 verify the e-mail, 2 forgotten
-- password, 3 confirm the conversion of a social account.
CREATE TABLE IF NOT EXISTS AccessCode (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  UserLoginId INTEGER NOT NULL REFERENCES UserLogin(Id),
  Purpose INTEGER NOT NULL,
  CodeHash TEXT NOT NULL UNIQUE,
  ExpiresAt INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS AccessCodeByLogin ON AccessCode(UserLoginId, Purpose);

-- A code sign-in allows one password change without the old password.
CREATE TABLE IF NOT EXISTS PasswordResetGrant (
  UserLoginId INTEGER PRIMARY KEY REFERENCES UserLogin(Id),
  ExpiresAt INTEGER NOT NULL
);

-- The device that synchronised last and a digest of what it was sent.
CREATE TABLE IF NOT EXISTS SyncState (
  UserProfileId INTEGER PRIMARY KEY REFERENCES UserProfile(Id),
  DeviceId TEXT NOT NULL,
  Digest TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS ExamScope (
  Id INTEGER PRIMARY KEY,
  UserProfileId INTEGER NOT NULL REFERENCES UserProfile(Id),
  RelationGameLevelandStageId INTEGER NOT NULL,
  CreatedAt INTEGER NOT NULL,
  UNIQUE (UserProfileId, RelationGameLevelandStageId)
);

CREATE TABLE IF NOT EXISTS ExamScopeCourse (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  ExamScopeMainId INTEGER NOT NULL REFERENCES ExamScope(Id),
  CourseId INTEGER NOT NULL,
  UNIQUE (ExamScopeMainId, CourseId)
);

CREATE TABLE IF NOT EXISTS ExamScopeItem (
  ExamScopeMainId INTEGER NOT NULL REFERENCES ExamScope(Id),
  ItemOrder INTEGER NOT NULL,
  AssessmentItemId INTEGER NOT NULL,
  ExamScopeCourseId INTEGER NOT NULL REFERENCES ExamScopeCourse(Id),
  PRIMARY KEY (ExamScopeMainId, ItemOrder)
) WITHOUT ROWID;

-- Rows are stored in the order attempts start (Seq), so the running ones
-- sit together and a commit of their answers and times touches few pages; the
-- app sees the random Id.
CREATE TABLE IF NOT EXISTS ExamAttempt (
  Seq INTEGER PRIMARY KEY,
  Id INTEGER NOT NULL UNIQUE,
  ExamScopeMainId INTEGER NOT NULL REFERENCES ExamScope(Id),
  UserProfileId INTEGER NOT NULL REFERENCES UserProfile(Id),
  AttemptNumber INTEGER NOT NULL,  -- 1, 2, ... within its exam
  StartedAt INTEGER NOT NULL,
  FinishedAt INTEGER,
  ConsumedTimeMinutePart INTEGER NOT NULL DEFAULT 0,
  ConsumedTimeSecondPart INTEGER NOT NULL DEFAULT 0,
  AttemptedSection INTEGER NOT NULL DEFAULT 0,
  CorrectQuestions INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ExamAttemptByScope ON ExamAttempt(ExamScopeMainId);
CREATE INDEX IF NOT EXISTS ExamAttemptByUser ON ExamAttempt(UserProfileId);

-- The best finished score of each level, kept by the triggers below, so the
-- top score is one lookup however many users played the level. Scores of a
-- finished attempt only grow (a late answer fills a blank).
CREATE TABLE IF NOT EXISTS LevelBest (
  RelationGameLevelandStageId INTEGER PRIMARY KEY,
  CorrectQuestions INTEGER NOT NULL
);
CREATE TRIGGER IF NOT EXISTS LevelBestOnFinish
AFTER UPDATE OF FinishedAt, CorrectQuestions ON ExamAttempt WHEN NEW.FinishedAt IS NOT NULL
BEGIN
  INSERT INTO LevelBest(RelationGameLevelandStageId, CorrectQuestions)
    SELECT RelationGameLevelandStageId, NEW.CorrectQuestions FROM ExamScope
    WHERE Id = NEW.ExamScopeMainId
    ON CONFLICT(RelationGameLevelandStageId) DO UPDATE
    SET CorrectQuestions = MAX(CorrectQuestions, excluded.CorrectQuestions);
END;
CREATE TRIGGER IF NOT EXISTS LevelBestOnInsert
AFTER INSERT ON ExamAttempt WHEN NEW.FinishedAt IS NOT NULL
BEGIN
  INSERT INTO LevelBest(RelationGameLevelandStageId, CorrectQuestions)
    SELECT RelationGameLevelandStageId, NEW.CorrectQuestions FROM ExamScope
    WHERE Id = NEW.ExamScopeMainId
    ON CONFLICT(RelationGameLevelandStageId) DO UPDATE
    SET CorrectQuestions = MAX(CorrectQuestions, excluded.CorrectQuestions);
END;

CREATE TABLE IF NOT EXISTS ExamAnswer (
  AttemptSeq INTEGER NOT NULL REFERENCES ExamAttempt(Seq),
  AssessmentItemId INTEGER NOT NULL,
  ReplyOptionId INTEGER NOT NULL,
  IsCorrect INTEGER NOT NULL,
  PRIMARY KEY (AttemptSeq, AssessmentItemId)
) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS QuestionOfTheDay (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Day TEXT NOT NULL UNIQUE,
  AssessmentItemId INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS QuestionOfTheDayAnswer (
  QuestionOfTheDayId INTEGER NOT NULL REFERENCES QuestionOfTheDay(Id),
  UserProfileId INTEGER NOT NULL REFERENCES UserProfile(Id),
  ReplyOptionId INTEGER NOT NULL,
  AnsweredAt INTEGER NOT NULL,
  PRIMARY KEY (QuestionOfTheDayId, UserProfileId)
) WITHOUT ROWID;

-- The content bank, brought up to the bank files at each start and read back
-- from here; an item a stored exam has shown keeps what it showed.
CREATE TABLE IF NOT EXISTS Objective (
  Id INTEGER PRIMARY KEY,
  CatGameStageId INTEGER NOT NULL,
  Title TEXT NOT NULL,
  PageNo INTEGER NOT NULL,
  BookReference TEXT NOT NULL,
  VideoFile TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS Lesson (
  CatGameStageId INTEGER PRIMARY KEY,
  Title TEXT NOT NULL,
  VideoFile TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS Vignette (
  Id INTEGER PRIMARY KEY,
  CatGameStageId INTEGER NOT NULL,
  Text TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS AssessmentItem (
  Id INTEGER PRIMARY KEY,
  CatGameStageId INTEGER NOT NULL,
  ObjectiveId INTEGER NOT NULL REFERENCES Objective(Id),
  Difficulty INTEGER NOT NULL,
  VignetteId INTEGER NOT NULL DEFAULT 0,
  Stem TEXT NOT NULL,
  Question TEXT NOT NULL,
  Explanation TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS AssessmentItemOption (
  Id INTEGER PRIMARY KEY,
  AssessmentItemId INTEGER NOT NULL REFERENCES AssessmentItem(Id),
  OptionOrder INTEGER NOT NULL,
  Text TEXT NOT NULL,
  IsAnswer INTEGER NOT NULL
);

-- The shared level catalogue (same columns as the client's table).
CREATE TABLE IF NOT EXISTS RelationGameLevelandStage (
  Id INTEGER PRIMARY KEY NOT NULL,
  CatGameStageId INTEGER NOT NULL,
  CatGameLevelId INTEGER NOT NULL,
  TotalNoofQuestion INTEGER NOT NULL,
  NoofSection INTEGER NOT NULL,
  TimeforSection REAL NOT NULL,
  TotalTime REAL NOT NULL,
  IsCustomize INTEGER NOT NULL DEFAULT 0,
  RelationCourseandsemesterId INTEGER NOT NULL DEFAULT 0
);
)sql";

}  // namespace

bool Schema::prepare(Database& db, std::string& error) {
  {
    std::lock_guard lock(db.mutex());
    if (!db.execScript(kSchema, error)) return false;
  }
  Transaction tx(db);
  // Profile and login ids start apart, so a client that sends one for the
  // other is caught at once.
  if (!tx.scalar("SELECT 1 FROM sqlite_sequence WHERE name = 'UserProfile'")) {
    tx.exec("INSERT INTO sqlite_sequence(name, seq) VALUES ('UserProfile', 5000)");
    tx.exec("INSERT INTO sqlite_sequence(name, seq) VALUES ('UserLogin', 100)");
  }
  // A file from before the items' explanations gets the column.
  if (!tx.scalar("SELECT 1 FROM pragma_table_info('AssessmentItem') WHERE name = 'Explanation'"))
    tx.exec("ALTER TABLE AssessmentItem ADD COLUMN Explanation TEXT NOT NULL DEFAULT ''");
  // A file from before the kept top scores gets them once.
  if (!tx.scalar("SELECT 1 FROM Meta WHERE Key = 'LevelBest'")) {
    tx.exec(
        "INSERT OR REPLACE INTO LevelBest(RelationGameLevelandStageId, CorrectQuestions) SELECT "
        "s.RelationGameLevelandStageId, MAX(a.CorrectQuestions) FROM ExamAttempt a JOIN ExamScope "
        "s ON s.Id = a.ExamScopeMainId WHERE a.FinishedAt IS NOT NULL GROUP BY "
        "s.RelationGameLevelandStageId");
    tx.exec("INSERT INTO Meta(Key, Value) VALUES ('LevelBest', '1')");
  }
  tx.exec("DELETE FROM RelationGameLevelandStage");
  if (!tx.ok()) {
    error = tx.error();
    return false;
  }
  tx.resetStatements();
  if (!db.execScript(CatalogueSql::text(), error)) return false;
  if (!tx.commit()) {
    error = tx.error();
    return false;
  }
  return true;
}

}  // namespace zaviro::devserver
