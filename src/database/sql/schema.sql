-- Schema of the packaged database file. Declared types make SQLite keep each
-- value in the storage class its readers expect (an integer written to a REAL
-- column is stored as a real).

CREATE TABLE UserPreferences (
  Id INTEGER PRIMARY KEY NOT NULL,
  CatPreferenceId INTEGER NOT NULL UNIQUE,
  Value TEXT NOT NULL
);

CREATE TABLE UserLoginInfo (
  Id INTEGER PRIMARY KEY NOT NULL,
  UserProfileId INTEGER NOT NULL,
  Email TEXT NOT NULL,
  ActivationCode TEXT NOT NULL DEFAULT '',
  IsVerified INTEGER NOT NULL DEFAULT 0,
  CatExamModuleId INTEGER NOT NULL DEFAULT 0,
  IsLastLogin INTEGER NOT NULL DEFAULT 0,
  AuthenticationType INTEGER,
  SocialType INTEGER,
  SocialUserId TEXT
);

CREATE TABLE UserProfile (
  Id INTEGER,
  FullName TEXT,
  ContactEmail TEXT,
  Picture TEXT,
  CellNo TEXT,
  CurrentYearId INTEGER,
  CurrentSemesterId INTEGER,
  CurrentUserPreparationTypeId INTEGER,
  CurrInfoId INTEGER,
  PhoneNo TEXT
);

CREATE TABLE RelationGameLevelandStage (
  Id INTEGER PRIMARY KEY NOT NULL,
  CatGameStageId INTEGER NOT NULL,
  CatGameLevelId INTEGER NOT NULL,
  TotalNoofQuestion INTEGER NOT NULL,
  NoofSection INTEGER NOT NULL,
  TimeforSection REAL NOT NULL,
  TotalTime REAL NOT NULL,
  IsCustomize INTEGER NOT NULL DEFAULT 0,
  RelationCourseandsemesterId INTEGER NOT NULL DEFAULT 0,
  HighestScorer INTEGER,
  HighestScore REAL
);

CREATE TABLE UserAttempts (
  Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  UserProfileId INTEGER NOT NULL,
  RelationGameLevelandStageId INTEGER NOT NULL,
  ExamAttemptId INTEGER,
  ExamScopeMainId INTEGER,
  MyScore REAL,
  LevelStatus INTEGER NOT NULL,
  ConsumedTimeMinutePart INTEGER,
  ConsumedTimeSecondPart INTEGER,
  AttemptedSection INTEGER
);

CREATE TABLE ExamAttempt (
  Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  UserProfileId INTEGER NOT NULL,
  RelationGameLevelandStageId INTEGER NOT NULL,
  ExamScopeMainId INTEGER NOT NULL,
  AssessmentItemId INTEGER NOT NULL,
  ItemOrder INTEGER NOT NULL,
  AssessmentItemVignetteId INTEGER NOT NULL,
  IsPairedItem INTEGER NOT NULL,
  ExamAttemptId INTEGER NOT NULL,
  SrNo INTEGER NOT NULL,
  ReplyOptionId INTEGER,
  CourseExpertyId INTEGER
);

CREATE TABLE QuestionOfTheDayAttempt (
  Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  UserProfileId INTEGER NOT NULL,
  QuestionOfTheDayId INTEGER NOT NULL,
  nAssessmentItemId INTEGER NOT NULL,
  ReplyId INTEGER NOT NULL,
  ReplyDate TEXT NOT NULL
);

CREATE TABLE ItemDetail (
  Question TEXT NOT NULL,
  Stem TEXT NOT NULL,
  Option1Text TEXT NOT NULL,
  Option1Id INTEGER NOT NULL,
  Option2Text TEXT NOT NULL,
  Option2Id INTEGER NOT NULL,
  Option3Text TEXT NOT NULL,
  Option3Id INTEGER NOT NULL,
  Option4Text TEXT NOT NULL,
  Option4Id INTEGER NOT NULL
);

-- A user's rows of one level are looked up by every level screen and replaced
-- by the synchronisation; a generated exam's questions are replaced by scope.
CREATE INDEX UserAttempts_UserLevel ON UserAttempts (UserProfileId, RelationGameLevelandStageId);
CREATE INDEX ExamAttempt_UserLevel ON ExamAttempt (UserProfileId, RelationGameLevelandStageId);
CREATE INDEX ExamAttempt_Scope ON ExamAttempt (ExamScopeMainId);

-- This copy of the file, as an installation: one row, made on first use and
-- never shipped. A copy made afresh is a new installation to the server,
-- which then sends the user's whole progress again.
CREATE TABLE DeviceInstallation (
  Id INTEGER PRIMARY KEY NOT NULL,
  InstallationId TEXT NOT NULL
);
