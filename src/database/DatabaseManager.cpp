/*
 * Keeps the app's local SQLite data: logins, profiles, preferences, levels, attempts, exam items
 * and the question of the day. Database operations hand a lambda to run(), which readies the
 * working copy through BuildSqlDB, opens a connection, runs the lambda in one transaction and
 * applies queued password changes just before the commit. Passwords live in the platform's
 * credential store under a key made from the login id, not in the tables read here. The session
 * supplies the signed-in login and the opened level. pathDB, CanExQuery and replacementFailed_
 * carry the state of the working copy from one operation to the next.
 */
#include "database/DatabaseManager.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>
#include <unordered_map>

#include "database/CredentialChanges.h"
#include "database/RowReader.h"
#include "database/WorkingCopy.h"
#include "database/sqlite/SqliteConnection.h"
#include "database/sqlite/SqliteStatement.h"
#include "database/sqlite/SqliteTransaction.h"
#include "wire/Enumerations.h"
#include "wire/PercentEncoding.h"

namespace zaviro::db {

namespace fs = std::filesystem;
namespace LevelStatusValues = wire::Enumerations::LevelStatus;
namespace CatUserPreference = wire::Enumerations::CatUserPreference;

namespace {

constexpr const char* kNotPrepared = "DB not prepared";

// The trailing space is part of the text: callers append their own WHERE clause to it. The
// password is no column here; readLoginInfo adds it from the credential store.
constexpr const char* kSelectLoginInfo =
    "SELECT Id, UserProfileId, Email, ActivationCode, IsVerified, CatExamModuleId, "
    "AuthenticationType, SocialType, SocialUserId FROM UserLoginInfo ";

// The work depends only on the typed password's length: the stored one is
// laid into a buffer of that length, and the length check is folded in
// without an early exit.
bool equalInConstantTime(const std::string& stored, const std::string& typed) {
  static const bool initialised = sodium_init() >= 0;
  (void)initialised;
  // Zero-filled, so a shorter stored password leaves a tail of zero bytes. Stored "abc" against
  // typed "abcde" is laid out as a, b, c, 0, 0 and differs in content; stored "abcdef" against
  // typed "abc" is cut to "abc", agrees in content, and is turned down by the length check alone.
  std::string laid(typed.size(), '\0');
  std::memcpy(laid.data(), stored.data(), std::min(stored.size(), typed.size()));
  const bool sameContent = sodium_memcmp(laid.data(), typed.data(), typed.size()) == 0;
  const bool sameLength = stored.size() == typed.size();
  // Wipes this copy of the stored password before the string frees its memory; sodium_memzero is
  // not optimised away as a plain memset could be.
  sodium_memzero(laid.data(), laid.size());
  return sameLength & sameContent;
}

// The level status a server entry stands for.
std::int32_t levelStatusFromServer(const wire::UserAttempts& entry) {
  switch (entry.Status) {
    case 1:
      return LevelStatusValues::INPROGRESS;
    case 2:
      return LevelStatusValues::COMPLETED;
    case 0:
      // Status 0 covers two cases, told apart by the ids: attempt 0 with scope 12 gives AVAILABLE,
      // while attempt 0 with scope 0, or a non-zero attempt, gives LOCKED.
      return entry.ExamAttemptId == 0 && entry.ExamScopeMainId != 0 ? LevelStatusValues::AVAILABLE
                                                                    : LevelStatusValues::LOCKED;
    default:
      return LevelStatusValues::LOCKED;
  }
}

// Integer columns hold 32-bit values (their reads are 32-bit).
bool fitsStoredId(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

// The top scorer text of a level record as the number the column keeps: ""
// is 0, a decimal integer is itself, anything else (such as "N/A", or an id
// beyond the column's range) is unknown.
std::optional<std::int64_t> scorerNumber(const std::string& text) {
  // Spaces and tabs alone count as empty text and give 0. For " 42 " begin is 1 and end is 3, so
  // the parse sees just the two digits.
  auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return 0;
  auto end = text.find_last_not_of(" \t") + 1;
  std::int64_t value = 0;
  // from_chars skips no blanks, takes a minus but no plus sign, and reports a number too large for
  // 64 bits through ec. It stops at the first character it cannot use, so the test of ptr against
  // the end is what rejects "12a". "3000000000" parses, then fails fitsStoredId.
  auto [ptr, ec] = std::from_chars(text.data() + begin, text.data() + end, value);
  if (ec != std::errc() || ptr != text.data() + end || !fitsStoredId(value)) return std::nullopt;
  return value;
}

}  // namespace

DatabaseManager::DatabaseManager(platform::Platform& platform, DatabaseSession& session)
    : platform_(platform), session_(session) {}

// The key depends on the login id alone, so two login rows with the same e-mail have separate
// password entries, and both must be written when the password changes.
std::string DatabaseManager::passwordKey(std::int64_t userLoginInfoId) {
  return platform::passwordKey(userLoginInfoId);
}

void DatabaseManager::logError(std::string_view operation, std::string_view message) {
  platform_.log.warning(std::string(operation) + ": " + std::string(message));
}

// --- The working copy ---

bool DatabaseManager::BuildSqlDB(const std::string& dbName) {
  // Decides at the start of an operation what stands at pathDB: an existing copy is kept, a newer
  // packaged file replaces it with the user's rows carried over, and a missing or unusable one
  // gives way to a fresh copy. True means that there is a file at pathDB to work with; it does not
  // say whether anything was copied.
  platform::Files& files = platform_.files;
  pathDB = files.dataFolder() / dbName;
  const fs::path source = files.assetsFolder() / dbName;
  // CanExQuery is cleared below when the packaged file is missing or unreadable. While it is false
  // each call ends here, and run() logs that the database is not prepared.
  if (!CanExQuery) return false;

  bool haveCopy = files.exists(pathDB);
  if (haveCopy) {
    std::string reason;
    if (!WorkingCopy::looksLikeDatabase(pathDB, reason)) {
      std::string error;
      auto backup = WorkingCopy::moveAside(pathDB, error);
      if (backup) {
        platform_.log.warning("The database working copy cannot be used (" + reason +
                              "); kept as " + backup->filename().string() +
                              ", starting again from the packaged file");
      } else {
        platform_.log.warning("The database working copy cannot be used (" + reason + "); " +
                              error);
      }
      // Cleared even if the file could not be moved aside: the steps below then write the packaged
      // file to the same path.
      haveCopy = false;
    }
  }
  if (haveCopy) {
    // A source that cannot be examined (inside a package) is never later.
    auto sourceTime = files.lastWriteTimeUtc(source);
    auto copyTime = files.lastWriteTimeUtc(pathDB);
    // Equal times count as up to date, which keepNotOlderThan relies on when it gives the copy the
    // source's own time. If either time is unknown the existing copy stays in use.
    if (!sourceTime || !copyTime || *sourceTime <= *copyTime) return true;
  }

  // A path with a scheme in it names an entry inside a package, so its bytes are read through the
  // platform and written out. An existing copy is kept on this route, whatever the times say.
  if (source.string().find("://") != std::string::npos) {
    if (haveCopy) return true;
    auto bytes = files.readFile(source);
    if (!bytes) {
      CanExQuery = false;
      return false;
    }
    std::error_code ec;
    fs::remove(WorkingCopy::journalOf(pathDB), ec);
    std::string error;
    if (!files.writeFile(pathDB, *bytes, error)) {
      logError("BuildSqlDB", error);
      return false;
    }
    return true;
  }

  if (!files.exists(source)) {
    CanExQuery = false;
    platform_.log.warning("The database file " + dbName +
                          " is missing from the packaged assets folder");
    return false;
  }
  bool ready = false;
  if (!haveCopy) {
    putFreshCopy(source, ready);
    return ready;
  }
  // After one failed replacement the older copy goes on serving, instead of the whole copy and
  // carry-over being repeated at each operation.
  if (replacementFailed_) return true;
  return replaceWithNewerPackage(source);
}

// Called when there is no usable working copy, so no rows have to be carried. A failed copy leaves
// CanExQuery as it was, and the next operation tries again.
void DatabaseManager::putFreshCopy(const fs::path& source, bool& ready) {
  // A journal left without its database would be applied to the new file.
  std::error_code ec;
  fs::remove(WorkingCopy::journalOf(pathDB), ec);
  std::string error;
  if (!platform_.files.copy(source, pathDB, error)) {
    logError("BuildSqlDB", error);
    ready = false;
    return;
  }
  keepNotOlderThan(source);
  ready = true;
}

// The return value says whether a file still stands at pathDB, not whether the newer one took
// over: a failed copy or carry-over returns true, since the older working copy is untouched. Each
// failure also sets replacementFailed_, which keeps BuildSqlDB from coming back here.
bool DatabaseManager::replaceWithNewerPackage(const fs::path& source) {
  // The newer file is made ready beside the working copy and renamed over it
  // only once it holds the user's rows: a failure at any point leaves the
  // working copy as it was.
  const fs::path fresh = pathDB.string() + ".new";
  std::error_code ec;
  // An earlier attempt that was cut short may have left the .new file or its journal; neither may
  // mix with the file copied now.
  fs::remove(fresh, ec);
  fs::remove(WorkingCopy::journalOf(fresh), ec);
  std::string error;
  if (!platform_.files.copy(source, fresh, error)) {
    logError("BuildSqlDB", "the newer packaged database file cannot be copied: " + error);
    replacementFailed_ = true;
    return true;
  }

  // Three outcomes follow. Failed drops the new file and keeps the old one in use; OldUnreadable
  // moves the old one aside and starts from the packaged file; any other result means that the new
  // file is ready to take the old one's place.
  auto carried = WorkingCopy::carryUserRows(fresh, pathDB, error);
  if (carried == WorkingCopy::CarryResult::Failed) {
    logError("BuildSqlDB",
             "the user's rows cannot be carried into the newer packaged database file, the "
             "current copy stays in use: " +
                 error);
    fs::remove(fresh, ec);
    fs::remove(WorkingCopy::journalOf(fresh), ec);
    replacementFailed_ = true;
    return true;
  }
  if (carried == WorkingCopy::CarryResult::OldUnreadable) {
    std::string moveError;
    auto backup = WorkingCopy::moveAside(pathDB, moveError);
    platform_.log.warning("The database working copy cannot be read (" + error + "); " +
                          (backup ? "kept as " + backup->filename().string() : moveError) +
                          ", starting again from the packaged file");
  } else {
    // SQLite finds a journal by the name of its database. The old copy's journal has to go before
    // the rename, or it would be taken for the journal of the new file.
    fs::remove(WorkingCopy::journalOf(pathDB), ec);
  }

  fs::rename(fresh, pathDB, ec);
  if (ec) {
    logError("BuildSqlDB",
             "the newer packaged database file cannot take the working copy's "
             "place: " +
                 ec.message());
    fs::remove(fresh, ec);
    replacementFailed_ = true;
    // The old file may already have been moved aside in the unreadable case, so its presence is
    // looked up instead of assumed.
    return fs::exists(pathDB, ec);
  }
  keepNotOlderThan(source);
  return true;
}

bool DatabaseManager::copyPackaged(const fs::path& source, const fs::path& target,
                                   std::string& error) {
  if (source.string().find("://") == std::string::npos) {
    return platform_.files.copy(source, target, error);
  }
  auto bytes = platform_.files.readFile(source);
  if (!bytes) {
    error = "the packaged database file cannot be read";
    return false;
  }
  return platform_.files.writeFile(target, *bytes, error);
}

// False means that damage was found, even when a repaired copy is in place afterwards; true means
// that the copy is sound or that no judgement could be made. The repair builds a fresh file beside
// the damaged one, salvages rows into it, moves the damaged file aside and then renames the fresh
// one to pathDB.
bool DatabaseManager::verifyWorkingCopy() {
  try {
    if (!BuildSqlDB(DatabaseName)) return true;  // nothing there to judge
    std::string reason;
    if (WorkingCopy::isSound(pathDB, reason)) return true;

    const fs::path source = platform_.files.assetsFolder() / DatabaseName;
    const fs::path fresh = pathDB.string() + ".new";
    std::error_code ec;
    fs::remove(fresh, ec);
    fs::remove(WorkingCopy::journalOf(fresh), ec);
    std::string error;
    if (!copyPackaged(source, fresh, error)) {
      platform_.log.warning("The database working copy is damaged (" + reason +
                            ") and no fresh copy can be made: " + error);
      fs::remove(fresh, ec);
      return false;
    }
    WorkingCopy::Salvage salvage;
    if (!WorkingCopy::salvageUserRows(fresh, pathDB, salvage, error)) {
      // The fresh copy stays as packaged: better than a damaged one.
      platform_.log.warning("The user's rows cannot be written into a fresh database copy: " +
                            error);
      // The closing log line reports this count; without the reset it could name rows that are not
      // in the fresh copy.
      salvage.carried = 0;
    }
    // Unlike replaceWithNewerPackage, this stops when the old file cannot be moved: renaming over
    // it would destroy the one file that still holds the rows that could not be salvaged.
    auto backup = WorkingCopy::moveAside(pathDB, error);
    if (!backup) {
      platform_.log.warning("The database working copy is damaged (" + reason + "); " + error);
      fs::remove(fresh, ec);
      return false;
    }
    // Nothing stands at pathDB between the move and this rename. Should the rename fail, the next
    // BuildSqlDB finds no copy and starts from the packaged file.
    fs::rename(fresh, pathDB, ec);
    if (ec) {
      platform_.log.warning("A fresh database copy cannot take the damaged one's place: " +
                            ec.message());
      fs::remove(fresh, ec);
      return false;
    }
    keepNotOlderThan(source);
    platform_.log.warning("The database working copy is damaged (" + reason + "); kept as " +
                          backup->filename().string() + ", " + std::to_string(salvage.carried) +
                          " of the user's rows carried into a fresh copy, " +
                          std::to_string(salvage.lost) + " could not be read");
    return false;
  } catch (const std::exception& e) {
    logError("verifyWorkingCopy", e.what());
  } catch (...) {
    logError("verifyWorkingCopy", "unknown error");
  }
  return true;
}

// Returns the id kept in the database, making one at the first call: 16 random bytes written as 32
// hexadecimal digits. The text is empty if the operation failed, so a caller does not get an id
// that the file does not hold.
std::string DatabaseManager::installationId() {
  std::string id;
  const bool stored = run("installationId", [&](SqliteConnection& connection, CredentialChanges&) {
    // A copy from before the table existed gets it now.
    connection.execute(std::string("CREATE TABLE IF NOT EXISTS ") + WorkingCopy::InstallationTable +
                       " (Id INTEGER PRIMARY KEY NOT NULL, InstallationId TEXT NOT NULL)");
    {
      SqliteStatement read =
          connection.prepare(std::string("SELECT InstallationId FROM ") +
                             WorkingCopy::InstallationTable + " ORDER BY Id LIMIT 1");
      if (read.step()) id = read.text("InstallationId");
    }
    // Without the ok() test, a read that failed would look like a missing id and a second one
    // would be generated.
    if (!connection.ok() || !id.empty()) return;
    static const bool initialised = sodium_init() >= 0;
    (void)initialised;
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    SqliteStatement insert =
        connection.prepare(std::string("INSERT INTO ") + WorkingCopy::InstallationTable +
                           " (Id, InstallationId) VALUES (1, ?1)");
    insert.bindText(1, hex);
    if (insert.run()) id = hex;
  });
  return stored ? id : std::string();
}

void DatabaseManager::keepNotOlderThan(const fs::path& source) {
  // A packaged file dated in the future (a build machine's clock) would
  // otherwise replace the working copy on every operation.
  std::error_code ec;
  auto sourceTime = fs::last_write_time(source, ec);
  if (ec) return;
  auto copyTime = fs::last_write_time(pathDB, ec);
  // With a source time of 500 and a copy time of 300 the copy is set to 500, and BuildSqlDB's
  // comparison then finds it current. A copy that is already as late or later keeps its time.
  if (ec || copyTime >= sourceTime) return;
  fs::last_write_time(pathDB, sourceTime, ec);
}

// --- The operation pattern ---

template <class Body>
bool DatabaseManager::run(std::string_view operation, Body&& body) {
  // Common frame of the database operations. A body reports a failure through the connection, not
  // by a return value; one that returns early without an error still goes on to the commit, so
  // whatever it wrote until then is kept. Exceptions are caught and logged here, and the caller
  // sees false.
  try {
    if (!BuildSqlDB(DatabaseName)) {
      if (!CanExQuery) platform_.log.warning(kNotPrepared);
      return false;
    }
    SqliteConnection connection(pathDB);
    CredentialChanges passwords(platform_.credentials);
    {
      SqliteTransaction transaction(connection);
      body(connection, passwords);
      // The credential store takes no part in the SQLite transaction, so passwords are written
      // last, after the statements have succeeded. A failure in the store is put on the
      // connection, which makes the operation count as failed.
      if (connection.ok() && !passwords.empty()) {
        std::string error;
        if (!passwords.apply(error)) connection.fail(error);
      }
      // undo() works from the list that apply() built. If no passwords were applied, or apply()
      // has already undone them, that list is empty and the call changes nothing.
      if (!transaction.commit()) passwords.undo();
    }
    if (!connection.ok()) {
      logError(operation, connection.error());
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    logError(operation, e.what());
  } catch (...) {
    logError(operation, "unknown error");
  }
  return false;
}

// --- Start-up reads ---

std::optional<wire::UserLoginInfo> DatabaseManager::readLoginInfo(SqliteConnection& connection,
                                                                  SqliteStatement& statement) {
  std::optional<wire::UserLoginInfo> result;
  if (!statement.step()) return result;
  wire::UserLoginInfo& info = result.emplace();
  readRow(statement, info, {"AuthenticationType", "SocialType", "SocialUserId"});
  // A login without an entry in the credential store gets an empty Password, which callers cannot
  // tell from a stored empty one.
  if (connection.ok()) info.Password = platform_.credentials.get(passwordKey(info.Id)).value_or("");
  return result;
}

std::optional<wire::UserPreference> DatabaseManager::getUserPreference(
    std::int32_t CatPreferenceId) {
  std::optional<wire::UserPreference> result;
  run("getUserPreference", [&](SqliteConnection& connection, CredentialChanges&) {
    SqliteStatement statement = connection.prepare(
        "SELECT Id, CatPreferenceId, Value FROM UserPreferences WHERE CatPreferenceId = ?1");
    statement.bindInt(1, CatPreferenceId);
    if (!statement.step()) return;
    readRow(statement, result.emplace());
  });
  return result;
}

std::optional<wire::UserLoginInfo> DatabaseManager::getLastUserLoginInfo() {
  std::optional<wire::UserLoginInfo> result;
  run("getLastUserLoginInfo", [&](SqliteConnection& connection, CredentialChanges&) {
    SqliteStatement statement = connection.prepare(std::string(kSelectLoginInfo) +
                                                   "WHERE IsLastLogin = 1 ORDER BY Id LIMIT 1");
    result = readLoginInfo(connection, statement);
  });
  return result;
}

std::optional<wire::UserProfile> DatabaseManager::getUserProfile(std::int64_t UserProfileId) {
  std::optional<wire::UserProfile> result;
  run("getUserProfile", [&](SqliteConnection& connection, CredentialChanges&) {
    SqliteStatement statement = connection.prepare(
        "SELECT Id, FullName, ContactEmail, Picture, CellNo, CurrentYearId, CurrentSemesterId, "
        "CurrentUserPreparationTypeId, CurrInfoId, PhoneNo FROM UserProfile WHERE Id = ?1 "
        "LIMIT 1");
    statement.bindInt(1, UserProfileId);
    if (!statement.step()) return;
    readRow(statement, result.emplace(), Nulls::Allowed);
  });
  return result;
}

// --- Preferences ---

void DatabaseManager::UpdateUserPreferred(std::int32_t PreferenceValue,
                                          std::int32_t CatPreferenceId) {
  run("UpdateUserPreferred", [&](SqliteConnection& connection, CredentialChanges&) {
    // An update alone: a category without a row in UserPreferences stays without one.
    SqliteStatement statement =
        connection.prepare("UPDATE UserPreferences SET Value = ?1 WHERE CatPreferenceId = ?2");
    // Values are written as text throughout these preference methods, so a number goes in as its
    // decimal digits, 3 as "3".
    statement.bindText(1, std::to_string(PreferenceValue)).bindInt(2, CatPreferenceId);
    statement.run();
  });
}

void DatabaseManager::UpdateRememberMe(bool RememberMe) {
  run("UpdateRememberMe", [&](SqliteConnection& connection, CredentialChanges&) {
    SqliteStatement statement =
        connection.prepare("UPDATE UserPreferences SET Value = ?1 WHERE CatPreferenceId = ?2");
    // The switch is kept as "1" or "0". SyncUserExamInformation sets it back to "0" when the
    // account's sign-in type changes.
    statement.bindText(1, RememberMe ? "1" : "0").bindInt(2, CatUserPreference::AUTOLOGIN);
    statement.run();
  });
}

void DatabaseManager::UpdateFillLogin(bool FillLogin) {
  run("UpdateFillLogin", [&](SqliteConnection& connection, CredentialChanges&) {
    SqliteStatement statement =
        connection.prepare("UPDATE UserPreferences SET Value = ?1 WHERE CatPreferenceId = ?2");
    statement.bindText(1, FillLogin ? "1" : "0").bindInt(2, CatUserPreference::FILLLOGIN);
    statement.run();
  });
}

void DatabaseManager::UpdateUserPreferredModule(std::int32_t ModuleId, std::int64_t UserProfileId) {
  run("UpdateUserPreferredModule", [&](SqliteConnection& connection, CredentialChanges&) {
    // The chosen module is held in two places, the preference and the profile's login rows.
    // Writing both in one transaction keeps them from drifting apart if the second write fails.
    SqliteStatement preference =
        connection.prepare("UPDATE UserPreferences SET Value = ?1 WHERE CatPreferenceId = ?2");
    preference.bindText(1, std::to_string(ModuleId)).bindInt(2, CatUserPreference::PREFERREDEXAM);
    preference.run();
    SqliteStatement logins = connection.prepare(
        "UPDATE UserLoginInfo SET CatExamModuleId = ?1 WHERE UserProfileId = ?2");
    logins.bindInt(1, ModuleId).bindInt(2, UserProfileId);
    logins.run();
  });
}

// --- Login records ---

std::optional<wire::UserLoginInfo> DatabaseManager::getUserLoginInfo(std::int64_t UserloginInfoId) {
  std::optional<wire::UserLoginInfo> result;
  run("getUserLoginInfo", [&](SqliteConnection& connection, CredentialChanges&) {
    SqliteStatement statement =
        connection.prepare(std::string(kSelectLoginInfo) + "WHERE Id = ?1 LIMIT 1");
    statement.bindInt(1, UserloginInfoId);
    result = readLoginInfo(connection, statement);
  });
  return result;
}

std::int64_t DatabaseManager::LocalAuthentication(const std::string& userName,
                                                  const std::string& password) {
  // Stays 0 unless a password matches, and 0 is also the answer when the operation fails. The
  // search runs in two stages: the table gives the ids whose e-mail matches, then the credential
  // store gives the password of each.
  std::int64_t matched = 0;
  bool ok = run("LocalAuthentication", [&](SqliteConnection& connection, CredentialChanges&) {
    // NOCASE folds ASCII letters only; every other character must match as typed.
    std::vector<std::int64_t> candidates;
    {
      SqliteStatement statement = connection.prepare(
          "SELECT Id FROM UserLoginInfo WHERE Email = ?1 COLLATE NOCASE ORDER BY Id");
      statement.bindText(1, userName);
      while (statement.step()) candidates.push_back(statement.integer("Id"));
    }
    // An empty password is refused here, and an empty stored one in the loop, so a login whose
    // password was stored as empty cannot be entered by leaving the field blank.
    if (!connection.ok() || password.empty()) return;
    for (std::int64_t id : candidates) {
      std::optional<std::string> stored = platform_.credentials.get(passwordKey(id));
      if (stored && !stored->empty() && equalInConstantTime(*stored, password)) {
        matched = id;
        break;
      }
    }
    if (matched == 0) return;
    // In SQLite a comparison yields 1 or 0, so one statement sets the flag on the matched row and
    // clears it elsewhere: with ids 3 and 7 and a match on 7, they get 0 and 1.
    SqliteStatement flag = connection.prepare("UPDATE UserLoginInfo SET IsLastLogin = (Id = ?1)");
    flag.bindInt(1, matched);
    flag.run();
  });
  // A match is withheld if the flag could not be stored or the commit failed.
  return ok ? matched : 0;
}

std::optional<wire::UserLoginInfo> DatabaseManager::LocalSocialUserIdAuthentication(
    const std::string& SocialUserId, std::int32_t SocialType) {
  std::optional<wire::UserLoginInfo> result;
  // An empty social id is what e-mail accounts hold: it identifies nobody.
  if (SocialUserId.empty()) {
    // The empty body still passes through run(), so the working copy is made ready and trouble
    // with it is logged, as for a search that does take place.
    run("LocalSocialUserIdAuthentication", [](SqliteConnection&, CredentialChanges&) {});
    return result;
  }
  run("LocalSocialUserIdAuthentication", [&](SqliteConnection& connection, CredentialChanges&) {
    SqliteStatement statement = connection.prepare(
        "SELECT Id, Email FROM UserLoginInfo WHERE SocialUserId = ?1 AND SocialType = ?2 "
        "ORDER BY Id LIMIT 1");
    statement.bindText(1, SocialUserId).bindInt(2, SocialType);
    if (!statement.step()) return;
    // Id, Email and Password are filled in; the other members keep their defaults, so this is no
    // full login record such as getUserLoginInfo returns.
    wire::UserLoginInfo& info = result.emplace();
    info.Id = statement.integer("Id");
    info.Email = statement.text("Email");
    if (connection.ok()) {
      info.Password = platform_.credentials.get(passwordKey(info.Id)).value_or("");
    }
  });
  return result;
}

std::int64_t DatabaseManager::SetLAstLoginFlagByUserLoginInfoId(std::int64_t UserLoginInfoId) {
  bool ok = run("SetLAstLoginFlagByUserLoginInfoId",
                [&](SqliteConnection& connection, CredentialChanges&) {
                  // Id 0 stands for no login. Without this return the update would clear the flag
                  // on rows with any other id, and the last login would be forgotten.
                  if (UserLoginInfoId == 0) return;
                  SqliteStatement statement =
                      connection.prepare("UPDATE UserLoginInfo SET IsLastLogin = (Id = ?1)");
                  statement.bindInt(1, UserLoginInfoId);
                  statement.run();
                });
  return ok ? UserLoginInfoId : 0;
}

void DatabaseManager::UpdateUserVerificationStatus(bool IsVerified) {
  run("UpdateUserVerificationStatus", [&](SqliteConnection& connection, CredentialChanges&) {
    // The session is asked inside the body, and with nobody signed in nothing is written. The
    // update goes by profile, so it reaches each login row of that profile.
    const wire::UserLoginInfo* login = session_.signedInLogin();
    if (login == nullptr) return;
    SqliteStatement statement =
        connection.prepare("UPDATE UserLoginInfo SET IsVerified = ?1 WHERE UserProfileId = ?2");
    statement.bindInt(1, IsVerified ? 1 : 0).bindInt(2, login->UserProfileId);
    statement.run();
  });
}

void DatabaseManager::UpdateUserPassword(const std::string& NewPassword) {
  run("UpdateUserPassword", [&](SqliteConnection& connection, CredentialChanges& passwords) {
    const wire::UserLoginInfo* login = session_.signedInLogin();
    if (login == nullptr) return;
    SqliteStatement statement = connection.prepare("SELECT Id FROM UserLoginInfo WHERE Id = ?1");
    statement.bindInt(1, login->Id);
    // The SELECT makes sure that the login row exists, so no password entry is created for a login
    // this file does not hold. The change is queued here and reaches the credential store when
    // run() applies it.
    if (statement.step()) passwords.set(passwordKey(login->Id), NewPassword);
  });
}

void DatabaseManager::UpdateSocialDataAndPasswordByEmail(
    const wire::UserLoginInfo& oUserLoginInfo) {
  run("UpdateSocialDataAndPasswordByEmail", [&](SqliteConnection& connection,
                                                CredentialChanges& passwords) {
    // The table is updated by e-mail but passwords are keyed by login id, so the ids are collected
    // first. No matching row means that neither the table nor the credential store is touched.
    std::vector<std::int64_t> ids;
    {
      SqliteStatement rows = connection.prepare("SELECT Id FROM UserLoginInfo WHERE Email = ?1");
      rows.bindText(1, oUserLoginInfo.Email);
      while (rows.step()) ids.push_back(rows.integer("Id"));
    }
    if (ids.empty()) return;
    SqliteStatement update = connection.prepare(
        "UPDATE UserLoginInfo SET AuthenticationType = ?1, SocialType = ?2, "
        "SocialUserId = ?3 WHERE Email = ?4");
    update.bindInt(1, oUserLoginInfo.AuthenticationType)
        .bindInt(2, oUserLoginInfo.SocialType)
        .bindText(3, oUserLoginInfo.SocialUserId)
        .bindText(4, oUserLoginInfo.Email);
    update.run();
    // Each row with this e-mail gets the same password under its own key. If one of the writes
    // fails, apply() puts back those already made.
    for (std::int64_t id : ids) passwords.set(passwordKey(id), oUserLoginInfo.Password);
  });
}

void DatabaseManager::insertUserLoginInfo(const wire::UserLoginInfo& oUserLoginInfo) {
  run("insertUserLoginInfo", [&](SqliteConnection& connection, CredentialChanges& passwords) {
    // Writes a login whether or not its row exists and makes it the last login. An existing row
    // keeps its stored UserProfileId and Email, which the UPDATE does not name.
    const wire::UserLoginInfo& r = oUserLoginInfo;
    bool exists = false;
    {
      SqliteStatement find = connection.prepare("SELECT Id FROM UserLoginInfo WHERE Id = ?1");
      find.bindInt(1, r.Id);
      exists = find.step();
    }
    // A failed lookup also leaves exists false. Stopping here keeps that from being treated as a
    // missing row.
    if (!connection.ok()) return;
    SqliteStatement clear = connection.prepare("UPDATE UserLoginInfo SET IsLastLogin = 0");
    clear.run();
    if (exists) {
      SqliteStatement update = connection.prepare(
          "UPDATE UserLoginInfo SET ActivationCode = ?1, IsVerified = ?2, IsLastLogin = 1, "
          "CatExamModuleId = ?3, AuthenticationType = ?4, SocialType = ?5, SocialUserId = ?6 "
          "WHERE Id = ?7");
      update.bindText(1, r.ActivationCode)
          .bindInt(2, r.IsVerified ? 1 : 0)
          .bindInt(3, r.CatExamModuleId)
          .bindInt(4, r.AuthenticationType)
          .bindInt(5, r.SocialType)
          .bindText(6, r.SocialUserId)
          .bindInt(7, r.Id);
      update.run();
    } else {
      SqliteStatement insert = connection.prepare(
          "INSERT INTO UserLoginInfo (Id, UserProfileId, Email, ActivationCode, IsVerified, "
          "CatExamModuleId, IsLastLogin, AuthenticationType, SocialType, SocialUserId) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?8, ?9)");
      insert.bindInt(1, r.Id)
          .bindInt(2, r.UserProfileId)
          .bindText(3, r.Email)
          .bindText(4, r.ActivationCode)
          .bindInt(5, r.IsVerified ? 1 : 0)
          .bindInt(6, r.CatExamModuleId)
          .bindInt(7, r.AuthenticationType)
          .bindInt(8, r.SocialType)
          .bindText(9, r.SocialUserId);
      insert.run();
    }
    // Queued even when empty, which replaces an older password; LocalAuthentication does not
    // accept an empty one.
    passwords.set(passwordKey(r.Id), r.Password);
  });
}

// --- Profiles ---

void DatabaseManager::insertUserProfile(const wire::UserProfile& oUserProfile) {
  run("insertUserProfile", [&](SqliteConnection& connection, CredentialChanges&) {
    const wire::UserProfile& p = oUserProfile;
    bool exists = false;
    {
      SqliteStatement find = connection.prepare("SELECT Id FROM UserProfile WHERE Id = ?1");
      find.bindInt(1, p.Id);
      exists = find.step();
    }
    if (!connection.ok()) return;
    // Both statements number their parameters alike, ?1 the Id and ?2 to ?10 the columns, so one
    // chain of binds serves either. A new column needs the same number in both.
    SqliteStatement write = connection.prepare(
        exists ? "UPDATE UserProfile SET FullName = ?2, ContactEmail = ?3, Picture = ?4, "
                 "CellNo = ?5, CurrentYearId = ?6, CurrentSemesterId = ?7, "
                 "CurrentUserPreparationTypeId = ?8, CurrInfoId = ?9, PhoneNo = ?10 "
                 "WHERE Id = ?1"
               : "INSERT INTO UserProfile (Id, FullName, ContactEmail, Picture, CellNo, "
                 "CurrentYearId, CurrentSemesterId, CurrentUserPreparationTypeId, CurrInfoId, "
                 "PhoneNo) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    write.bindInt(1, p.Id)
        .bindText(2, p.FullName)
        .bindText(3, p.ContactEmail)
        .bindText(4, p.Picture)
        .bindText(5, p.CellNo)
        .bindInt(6, p.CurrentYearId)
        .bindInt(7, p.CurrentSemesterId)
        .bindInt(8, p.CurrentUserPreparationTypeId)
        .bindInt(9, p.CurrInfoId)
        .bindText(10, p.PhoneNo);
    write.run();
  });
}

// --- Reading levels ---

wire::RelationGameLevelandStage DatabaseManager::GetRelationGameLevelandStageById(
    std::int64_t RelationGameLevelandStageId, std::int64_t UserProfileId) {
  // Joins two sources by hand: the catalogue row, which is not tied to a user, and the attempt row
  // of this user, whose columns are laid over it. An unknown level id gives back a default record.
  wire::RelationGameLevelandStage level;
  run("GetRelationGameLevelandStageById", [&](SqliteConnection& connection, CredentialChanges&) {
    // The alias keeps the stored number apart from the record's HighestScorer, which is text and
    // is filled separately below.
    SqliteStatement catalogue = connection.prepare(
        "SELECT Id, CatGameStageId, CatGameLevelId, TotalNoofQuestion, NoofSection, "
        "TimeforSection, TotalTime, IsCustomize, RelationCourseandsemesterId, "
        "HighestScorer AS HighestScorerId, HighestScore FROM RelationGameLevelandStage "
        "WHERE Id = ?1");
    catalogue.bindInt(1, RelationGameLevelandStageId);
    if (!catalogue.step()) return;
    readRow(catalogue, level, {"HighestScore"});
    // The record carries the scorer as text; the file keeps its id.
    if (catalogue.isNull("HighestScorerId")) {
      level.HighestScorer = "N/A";
    } else {
      std::int32_t scorer = catalogue.integer("HighestScorerId");
      if (connection.ok()) level.HighestScorer = std::to_string(scorer);
    }
    if (!connection.ok()) return;

    // Set before the attempt is looked up, so a level for which the user has no attempt row reads
    // as locked.
    level.LevelStatus = LevelStatusValues::LOCKED;
    SqliteStatement attempt = connection.prepare(
        "SELECT LevelStatus, ExamAttemptId, ExamScopeMainId, MyScore, ConsumedTimeMinutePart, "
        "ConsumedTimeSecondPart, AttemptedSection FROM UserAttempts "
        "WHERE RelationGameLevelandStageId = ?1 AND UserProfileId = ?2 ORDER BY Id LIMIT 1");
    attempt.bindInt(1, RelationGameLevelandStageId).bindInt(2, UserProfileId);
    if (!attempt.step()) return;
    // Only the status must be there: the rest may still be empty.
    readRow(attempt, level, Nulls::Allowed, {"LevelStatus"});
  });
  return level;
}

std::vector<wire::RelationGameLevelandStage> DatabaseManager::GetLevelsStatuByGameStageId(
    std::int64_t GameStageId) {
  std::vector<wire::RelationGameLevelandStage> levels;
  run("GetLevelsStatuByGameStageId", [&](SqliteConnection& connection, CredentialChanges&) {
    const wire::UserLoginInfo* login = session_.signedInLogin();
    // The user's attempt row of a level is its first; with nobody signed in
    // there is none and every level reads as locked.
    SqliteStatement statement = connection.prepare(
        "SELECT r.Id AS Id, r.CatGameLevelId AS CatGameLevelId, "
        "r.CatGameStageId AS CatGameStageId, r.HighestScore AS HighestScore, "
        "r.TotalNoofQuestion AS TotalNoofQuestion, u.Id AS AttemptRowId, u.LevelStatus AS LevelStatus, u.ExamAttemptId AS ExamAttemptId, "
        "u.ExamScopeMainId AS ExamScopeMainId, u.MyScore AS MyScore "
        "FROM RelationGameLevelandStage AS r "
        "LEFT JOIN UserAttempts AS u ON ?2 AND u.Id = (SELECT a.Id FROM UserAttempts AS a "
        "WHERE a.RelationGameLevelandStageId = r.Id AND a.UserProfileId = ?3 "
        "ORDER BY a.Id LIMIT 1) "
        "WHERE r.CatGameStageId = ?1 ORDER BY r.CatGameLevelId, r.Id");
    // ?2 belongs to the ON clause of a LEFT JOIN: with 0 the attempt columns come back NULL but
    // the level rows remain. In the WHERE clause the same test would remove the levels themselves.
    statement.bindInt(1, GameStageId)
        .bindInt(2, login != nullptr ? 1 : 0)
        .bindInt(3, login != nullptr ? login->UserProfileId : 0);
    while (statement.step()) {
      wire::RelationGameLevelandStage level;
      level.Id = statement.integer("Id");
      level.CatGameLevelId = statement.integer("CatGameLevelId");
      level.CatGameStageId = statement.integer("CatGameStageId");
      level.HighestScore = statement.realOrZero("HighestScore");
      level.TotalNoofQuestion =
          static_cast<std::int32_t>(statement.integerOrZero("TotalNoofQuestion"));
      level.LevelStatus = LevelStatusValues::LOCKED;
      // Tells a level without an attempt from an attempt whose own columns are NULL; in the second
      // case missing ids and a missing score read as 0.
      if (!statement.isNull("AttemptRowId")) {
        level.LevelStatus = statement.integer("LevelStatus");
        level.ExamAttemptId = statement.integerOrZero("ExamAttemptId");
        level.ExamScopeMainId = statement.integerOrZero("ExamScopeMainId");
        level.MyScore = statement.realOrZero("MyScore");
      }
      if (!connection.ok()) break;
      levels.push_back(std::move(level));
    }
  });
  return levels;
}

wire::RelationGameLevelandStage DatabaseManager::GetCompleatedLevelsStatuByGameStageIdForCounts(
    std::int64_t GameStageId, std::int32_t LevelStatus, std::int64_t UserProfileId) {
  wire::RelationGameLevelandStage counts;
  run("GetCompleatedLevelsStatuByGameStageIdForCounts",
      [&](SqliteConnection& connection, CredentialChanges&) {
        // The inner query yields the status of the user's first attempt, or NULL without one, and
        // NULL equals nothing. With levels of status 2, none and 1, asking for status 2 counts 1.
        // CompleatedLevels is the one member filled in the returned record.
        SqliteStatement statement = connection.prepare(
            "SELECT COUNT(*) AS CompleatedLevels FROM RelationGameLevelandStage AS r "
            "WHERE r.CatGameStageId = ?1 AND (SELECT a.LevelStatus FROM UserAttempts AS a "
            "WHERE a.RelationGameLevelandStageId = r.Id AND a.UserProfileId = ?3 "
            "ORDER BY a.Id LIMIT 1) = ?2");
        statement.bindInt(1, GameStageId).bindInt(2, LevelStatus).bindInt(3, UserProfileId);
        if (statement.step()) counts.CompleatedLevels = statement.integer("CompleatedLevels");
      });
  return counts;
}

// --- Writing levels and attempts ---

void DatabaseManager::UpdateLevelStatusById(std::int64_t RelationGameLevelandStageId,
                                            std::int32_t LevelStatus, std::int64_t UserProfileId) {
  run("UpdateLevelStatusById", [&](SqliteConnection& connection, CredentialChanges&) {
    // Like the other attempt updates below, this changes existing rows and creates none: without
    // an attempt row of this user for the level nothing is written. New attempt rows come from
    // storeLevelAttributes and SyncUserExamInformation.
    SqliteStatement statement = connection.prepare(
        "UPDATE UserAttempts SET LevelStatus = ?1 "
        "WHERE RelationGameLevelandStageId = ?2 AND UserProfileId = ?3");
    statement.bindInt(1, LevelStatus)
        .bindInt(2, RelationGameLevelandStageId)
        .bindInt(3, UserProfileId);
    statement.run();
  });
}

void DatabaseManager::UpdateExamAttemptAndScopeDetailsById(std::int64_t RelationGameLevelandStageId,
                                                           std::int64_t ExamAttemptId,
                                                           std::int64_t ExamScopeMainId,
                                                           std::int64_t UserProfileId) {
  run("UpdateExamAttemptAndScopeDetailsById",
      [&](SqliteConnection& connection, CredentialChanges&) {
        SqliteStatement statement = connection.prepare(
            "UPDATE UserAttempts SET ExamAttemptId = ?1, ExamScopeMainId = ?2 "
            "WHERE RelationGameLevelandStageId = ?3 AND UserProfileId = ?4");
        statement.bindInt(1, ExamAttemptId)
            .bindInt(2, ExamScopeMainId)
            .bindInt(3, RelationGameLevelandStageId)
            .bindInt(4, UserProfileId);
        statement.run();
      });
}

void DatabaseManager::UpdateRelationGameLevelStageForExamScopeMainIdExamAttemptId(
    std::int64_t RelationGameLevelandStageId, std::int64_t ExamScopeMainId,
    std::int64_t ExamAttemptId, std::int64_t UserProfileId) {
  // Writes the same two columns as UpdateExamAttemptAndScopeDetailsById but takes the scope before
  // the attempt. Both are 64-bit integers, so the compiler will not notice swapped arguments.
  run("UpdateRelationGameLevelStageForExamScopeMainIdExamAttemptId",
      [&](SqliteConnection& connection, CredentialChanges&) {
        SqliteStatement statement = connection.prepare(
            "UPDATE UserAttempts SET ExamScopeMainId = ?1, ExamAttemptId = ?2 "
            "WHERE RelationGameLevelandStageId = ?3 AND UserProfileId = ?4");
        statement.bindInt(1, ExamScopeMainId)
            .bindInt(2, ExamAttemptId)
            .bindInt(3, RelationGameLevelandStageId)
            .bindInt(4, UserProfileId);
        statement.run();
      });
}

void DatabaseManager::UpdateMinSecpart(std::int64_t RelationGameLevelandStageId,
                                       std::int32_t ConsumedTimeMinutePart,
                                       std::int32_t ConsumedTimeSecondPart,
                                       std::int64_t UserProfileId) {
  run("UpdateMinSecpart", [&](SqliteConnection& connection, CredentialChanges&) {
    // The values are stored as given, with no range check here. A seconds part of 60 is legal, as
    // storableEntries explains.
    SqliteStatement statement = connection.prepare(
        "UPDATE UserAttempts SET ConsumedTimeMinutePart = ?1, ConsumedTimeSecondPart = ?2 "
        "WHERE RelationGameLevelandStageId = ?3 AND UserProfileId = ?4");
    statement.bindInt(1, ConsumedTimeMinutePart)
        .bindInt(2, ConsumedTimeSecondPart)
        .bindInt(3, RelationGameLevelandStageId)
        .bindInt(4, UserProfileId);
    statement.run();
  });
}

// The profile id comes before the section here, unlike in UpdateLevelStatusById and
// UpdateMinSecpart, where the profile id is last.
void DatabaseManager::UpdateAttemptedSection(std::int64_t RelationGameLevelandStageId,
                                             std::int64_t UserProfileId,
                                             std::int32_t AttemptedSection) {
  run("UpdateAttemptedSection", [&](SqliteConnection& connection, CredentialChanges&) {
    SqliteStatement statement = connection.prepare(
        "UPDATE UserAttempts SET AttemptedSection = ?1 "
        "WHERE RelationGameLevelandStageId = ?2 AND UserProfileId = ?3");
    statement.bindInt(1, AttemptedSection)
        .bindInt(2, RelationGameLevelandStageId)
        .bindInt(3, UserProfileId);
    statement.run();
  });
}

void DatabaseManager::UpdateHighestScoreAndMyScoreDetail(std::int64_t RelationGameLevelandStageId,
                                                         std::int64_t HighestScorer,
                                                         float HighestScore, float MyScore,
                                                         bool UpdateMyScore,
                                                         std::int64_t UserProfileId) {
  run("UpdateHighestScoreAndMyScoreDetail", [&](SqliteConnection& connection, CredentialChanges&) {
    // The scorer is a user id: stored exactly, never through a float, which
    // would round ids above 2^24. One beyond the ids this file holds is
    // stored as unknown (NULL, read back as "N/A"); the scores are written
    // all the same.
    SqliteStatement level = connection.prepare(
        "UPDATE RelationGameLevelandStage SET HighestScorer = ?1, HighestScore = ?2 WHERE Id = ?3");
    if (fitsStoredId(HighestScorer)) {
      level.bindInt(1, HighestScorer);
    } else {
      level.bindNull(1);
    }
    level.bindReal(2, static_cast<double>(HighestScore)).bindInt(3, RelationGameLevelandStageId);
    level.run();
    // The catalogue row holds the best result of a level and names no profile, while MyScore
    // belongs to one profile. With the flag false MyScore is ignored and the attempt row stays as
    // it is.
    if (!UpdateMyScore) return;
    SqliteStatement attempt = connection.prepare(
        "UPDATE UserAttempts SET MyScore = ?1 "
        "WHERE RelationGameLevelandStageId = ?2 AND UserProfileId = ?3");
    attempt.bindReal(1, static_cast<double>(MyScore))
        .bindInt(2, RelationGameLevelandStageId)
        .bindInt(3, UserProfileId);
    attempt.run();
  });
}

// The work sits in storeLevelAttributes so that RecordUnlockedLevel can run it inside its own
// transaction as well.
void DatabaseManager::UpdateRelationGameLevelandStageAttributes() {
  run("UpdateRelationGameLevelandStageAttributes",
      [&](SqliteConnection& connection, CredentialChanges&) { storeLevelAttributes(connection); });
}

// Takes its data from the session's opened level, not from parameters, and does nothing if that is
// absent or carries no level data. Otherwise the catalogue row is written first, and the attempt
// row follows just for a signed-in user.
void DatabaseManager::storeLevelAttributes(SqliteConnection& connection) {
  const auto& response = session_.openedLevel();
  if (!response || !response->RelationGameLevelandStageData) return;
  const wire::RelationGameLevelandStage& L = *response->RelationGameLevelandStageData;

  SqliteStatement level = connection.prepare(
      "UPDATE RelationGameLevelandStage SET TotalNoofQuestion = ?1, NoofSection = ?2, "
      "TimeforSection = ?3, IsCustomize = ?4, HighestScore = ?5, HighestScorer = ?6, "
      "TotalTime = ?7 WHERE Id = ?8");
  level.bindInt(1, L.TotalNoofQuestion)
      .bindInt(2, L.NoofSection)
      .bindReal(3, L.TimeforSection)
      .bindInt(4, L.IsCustomize ? 1 : 0)
      .bindReal(5, L.HighestScore);
  // An empty scorer text is stored as 0 and "N/A" as NULL, so a later read gives "0" and "N/A".
  if (auto scorer = scorerNumber(L.HighestScorer)) {
    level.bindInt(6, *scorer);
  } else {
    level.bindNull(6);
  }
  level.bindReal(7, L.TotalTime).bindInt(8, L.Id);
  level.run();

  const wire::UserLoginInfo* login = session_.signedInLogin();
  if (login == nullptr || !connection.ok()) return;
  bool exists = false;
  {
    SqliteStatement find = connection.prepare(
        "SELECT Id FROM UserAttempts WHERE RelationGameLevelandStageId = ?1 AND "
        "UserProfileId = ?2 LIMIT 1");
    find.bindInt(1, L.Id).bindInt(2, login->UserProfileId);
    exists = find.step();
  }
  // Both forms share one numbering; in the UPDATE ?1 serves the WHERE clause as well. The consumed
  // time starts again at 0 either way.
  SqliteStatement attempt = connection.prepare(
      exists ? "UPDATE UserAttempts SET UserProfileId = ?1, MyScore = ?2, LevelStatus = ?3, "
               "ConsumedTimeMinutePart = 0, ConsumedTimeSecondPart = 0, ExamAttemptId = ?4, "
               "ExamScopeMainId = ?5 WHERE RelationGameLevelandStageId = ?6 AND "
               "UserProfileId = ?1"
             : "INSERT INTO UserAttempts (UserProfileId, MyScore, LevelStatus, "
               "ConsumedTimeMinutePart, ConsumedTimeSecondPart, ExamAttemptId, "
               "ExamScopeMainId, RelationGameLevelandStageId) "
               "VALUES (?1, ?2, ?3, 0, 0, ?4, ?5, ?6)");
  attempt.bindInt(1, login->UserProfileId)
      .bindReal(2, L.MyScore)
      .bindInt(3, L.LevelStatus)
      .bindInt(4, L.ExamAttemptId)
      .bindInt(5, L.ExamScopeMainId)
      .bindInt(6, L.Id);
  attempt.run();
}

// --- Exam items ---

namespace {

// The placeholders follow the order of the column list, and insertExamItem binds them by number.
// ?10, the reply, is the one it may set to NULL.
constexpr const char* kInsertExamItem =
    "INSERT INTO ExamAttempt (UserProfileId, RelationGameLevelandStageId, ExamScopeMainId, "
    "AssessmentItemId, ItemOrder, AssessmentItemVignetteId, IsPairedItem, ExamAttemptId, SrNo, "
    "ReplyOptionId, CourseExpertyId) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";

void deleteExamOfScope(SqliteConnection& connection, std::int64_t examScopeMainId) {
  SqliteStatement statement =
      connection.prepare("DELETE FROM ExamAttempt WHERE ExamScopeMainId = ?1");
  statement.bindInt(1, examScopeMainId);
  statement.run();
}

// Writes one question with the statement that the caller prepared once for the whole list. A
// missing replyOptionId is stored as NULL; a value of 0 is stored as 0. Failures stay on the
// connection, where the callers look after each question.
void insertExamItem(SqliteStatement& insert, const wire::UnlockLevelResponse& exam,
                    const wire::ExamQuestion& question, std::int64_t examAttemptId,
                    std::optional<std::int64_t> replyOptionId) {
  // SQLite refuses to bind new values to a statement that has run until it is reset.
  insert.reset();
  insert.bindInt(1, exam.UserProfileId)
      .bindInt(2, exam.RelationGameLevelandStageId)
      .bindInt(3, exam.ExamScopeMainId)
      .bindInt(4, question.nAssessmentItemId)
      .bindInt(5, question.ItemOrder)
      .bindInt(6, question.nAssessmentItemVignetteId)
      .bindInt(7, question.IsPairedItem ? 1 : 0)
      .bindInt(8, examAttemptId)
      .bindInt(9, question.SrNo)
      .bindInt(11, question.CourseExpertyId);
  if (replyOptionId) {
    insert.bindInt(10, *replyOptionId);
  } else {
    insert.bindNull(10);
  }
  insert.run();
}

}  // namespace

void DatabaseManager::DumpExamAttemptData(const wire::UnlockLevelResponse& unlocklevelresponse) {
  run("DumpExamAttemptData", [&](SqliteConnection& connection, CredentialChanges&) {
    storeExamItems(connection, unlocklevelresponse);
  });
}

void DatabaseManager::storeExamItems(SqliteConnection& connection,
                                     const wire::UnlockLevelResponse& unlocklevelresponse) {
  if (!session_.openedLevel()) return;
  // Removed before the test for questions: a response without any still clears the scope's stored
  // items.
  deleteExamOfScope(connection, unlocklevelresponse.ExamScopeMainId);
  if (!unlocklevelresponse.ExamQuestions) return;
  SqliteStatement insert = connection.prepare(kInsertExamItem);
  for (const auto& question : *unlocklevelresponse.ExamQuestions) {
    // Attempt id 0 and no reply mark items whose attempt has not been given an id yet;
    // UpdateExamAttemptToExamAttemptId puts the id in.
    insertExamItem(insert, unlocklevelresponse, question, 0, std::nullopt);
    if (!connection.ok()) return;
  }
}

// The user's level opened, its attributes and its exam items stored: all of
// it in one transaction, so that a failure leaves the level as it was.
bool DatabaseManager::RecordUnlockedLevel(std::int64_t RelationGameLevelandStageId,
                                          std::int64_t UserProfileId) {
  return run("RecordUnlockedLevel", [&](SqliteConnection& connection, CredentialChanges&) {
    SqliteStatement status = connection.prepare(
        "UPDATE UserAttempts SET LevelStatus = ?1 "
        "WHERE RelationGameLevelandStageId = ?2 AND UserProfileId = ?3");
    // For a signed-in user storeLevelAttributes may write the same attempt row again, with the
    // status of the opened level; that later value is the one that stays.
    status.bindInt(1, LevelStatusValues::AVAILABLE)
        .bindInt(2, RelationGameLevelandStageId)
        .bindInt(3, UserProfileId);
    status.run();
    if (!connection.ok()) return;
    storeLevelAttributes(connection);
    if (!connection.ok() || !session_.openedLevel()) return;
    storeExamItems(connection, *session_.openedLevel());
  });
}

std::vector<wire::ExamQuestion> DatabaseManager::DumpExamAttemptDataWithAnswers(
    const wire::UnlockLevelResponse& unlocklevelresponse) {
  // Replaces the stored items of the exam and returns them with their answers. The order matters:
  // local answers are read first, then the old items are deleted, then the server's answers fill
  // the gaps, and then the items are inserted.
  std::vector<wire::ExamQuestion> questions;
  bool ok =
      run("DumpExamAttemptDataWithAnswers", [&](SqliteConnection& connection, CredentialChanges&) {
        if (!session_.openedLevel()) return;
        // Answers chosen on this device for the same attempt are newer than
        // the server's copy (their report may never have arrived): they are
        // kept, and the exam sends them again.
        std::unordered_map<std::int64_t, std::int64_t> answers;
        // Attempt id 0 is what storeExamItems writes before an attempt has its id, so it cannot
        // single out one attempt and no local answers are looked up.
        if (unlocklevelresponse.ExamAttemptId != 0) {
          SqliteStatement local = connection.prepare(
              "SELECT AssessmentItemId, ReplyOptionId FROM ExamAttempt WHERE ExamScopeMainId = ?1 "
              "AND ExamAttemptId = ?2 AND UserProfileId = ?3 AND ReplyOptionId IS NOT NULL AND "
              "ReplyOptionId != 0 ORDER BY Id");
          local.bindInt(1, unlocklevelresponse.ExamScopeMainId)
              .bindInt(2, unlocklevelresponse.ExamAttemptId)
              .bindInt(3, unlocklevelresponse.UserProfileId);
          // emplace leaves an existing entry alone, so whatever is put in first wins. If item 41
          // has reply 7 here and 5 from the server, 7 stays; item 42, answered with 9 on the
          // server alone, gets 9.
          while (local.step())
            answers.emplace(local.integer("AssessmentItemId"), local.integer("ReplyOptionId"));
          // Leaves before the delete below, which would otherwise destroy answers that had not
          // been read.
          if (!connection.ok()) return;
        }
        deleteExamOfScope(connection, unlocklevelresponse.ExamScopeMainId);
        if (!unlocklevelresponse.ExamQuestions) return;
        // Otherwise the first answer the server gives for a question counts.
        if (unlocklevelresponse.ExamAttemptDetails) {
          for (const auto& detail : *unlocklevelresponse.ExamAttemptDetails) {
            answers.emplace(detail.nAssessmentItemId, detail.ReplyOptionId);
          }
        }
        SqliteStatement insert = connection.prepare(kInsertExamItem);
        for (const auto& question : *unlocklevelresponse.ExamQuestions) {
          auto found = answers.find(question.nAssessmentItemId);
          // A question without an answer is stored with 0 here, where storeExamItems stores NULL.
          // Both count as unanswered: the query above leaves out either, and
          // GetExamQueastionsByRelationGameLevelandStageId reads either as 0.
          std::int64_t answer = found != answers.end() ? found->second : 0;
          insertExamItem(insert, unlocklevelresponse, question, unlocklevelresponse.ExamAttemptId,
                         answer);
          if (!connection.ok()) return;
          wire::ExamQuestion& stored = questions.emplace_back();
          stored.nAssessmentItemId = question.nAssessmentItemId;
          stored.ItemOrder = question.ItemOrder;
          stored.IsPairedItem = question.IsPairedItem;
          stored.nAssessmentItemVignetteId = question.nAssessmentItemVignetteId;
          stored.CourseExpertyId = question.CourseExpertyId;
          stored.ReplyOptionId = answer;
        }
      });
  // Nothing of a failed operation is stored, so none of it is handed back.
  if (!ok) questions.clear();
  return questions;
}

wire::UnlockLevelResponse DatabaseManager::GetExamQueastionsByRelationGameLevelandStageId(
    std::int64_t RelationGameLevelandStageId, std::int64_t UserProfileId) {
  // Rebuilds an exam from its stored items. If there are none, the ids of the user's attempt row
  // are returned without questions; a caller can tell the cases apart by ExamQuestions, which is
  // set with the first item.
  wire::UnlockLevelResponse exam;
  run("GetExamQueastionsByRelationGameLevelandStageId",
      [&](SqliteConnection& connection, CredentialChanges&) {
        SqliteStatement items = connection.prepare(
            "SELECT ExamAttemptId, ExamScopeMainId, AssessmentItemId, ItemOrder, IsPairedItem, "
            "AssessmentItemVignetteId, ReplyOptionId, CourseExpertyId FROM ExamAttempt "
            "WHERE RelationGameLevelandStageId = ?1 AND UserProfileId = ?2 ORDER BY Id");
        items.bindInt(1, RelationGameLevelandStageId).bindInt(2, UserProfileId);
        std::int32_t serial = 0;
        while (items.step()) {
          if (serial == 0) {
            exam.ExamAttemptId = items.integer("ExamAttemptId");
            exam.ExamScopeMainId = items.integer("ExamScopeMainId");
            exam.RelationGameLevelandStageId = RelationGameLevelandStageId;
            exam.ExamQuestions.emplace();
          }
          wire::ExamQuestion question;
          // Numbered 1, 2, 3 in the order of the rows' Id; the stored SrNo is not read.
          question.SrNo = ++serial;
          question.nAssessmentItemId = items.integer("AssessmentItemId");
          question.ItemOrder = items.integer("ItemOrder");
          question.IsPairedItem = items.integer("IsPairedItem") != 0;
          question.nAssessmentItemVignetteId = items.integer("AssessmentItemVignetteId");
          question.ReplyOptionId = items.integerOrZero("ReplyOptionId");
          question.CourseExpertyId = items.integerOrZero("CourseExpertyId");
          if (!connection.ok()) return;
          exam.ExamQuestions->push_back(question);
        }
        // serial is still 0 when no item row was read. An error ends here too, since it is no
        // proof that the items are missing.
        if (serial > 0 || !connection.ok()) return;

        SqliteStatement attempt = connection.prepare(
            "SELECT ExamAttemptId, ExamScopeMainId FROM UserAttempts "
            "WHERE RelationGameLevelandStageId = ?1 AND UserProfileId = ?2 ORDER BY Id LIMIT 1");
        attempt.bindInt(1, RelationGameLevelandStageId).bindInt(2, UserProfileId);
        if (!attempt.step()) return;
        exam.RelationGameLevelandStageId = RelationGameLevelandStageId;
        exam.ExamAttemptId = attempt.integerOrZero("ExamAttemptId");
        exam.ExamScopeMainId = attempt.integerOrZero("ExamScopeMainId");
      });
  return exam;
}

void DatabaseManager::UpdateExamAttemptToExamAttemptId(std::int64_t RelationGameLevelandStageId,
                                                       std::int64_t ExamAttemptId) {
  run("UpdateExamAttemptToExamAttemptId", [&](SqliteConnection& connection, CredentialChanges&) {
    // The id is written to the signed-in user's items of this level, whatever their scope or
    // former attempt id. From then on DumpExamAttemptDataWithAnswers can find the answers given
    // under this attempt.
    const wire::UserLoginInfo* login = session_.signedInLogin();
    if (login == nullptr) return;
    SqliteStatement statement = connection.prepare(
        "UPDATE ExamAttempt SET ExamAttemptId = ?1 "
        "WHERE RelationGameLevelandStageId = ?2 AND UserProfileId = ?3");
    statement.bindInt(1, ExamAttemptId)
        .bindInt(2, RelationGameLevelandStageId)
        .bindInt(3, login->UserProfileId);
    statement.run();
  });
}

void DatabaseManager::UpdateExamAttemptForReplyOptionId(std::int64_t RelationGameLevelandStageId,
                                                        std::int64_t ExamScopeMainId,
                                                        std::int64_t AssessmentItemId,
                                                        std::int64_t ReplyOptionId,
                                                        std::int64_t UserProfileId) {
  run("UpdateExamAttemptForReplyOptionId", [&](SqliteConnection& connection, CredentialChanges&) {
    // Four keys pick out the question: level, scope, item and profile. The attempt id is not among
    // them. A reply stored here is what a later DumpExamAttemptDataWithAnswers for the same
    // attempt prefers to the server's.
    SqliteStatement statement = connection.prepare(
        "UPDATE ExamAttempt SET ReplyOptionId = ?1 WHERE RelationGameLevelandStageId = ?2 AND "
        "ExamScopeMainId = ?3 AND AssessmentItemId = ?4 AND UserProfileId = ?5");
    statement.bindInt(1, ReplyOptionId)
        .bindInt(2, RelationGameLevelandStageId)
        .bindInt(3, ExamScopeMainId)
        .bindInt(4, AssessmentItemId)
        .bindInt(5, UserProfileId);
    statement.run();
  });
}

void DatabaseManager::DeleteExamAttempt(std::int64_t RelationGameLevelandStageId,
                                        std::int64_t ExamScopeMainId, std::int64_t ExamAttemptId,
                                        std::int64_t UserProfileId) {
  run("DeleteExamAttempt", [&](SqliteConnection& connection, CredentialChanges&) {
    // Deletes items where all four ids agree, so items of the same level and scope stored under
    // another attempt id remain.
    SqliteStatement statement = connection.prepare(
        "DELETE FROM ExamAttempt WHERE RelationGameLevelandStageId = ?1 AND "
        "ExamScopeMainId = ?2 AND ExamAttemptId = ?3 AND UserProfileId = ?4");
    statement.bindInt(1, RelationGameLevelandStageId)
        .bindInt(2, ExamScopeMainId)
        .bindInt(3, ExamAttemptId)
        .bindInt(4, UserProfileId);
    statement.run();
  });
}

// --- Question of the day ---

void DatabaseManager::insertQuestionOfTheDayAttempt(
    const wire::QuestionOfTheDayAttemptRequest& oQuestionOfTheDayAttempt) {
  run("insertQuestionOfTheDayAttempt", [&](SqliteConnection& connection, CredentialChanges&) {
    const auto& a = oQuestionOfTheDayAttempt;
    // One row is kept per profile: the earlier attempt is deleted in the transaction that inserts
    // the new one.
    SqliteStatement clear =
        connection.prepare("DELETE FROM QuestionOfTheDayAttempt WHERE UserProfileId = ?1");
    clear.bindInt(1, a.UserProfileId);
    clear.run();
    SqliteStatement insert = connection.prepare(
        "INSERT INTO QuestionOfTheDayAttempt (UserProfileId, QuestionOfTheDayId, "
        "nAssessmentItemId, ReplyId, ReplyDate) VALUES (?1, ?2, ?3, ?4, ?5)");
    // ReplyOptionId goes into the column ReplyId; getQuestionOfTheDayAttempt renames it on the way
    // back.
    insert.bindInt(1, a.UserProfileId)
        .bindInt(2, a.QuestionOfTheDayId)
        .bindInt(3, a.nAssessmentItemId)
        .bindInt(4, a.ReplyOptionId)
        .bindText(5, a.ReplyDate);
    insert.run();
  });
}

void DatabaseManager::insertItemForQuestionOfTheDay(
    const wire::ItemForQuestionOfTheDayRequest& oItemForQuestionOfTheDayRequest) {
  run("insertItemForQuestionOfTheDay", [&](SqliteConnection& connection, CredentialChanges&) {
    const auto& item = oItemForQuestionOfTheDayRequest;
    // The table holds a single question for the whole working copy, not one per profile, so it is
    // emptied without a condition.
    connection.execute("DELETE FROM ItemDetail");
    SqliteStatement insert = connection.prepare(
        "INSERT INTO ItemDetail (Question, Stem, Option1Text, Option1Id, Option2Text, Option2Id, "
        "Option3Text, Option3Id, Option4Text, Option4Id) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    // The six texts are percent-encoded and the ids are not. getItemForQuestionOfTheDay decodes
    // the same six; a text added here must be added to its list too.
    insert.bindText(1, wire::PercentEncoding::encode(item.Question))
        .bindText(2, wire::PercentEncoding::encode(item.Stem))
        .bindText(3, wire::PercentEncoding::encode(item.Option1Text))
        .bindInt(4, item.Option1Id)
        .bindText(5, wire::PercentEncoding::encode(item.Option2Text))
        .bindInt(6, item.Option2Id)
        .bindText(7, wire::PercentEncoding::encode(item.Option3Text))
        .bindInt(8, item.Option3Id)
        .bindText(9, wire::PercentEncoding::encode(item.Option4Text))
        .bindInt(10, item.Option4Id);
    insert.run();
  });
}

std::optional<wire::QuestionOfTheDayAttemptResponse> DatabaseManager::getQuestionOfTheDayAttempt(
    std::int64_t UserProfileId) {
  std::optional<wire::QuestionOfTheDayAttemptResponse> result;
  run("getQuestionOfTheDayAttempt", [&](SqliteConnection& connection, CredentialChanges&) {
    SqliteStatement statement = connection.prepare(
        "SELECT Id, UserProfileId, QuestionOfTheDayId, nAssessmentItemId, "
        "ReplyId AS ReplyOptionId "
        "FROM QuestionOfTheDayAttempt WHERE UserProfileId = ?1 ORDER BY Id DESC LIMIT 1");
    statement.bindInt(1, UserProfileId);
    if (!statement.step()) return;
    readRow(statement, result.emplace());
  });
  return result;
}

std::optional<std::string> DatabaseManager::getQuestionOfTheDayReplyDate(
    std::int64_t UserProfileId) {
  std::optional<std::string> result;
  run("getQuestionOfTheDayReplyDate", [&](SqliteConnection& connection, CredentialChanges&) {
    SqliteStatement statement = connection.prepare(
        "SELECT ReplyDate FROM QuestionOfTheDayAttempt WHERE UserProfileId = ?1 "
        "ORDER BY Id DESC LIMIT 1");
    statement.bindInt(1, UserProfileId);
    // No attempt row leaves the result empty, which differs from a row whose date is an empty
    // text.
    if (statement.step()) result = statement.text("ReplyDate");
  });
  return result;
}

std::optional<wire::ItemForQuestionOfTheDayResponse> DatabaseManager::getItemForQuestionOfTheDay() {
  std::optional<wire::ItemForQuestionOfTheDayResponse> result;
  run("getItemForQuestionOfTheDay", [&](SqliteConnection& connection, CredentialChanges&) {
    SqliteStatement statement = connection.prepare(
        "SELECT Question, Stem, Option1Text, Option1Id, Option2Text, Option2Id, Option3Text, "
        "Option3Id, Option4Text, Option4Id FROM ItemDetail LIMIT 1");
    if (!statement.step()) return;
    auto& item = result.emplace();
    // The query selects no Id, so it is set here and not read.
    item.Id = 0;
    readRow(statement, item);
    // The texts are stored percent-encoded.
    for (std::string* text : {&item.Question, &item.Stem, &item.Option1Text, &item.Option2Text,
                              &item.Option3Text, &item.Option4Text})
      *text = wire::PercentEncoding::decode(*text);
  });
  return result;
}

// --- Synchronisation ---

std::vector<wire::UserAttempts> DatabaseManager::storableEntries(
    SqliteConnection& connection, const std::vector<wire::UserAttempts>& entries) {
  // The catalogue's levels and their question counts.
  std::unordered_map<std::int64_t, std::int64_t> questions;
  {
    SqliteStatement levels =
        connection.prepare("SELECT Id, TotalNoofQuestion FROM RelationGameLevelandStage");
    while (levels.step()) questions[levels.integer("Id")] = levels.integer("TotalNoofQuestion");
  }
  std::vector<wire::UserAttempts> kept;
  // Taken by value, so the corrections go into a copy and the caller's list stays as received. An
  // entry with impossible numbers is corrected and kept; one for an unknown level is left out.
  for (wire::UserAttempts entry : entries) {
    auto level = questions.find(entry.RelationGamelevelStageId);
    if (level == questions.end()) {
      platform_.log.warning("SyncUserExamInformation: the entry for level " +
                            std::to_string(entry.RelationGamelevelStageId) +
                            " is skipped: the catalogue has no such level");
      continue;
    }
    // A score counts correct answers (or a percentage): never below 0, never
    // above the larger of the level's question count and 100.
    const double highest = static_cast<double>(std::max<std::int64_t>(level->second, 100));
    std::string clamped;
    auto note = [&clamped](const std::string& what) {
      clamped += (clamped.empty() ? "" : ", ") + what;
    };
    // A level with 40 questions allows scores up to 100 and one with 150 up to 150, so 130 becomes
    // 100 in the first and stays in the second. isfinite is needed for NaN, for which both
    // comparisons are false; std::clamp would hand NaN back, hence the separate 0. Positive
    // infinity is cut to the upper limit.
    if (!std::isfinite(entry.Score) || entry.Score < 0 || entry.Score > highest) {
      const double score = std::isnan(entry.Score) ? 0.0 : std::clamp(entry.Score, 0.0, highest);
      note("score " + std::to_string(entry.Score) + " to " + std::to_string(score));
      entry.Score = score;
    }
    if (entry.ConsumedTimeMinutePart < 0) {
      note("minutes " + std::to_string(entry.ConsumedTimeMinutePart) + " to 0");
      entry.ConsumedTimeMinutePart = 0;
    }
    // 60 is a whole minute: the exam counts its seconds part as 60 minus the
    // seconds left, so a report at a whole minute stores 60.
    if (entry.ConsumedTimeSecondPart < 0 || entry.ConsumedTimeSecondPart > 60) {
      // 75 becomes 60 and -3 becomes 0.
      const std::int32_t seconds = std::clamp(entry.ConsumedTimeSecondPart, 0, 60);
      note("seconds " + std::to_string(entry.ConsumedTimeSecondPart) + " to " +
           std::to_string(seconds));
      entry.ConsumedTimeSecondPart = seconds;
    }
    if (entry.AttemptedSection < 0) {
      note("section " + std::to_string(entry.AttemptedSection) + " to 0");
      entry.AttemptedSection = 0;
    }
    if (!clamped.empty()) {
      platform_.log.warning("SyncUserExamInformation: impossible values of level " +
                            std::to_string(entry.RelationGamelevelStageId) +
                            " are clamped: " + clamped);
    }
    kept.push_back(entry);
  }
  return kept;
}

void DatabaseManager::SyncUserExamInformation(
    const std::optional<wire::SyncDataResponse>& oSyncDataResponse) {
  // Brings the local file in line with the server's answer: first the account type, then the
  // attempts and stored exam items in the same transaction, and afterwards the social sign-outs.
  // These two flags are declared outside the body because the sign-outs depend on them even if the
  // transaction fails.
  bool signedIn = false;
  bool accountTypeChanged = false;
  run("SyncUserExamInformation", [&](SqliteConnection& connection, CredentialChanges& passwords) {
    if (!oSyncDataResponse || !oSyncDataResponse->UserData) return;
    const wire::UserData& user = *oSyncDataResponse->UserData;
    const std::int32_t current = session_.signInKind();

    // login points into the session, so the assignment changes the signed-in record at once and is
    // not taken back if the transaction fails. With nobody signed in both flags stay false and no
    // account change is made.
    if (wire::UserLoginInfo* login = session_.signedInLogin()) {
      signedIn = true;
      if (current == 1 || current == 2) login->AuthenticationType = current;
      accountTypeChanged = current != user.AuthenticationType;
    }
    if (accountTypeChanged) {
      // The account now signs in another way: only an online sign-in may
      // succeed until it is stored again.
      connection.execute("UPDATE UserLoginInfo SET IsLastLogin = 0");
      {
        // Passwords are found by login id, so the rows are read for their ids. The removals are
        // queued and take effect after the statements have succeeded.
        SqliteStatement ids =
            connection.prepare("SELECT Id FROM UserLoginInfo WHERE UserProfileId = ?1");
        ids.bindInt(1, user.UserProfileId);
        while (ids.step()) passwords.remove(passwordKey(ids.integer("Id")));
      }
      SqliteStatement reset = connection.prepare(
          "UPDATE UserLoginInfo SET AuthenticationType = 0, SocialType = 0, SocialUserId = '' "
          "WHERE UserProfileId = ?1");
      reset.bindInt(1, user.UserProfileId);
      reset.run();
      SqliteStatement preferences = connection.prepare(
          "UPDATE UserPreferences SET Value = '0' WHERE CatPreferenceId IN (?1, ?2)");
      preferences.bindInt(1, CatUserPreference::FILLLOGIN).bindInt(2, CatUserPreference::AUTOLOGIN);
      preferences.run();
    }

    // Returning here without an error still commits the account changes made above.
    if (!oSyncDataResponse->UserAttempts || !connection.ok()) return;
    const std::vector<wire::UserAttempts> entries =
        storableEntries(connection, *oSyncDataResponse->UserAttempts);
    // Checked before anything is deleted: an empty list, or a catalogue that could not be read,
    // leaves the stored attempts and exam items as they are.
    if (entries.empty() || !connection.ok()) return;
    {
      // The user's attempts are replaced as a whole. Inserting without this delete would leave the
      // older row with the lower Id, and that is the row the level queries read.
      SqliteStatement clear =
          connection.prepare("DELETE FROM UserAttempts WHERE UserProfileId = ?1");
      clear.bindInt(1, user.UserProfileId);
      clear.run();
    }
    // The stored questions of an exam the server still has open, under the
    // same attempt, stay: their answers may not have reached the server yet
    // and are sent again when the exam resumes. Everything else goes.
    {
      struct Exam {
        std::int64_t level, scope, attempt;
      };
      // Stale exams are listed first and deleted after the SELECT has ended, so the table does not
      // change while it is being read.
      std::vector<Exam> stale;
      SqliteStatement exams = connection.prepare(
          "SELECT DISTINCT RelationGameLevelandStageId, ExamScopeMainId, ExamAttemptId "
          "FROM ExamAttempt WHERE UserProfileId = ?1");
      exams.bindInt(1, user.UserProfileId);
      while (exams.step()) {
        // NULL ids read as 0, and the delete below compares through COALESCE to match: a plain
        // comparison with NULL would find no row.
        const Exam exam{exams.integerOrZero("RelationGameLevelandStageId"),
                        exams.integerOrZero("ExamScopeMainId"),
                        exams.integerOrZero("ExamAttemptId")};
        // The three ids must agree and the entry must be open. Stored items of level 4, scope 90,
        // attempt 17 stay for an entry with the same ids and Status 1; with attempt 18, or with
        // Status 2, they are stale.
        const bool open = std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
          const auto status = levelStatusFromServer(e);
          return e.RelationGamelevelStageId == exam.level && e.ExamScopeMainId == exam.scope &&
                 e.ExamAttemptId == exam.attempt &&
                 (status == LevelStatusValues::INPROGRESS ||
                  status == LevelStatusValues::AVAILABLE);
        });
        if (!open) stale.push_back(exam);
      }
      if (!connection.ok()) return;
      SqliteStatement drop = connection.prepare(
          "DELETE FROM ExamAttempt WHERE UserProfileId = ?1 AND "
          "COALESCE(RelationGameLevelandStageId, 0) = ?2 AND COALESCE(ExamScopeMainId, 0) = ?3 "
          "AND COALESCE(ExamAttemptId, 0) = ?4");
      for (const Exam& exam : stale) {
        drop.reset();
        drop.bindInt(1, user.UserProfileId)
            .bindInt(2, exam.level)
            .bindInt(3, exam.scope)
            .bindInt(4, exam.attempt);
        if (!drop.run()) return;
      }
    }
    SqliteStatement insert = connection.prepare(
        "INSERT INTO UserAttempts (UserProfileId, MyScore, LevelStatus, ConsumedTimeMinutePart, "
        "ConsumedTimeSecondPart, AttemptedSection, ExamAttemptId, ExamScopeMainId, "
        "RelationGameLevelandStageId) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    for (const wire::UserAttempts& entry : entries) {
      insert.reset();
      // The status is mapped by the same function as in the test above, so items are kept for
      // levels stored here as INPROGRESS or AVAILABLE.
      insert.bindInt(1, user.UserProfileId)
          .bindReal(2, entry.Score)
          .bindInt(3, levelStatusFromServer(entry))
          .bindInt(4, entry.ConsumedTimeMinutePart)
          .bindInt(5, entry.ConsumedTimeSecondPart)
          .bindInt(6, entry.AttemptedSection)
          .bindInt(7, entry.ExamAttemptId)
          .bindInt(8, entry.ExamScopeMainId)
          .bindInt(9, entry.RelationGamelevelStageId);
      if (!insert.run()) return;
    }
  });

  // The social sessions follow the server's view of the account whatever
  // became of the local write; a failing sign-out is noted and passed over.
  if (!signedIn) return;
  // Google is signed out when the account type changed and a Google user is known; Facebook
  // further down is logged out after each sync with somebody signed in.
  const bool google = accountTypeChanged && session_.hasGoogleUser();
  if (google) {
    // Each sign-out has its own try block, so a failure of one does not keep the other from taking
    // place.
    try {
      platform_.google.signOut();
    } catch (const std::exception& e) {
      platform_.log.warning(std::string("Google sign-out failed: ") + e.what());
    } catch (...) {
      platform_.log.warning("Google sign-out failed");
    }
  }
  // The flag is passed on even if the Google sign-out failed, so the session's own record does not
  // depend on that call's success.
  session_.forgetSocialUsers(google);
  try {
    platform_.facebook.logOut();
  } catch (const std::exception& e) {
    platform_.log.warning(std::string("Facebook sign-out failed: ") + e.what());
  } catch (...) {
    platform_.log.warning("Facebook sign-out failed");
  }
}

}  // namespace zaviro::db
