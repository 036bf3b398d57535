/*
 * Holds the table definitions for SQLite and PostgreSQL and brings a database up to them at
 * start-up. The list from migrations() pairs each version number with one text per database kind;
 * later versions are mostly written once and translated by forPostgresql. prepare() makes the
 * SchemaMigration table, then walks the list in order, running what is not yet recorded and
 * recording it in the same transaction, and last reloads the level catalogue. The steps build on
 * each other: a later text may alter a table an earlier one made, and the catalogue needs the
 * table from version 1.
 */
#include "Schema.h"

#include <ctime>

#include "CatalogueSql.h"
#include "Transaction.h"

namespace zaviro::devserver {

namespace {

// The text may run over a file that already has some of these tables, and IF NOT EXISTS then
// leaves them as they are: a column added to a definition here does not reach such a file. The
// partial index UserLoginSocial lets many logins have an empty SocialUserId while a real one stays
// unique per SocialType. The LevelBest triggers ignore attempts whose FinishedAt is NULL and
// otherwise keep the larger score: with 12 stored, a finish with 9 leaves 12 and one with 15 makes
// it 15.
constexpr std::string_view kSqliteTables = R"sql(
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

// A file made before the numbered migrations already holds these tables
// (hence IF NOT EXISTS): the first migration only adds what it lacks.
constexpr std::string_view kSqliteStart = R"sql(
-- Profile and login ids start apart, so a client that sends one for the
-- other is caught at once.
INSERT INTO sqlite_sequence(name, seq) SELECT 'UserProfile', 5000
  WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'UserProfile');
INSERT INTO sqlite_sequence(name, seq) SELECT 'UserLogin', 100
  WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'UserLogin');
-- A file from before the kept top scores gets them once.
INSERT OR REPLACE INTO LevelBest(RelationGameLevelandStageId, CorrectQuestions)
  SELECT s.RelationGameLevelandStageId, MAX(a.CorrectQuestions) FROM ExamAttempt a
  JOIN ExamScope s ON s.Id = a.ExamScopeMainId WHERE a.FinishedAt IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM Meta WHERE Key = 'LevelBest')
  GROUP BY s.RelationGameLevelandStageId;
INSERT OR IGNORE INTO Meta(Key, Value) VALUES ('LevelBest', '1');
)sql";

// The same tables in PostgreSQL's words, without IF NOT EXISTS, so they expect a database that has
// none of them. CITEXT stands in for COLLATE NOCASE, so e-mails stay unique whatever their letter
// case. Both LevelBest triggers share one function, which is why the NULL test sits inside it.
// GREATEST is used because MAX is only an aggregate here, and its first argument names the table
// because the bare column would be ambiguous beside excluded. The identity columns start at 5001
// and 101, the ids SQLite gives after its seeds of 5000 and 100.
constexpr std::string_view kPostgresqlTables = R"sql(
CREATE EXTENSION IF NOT EXISTS citext;

CREATE TABLE Meta (
  Key TEXT PRIMARY KEY NOT NULL,
  Value TEXT NOT NULL
);

-- Profile and login ids start apart, so a client that sends one for the
-- other is caught at once.
CREATE TABLE UserProfile (
  Id BIGINT GENERATED BY DEFAULT AS IDENTITY (START WITH 5001) PRIMARY KEY,
  FullName TEXT NOT NULL,
  PhoneNo TEXT NOT NULL DEFAULT '',
  CreatedAt BIGINT NOT NULL
);

CREATE TABLE UserLogin (
  Id BIGINT GENERATED BY DEFAULT AS IDENTITY (START WITH 101) PRIMARY KEY,
  UserProfileId BIGINT NOT NULL UNIQUE REFERENCES UserProfile(Id),
  Email CITEXT NOT NULL UNIQUE,
  PasswordHash TEXT NOT NULL,
  FullName TEXT NOT NULL,
  CatExamModuleId BIGINT NOT NULL DEFAULT 0,
  Gender BIGINT NOT NULL DEFAULT -1,
  IsVerified BIGINT NOT NULL DEFAULT 0,
  AuthenticationType BIGINT NOT NULL,
  SocialType BIGINT NOT NULL DEFAULT 0,
  SocialUserId TEXT NOT NULL DEFAULT '',
  PendingPasswordHash TEXT,
  PendingFullName TEXT
);
CREATE UNIQUE INDEX UserLoginSocial ON UserLogin(SocialType, SocialUserId)
  WHERE SocialUserId <> '';

CREATE TABLE AccessCode (
  Id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  UserLoginId BIGINT NOT NULL REFERENCES UserLogin(Id),
  Purpose BIGINT NOT NULL,
  CodeHash TEXT NOT NULL UNIQUE,
  ExpiresAt BIGINT NOT NULL
);
CREATE INDEX AccessCodeByLogin ON AccessCode(UserLoginId, Purpose);

CREATE TABLE PasswordResetGrant (
  UserLoginId BIGINT PRIMARY KEY REFERENCES UserLogin(Id),
  ExpiresAt BIGINT NOT NULL
);

CREATE TABLE SyncState (
  UserProfileId BIGINT PRIMARY KEY REFERENCES UserProfile(Id),
  DeviceId TEXT NOT NULL,
  Digest TEXT NOT NULL
);

CREATE TABLE ExamScope (
  Id BIGINT PRIMARY KEY,
  UserProfileId BIGINT NOT NULL REFERENCES UserProfile(Id),
  RelationGameLevelandStageId BIGINT NOT NULL,
  CreatedAt BIGINT NOT NULL,
  UNIQUE (UserProfileId, RelationGameLevelandStageId)
);

CREATE TABLE ExamScopeCourse (
  Id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  ExamScopeMainId BIGINT NOT NULL REFERENCES ExamScope(Id),
  CourseId BIGINT NOT NULL,
  UNIQUE (ExamScopeMainId, CourseId)
);

CREATE TABLE ExamScopeItem (
  ExamScopeMainId BIGINT NOT NULL REFERENCES ExamScope(Id),
  ItemOrder BIGINT NOT NULL,
  AssessmentItemId BIGINT NOT NULL,
  ExamScopeCourseId BIGINT NOT NULL REFERENCES ExamScopeCourse(Id),
  PRIMARY KEY (ExamScopeMainId, ItemOrder)
);

CREATE TABLE ExamAttempt (
  Seq BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  Id BIGINT NOT NULL UNIQUE,
  ExamScopeMainId BIGINT NOT NULL REFERENCES ExamScope(Id),
  UserProfileId BIGINT NOT NULL REFERENCES UserProfile(Id),
  AttemptNumber BIGINT NOT NULL,
  StartedAt BIGINT NOT NULL,
  FinishedAt BIGINT,
  ConsumedTimeMinutePart BIGINT NOT NULL DEFAULT 0,
  ConsumedTimeSecondPart BIGINT NOT NULL DEFAULT 0,
  AttemptedSection BIGINT NOT NULL DEFAULT 0,
  CorrectQuestions BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX ExamAttemptByScope ON ExamAttempt(ExamScopeMainId);
CREATE INDEX ExamAttemptByUser ON ExamAttempt(UserProfileId);

-- The best finished score of each level, kept by the trigger below.
CREATE TABLE LevelBest (
  RelationGameLevelandStageId BIGINT PRIMARY KEY,
  CorrectQuestions BIGINT NOT NULL
);
CREATE FUNCTION LevelBestKeep() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.FinishedAt IS NOT NULL THEN
    INSERT INTO LevelBest(RelationGameLevelandStageId, CorrectQuestions)
      SELECT RelationGameLevelandStageId, NEW.CorrectQuestions FROM ExamScope
      WHERE Id = NEW.ExamScopeMainId
      ON CONFLICT(RelationGameLevelandStageId) DO UPDATE
      SET CorrectQuestions = GREATEST(LevelBest.CorrectQuestions, excluded.CorrectQuestions);
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER LevelBestOnFinish AFTER UPDATE OF FinishedAt, CorrectQuestions ON ExamAttempt
  FOR EACH ROW EXECUTE FUNCTION LevelBestKeep();
CREATE TRIGGER LevelBestOnInsert AFTER INSERT ON ExamAttempt
  FOR EACH ROW EXECUTE FUNCTION LevelBestKeep();

CREATE TABLE ExamAnswer (
  AttemptSeq BIGINT NOT NULL REFERENCES ExamAttempt(Seq),
  AssessmentItemId BIGINT NOT NULL,
  ReplyOptionId BIGINT NOT NULL,
  IsCorrect BIGINT NOT NULL,
  PRIMARY KEY (AttemptSeq, AssessmentItemId)
);

CREATE TABLE QuestionOfTheDay (
  Id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  Day TEXT NOT NULL UNIQUE,
  AssessmentItemId BIGINT NOT NULL
);

CREATE TABLE QuestionOfTheDayAnswer (
  QuestionOfTheDayId BIGINT NOT NULL REFERENCES QuestionOfTheDay(Id),
  UserProfileId BIGINT NOT NULL REFERENCES UserProfile(Id),
  ReplyOptionId BIGINT NOT NULL,
  AnsweredAt BIGINT NOT NULL,
  PRIMARY KEY (QuestionOfTheDayId, UserProfileId)
);

CREATE TABLE Objective (
  Id BIGINT PRIMARY KEY,
  CatGameStageId BIGINT NOT NULL,
  Title TEXT NOT NULL,
  PageNo BIGINT NOT NULL,
  BookReference TEXT NOT NULL,
  VideoFile TEXT NOT NULL
);
CREATE TABLE Lesson (
  CatGameStageId BIGINT PRIMARY KEY,
  Title TEXT NOT NULL,
  VideoFile TEXT NOT NULL
);
CREATE TABLE Vignette (
  Id BIGINT PRIMARY KEY,
  CatGameStageId BIGINT NOT NULL,
  Text TEXT NOT NULL
);
CREATE TABLE AssessmentItem (
  Id BIGINT PRIMARY KEY,
  CatGameStageId BIGINT NOT NULL,
  ObjectiveId BIGINT NOT NULL REFERENCES Objective(Id),
  Difficulty BIGINT NOT NULL,
  VignetteId BIGINT NOT NULL DEFAULT 0,
  Stem TEXT NOT NULL,
  Question TEXT NOT NULL
);
CREATE TABLE AssessmentItemOption (
  Id BIGINT PRIMARY KEY,
  AssessmentItemId BIGINT NOT NULL REFERENCES AssessmentItem(Id),
  OptionOrder BIGINT NOT NULL,
  Text TEXT NOT NULL,
  IsAnswer BIGINT NOT NULL
);
CREATE INDEX AssessmentItemOptionByItem ON AssessmentItemOption(AssessmentItemId);

CREATE TABLE RelationGameLevelandStage (
  Id BIGINT PRIMARY KEY NOT NULL,
  CatGameStageId BIGINT NOT NULL,
  CatGameLevelId BIGINT NOT NULL,
  TotalNoofQuestion BIGINT NOT NULL,
  NoofSection BIGINT NOT NULL,
  TimeforSection DOUBLE PRECISION NOT NULL,
  TotalTime DOUBLE PRECISION NOT NULL,
  IsCustomize BIGINT NOT NULL DEFAULT 0,
  RelationCourseandsemesterId BIGINT NOT NULL DEFAULT 0
);
)sql";

}  // namespace

// Sessions in the database: every process honours a token, a restart keeps
// it. Only the token's hash is kept.
constexpr std::string_view kSessions = R"sql(
CREATE TABLE Session (
  Seq INTEGER PRIMARY KEY AUTOINCREMENT,
  Digest TEXT NOT NULL UNIQUE,
  UserLoginId INTEGER NOT NULL,
  UserProfileId INTEGER NOT NULL,
  ConversionOnly INTEGER NOT NULL,
  ExpiresAt INTEGER NOT NULL
);
CREATE INDEX SessionByLogin ON Session(UserLoginId, Seq);
CREATE INDEX SessionByExpiry ON Session(ExpiresAt);
)sql";

// Guess and mail limits shared by the server processes of one database: one
// row per limiter and key, the times of its failures and of its checks under
// way, space-separated.
constexpr std::string_view kGuessKeys = R"sql(
CREATE TABLE GuessKey (
  Limiter TEXT NOT NULL,
  Key TEXT NOT NULL,
  Failures TEXT NOT NULL,
  Reservations TEXT NOT NULL,
  UpdatedAt BIGINT NOT NULL,
  PRIMARY KEY (Limiter, Key)
);
CREATE INDEX GuessKeyByAge ON GuessKey(Limiter, UpdatedAt);
)sql";

// The stand-in provider's one-time codes and access tokens (under hashes),
// shared by the processes; and whether a finished attempt's results were
// shown, after which no late answer lands, whichever process it reaches.
constexpr std::string_view kProviderAndReview = R"sql(
CREATE TABLE ProviderGrant (
  CodeHash TEXT PRIMARY KEY NOT NULL,
  Network INTEGER NOT NULL,
  UserId TEXT NOT NULL,
  Name TEXT NOT NULL,
  Email TEXT NOT NULL,
  ClientId TEXT NOT NULL,
  RedirectUri TEXT NOT NULL,
  Challenge TEXT NOT NULL,
  ExpiresAt INTEGER NOT NULL
);
CREATE INDEX ProviderGrantByExpiry ON ProviderGrant(ExpiresAt);
CREATE TABLE ProviderToken (
  TokenHash TEXT PRIMARY KEY NOT NULL,
  Network INTEGER NOT NULL,
  UserId TEXT NOT NULL,
  Name TEXT NOT NULL,
  Email TEXT NOT NULL,
  ExpiresAt INTEGER NOT NULL
);
CREATE INDEX ProviderTokenByExpiry ON ProviderToken(ExpiresAt);
ALTER TABLE ExamAttempt ADD COLUMN Revealed INTEGER NOT NULL DEFAULT 0;
)sql";

// The devices (keyed hashes) and addresses that signed in to an account, the
// newest sixteen of each: they are spared the account's delay on every
// process.
constexpr std::string_view kKnownCallers = R"sql(
CREATE TABLE KnownCaller (
  Seq INTEGER PRIMARY KEY AUTOINCREMENT,
  Account TEXT NOT NULL,
  Kind INTEGER NOT NULL,
  Value TEXT NOT NULL,
  UNIQUE (Account, Kind, Value)
);
CREATE INDEX KnownCallerByAccount ON KnownCaller(Account, Kind, Seq);
)sql";

namespace {

// The later migrations are written once, in SQLite's words; PostgreSQL's
// text differs only in its integer types (all 64-bit there) and in how a
// table numbers its rows.
std::string forPostgresql(std::string_view sqlite) {
  std::string text(sqlite);
  auto replaceAll = [&text](std::string_view from, std::string_view to) {
    // The search goes on behind the text just put in, so a replacement is never scanned again and
    // the loop ends even if the new text contained the old.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  // The long phrase has to go first. If the plain type were replaced before it, "Seq INTEGER
  // PRIMARY KEY AUTOINCREMENT" would become "Seq BIGINT PRIMARY KEY AUTOINCREMENT", this pattern
  // would no longer match, and PostgreSQL does not know AUTOINCREMENT.
  replaceAll("INTEGER PRIMARY KEY AUTOINCREMENT",
             "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
  // The blanks on both sides keep the match to the whole word. They also mean that a type followed
  // directly by a comma or a line end stays INTEGER, which has 32 bits in PostgreSQL; the
  // migrations passed through here write "INTEGER NOT NULL", which matches. A BIGINT already in
  // the text, as in GuessKey, passes unchanged.
  replaceAll(" INTEGER ", " BIGINT ");
  return text;
}

// For a migration whose SQL both databases accept once integer types and row numbering are
// translated. Anything else that differs, such as trigger bodies or ADD COLUMN IF NOT EXISTS,
// needs its two texts written out, as versions 1 and 6 do.
Schema::Migration both(int version, std::string_view sqlite) {
  return {version, std::string(sqlite), forPostgresql(sqlite)};
}

}  // namespace

// Versions must rise through the list, since prepare() takes the last entry's number as the newest
// one known. Version 1 for SQLite puts the tables before the start text: sqlite_sequence exists
// only once a table with AUTOINCREMENT has been made, and the LevelBest fill reads Meta,
// ExamAttempt and ExamScope. Version 6 does nothing on SQLite, so that both kinds record the same
// numbers; there the Explanation column comes from version 1 or from the check near the end of
// prepare().
const std::vector<Schema::Migration>& Schema::migrations() {
  // Append only: a migration once released is never edited, a change is a
  // new one. Each runs in its own transaction.
  static const std::vector<Migration> list = {
      {1, std::string(kSqliteTables) + std::string(kSqliteStart), std::string(kPostgresqlTables)},
      both(2, kSessions),
      both(3, kGuessKeys),
      both(4, kProviderAndReview),
      both(5, kKnownCallers),
      // The items' explanations (an SQLite file gets the column at start-up
      // when its first migration predates it).
      {6, "SELECT 1;",
       "ALTER TABLE AssessmentItem ADD COLUMN IF NOT EXISTS Explanation TEXT NOT NULL DEFAULT '';"},
  };
  // Built on the first call and kept for the life of the process, so the reference stays valid.
  return list;
}

bool Schema::prepare(Database& db, std::string& error) {
  return prepare(db, migrations(), error);
}

// Works in separate transactions: one for the version table, one per migration, one for the
// catalogue. If version 4 fails, versions 1 to 3 stay applied and recorded, and the next start
// goes on at 4. A start with nothing new to apply still passes through the version check and
// reloads the catalogue. On false, error holds the reason and the later steps have not run.
bool Schema::prepare(Database& db, const std::vector<Migration>& list, std::string& error) {
  // back() on an empty vector is undefined, hence the test. With an empty list the loop below does
  // not run and only the version table and the catalogue are handled.
  const int known = list.empty() ? 0 : list.back().version;
  {
    // Committed before the loop, because each pass there begins by reading this table.
    Transaction tx(db);
    // This text runs on both kinds, so it keeps to words both accept. IF NOT EXISTS makes it
    // harmless on each later start.
    tx.script(
        "CREATE TABLE IF NOT EXISTS SchemaMigration (Version BIGINT PRIMARY KEY NOT NULL, "
        "AppliedAt BIGINT NOT NULL)");
    if (!tx.commit()) {
      error = tx.error();
      return false;
    }
  }
  for (const Migration& m : list) {
    Transaction tx(db);
    // Over an empty table MAX gives NULL, the case of a new database, so newest is tested before
    // it is compared.
    const auto newest = tx.scalar("SELECT MAX(Version) FROM SchemaMigration");
    // Asked before newest is used, so that a failed read is not taken for a database without
    // migrations.
    if (!tx.ok()) {
      error = tx.error();
      return false;
    }
    // With 6 known, a database at 7 is refused in the first pass, before any migration has run;
    // one at 4 goes on and gets 5 and 6. Running older code on a newer schema could write rows
    // that break its rules.
    if (newest && *newest > known) {
      error = "the database has schema version " + std::to_string(*newest) +
              ", newer than this server knows (" + std::to_string(known) +
              "): start a newer server, or give it another database";
      return false;
    }
    // Looks for this very version and does not compare with the newest, so a gap is filled: with
    // 1, 2 and 4 recorded, 3 still runs. The transaction has only read at this point, so leaving
    // it without a commit loses nothing.
    if (tx.scalar("SELECT 1 FROM SchemaMigration WHERE Version = ?", m.version)) continue;
    tx.script(db.kind() == Database::Kind::Sqlite ? m.sqlite : m.postgresql);
    // The record goes into the same transaction as the change, so both are kept or neither is.
    // Recorded separately, a stop between the two would make the next start run the text again,
    // and a plain CREATE TABLE such as Session's would fail because the table is there. AppliedAt
    // is for people to read; the choice of what to run uses Version alone.
    tx.exec("INSERT INTO SchemaMigration(Version, AppliedAt) VALUES (?, ?)", m.version,
            static_cast<std::int64_t>(std::time(nullptr)));
    // The results of script and exec above are not looked at one by one; the outcome is judged
    // here, and the message names the version that failed.
    if (!tx.commit()) {
      error = "migration " + std::to_string(m.version) + ": " + tx.error();
      return false;
    }
  }
  // The level catalogue is the shared file's, reloaded at every start.
  Transaction tx(db);
  // A file from before the items' explanations gets the column (a fresh
  // one has it from its first migration).
  if (db.kind() == Database::Kind::Sqlite &&
      !tx.scalar("SELECT 1 FROM pragma_table_info('AssessmentItem') WHERE name = 'Explanation'"))
    tx.exec("ALTER TABLE AssessmentItem ADD COLUMN Explanation TEXT NOT NULL DEFAULT ''");
  // Emptied first so that a level dropped from the shared file does not linger and the ids can be
  // inserted again. Delete and reload share one transaction, so a failed reload keeps the previous
  // catalogue. ExamScope and LevelBest hold level ids without a foreign key to this table, which
  // lets the rows go while exams still name them; a level's id therefore has to keep its meaning
  // from one catalogue to the next.
  tx.exec("DELETE FROM RelationGameLevelandStage");
  // One text serves both database kinds, unlike the migrations, so the catalogue has to stay
  // within SQL that both understand.
  tx.script(CatalogueSql::text());
  if (!tx.commit()) {
    error = "level catalogue: " + tx.error();
    return false;
  }
  // Reached only after the catalogue's commit; error is left as the caller passed it.
  return true;
}

}  // namespace zaviro::devserver
