#include "database/WorkingCopy.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

#include "database/sqlite/SqliteConnection.h"
#include "database/sqlite/SqliteStatement.h"
#include "database/sqlite/SqliteTransaction.h"

namespace zaviro::db {

namespace fs = std::filesystem;

namespace {

// The user's tables carried whole into a newer packaged copy.
constexpr std::array<const char*, 7> kUserTables = {"UserLoginInfo",
                                                    "UserProfile",
                                                    "UserAttempts",
                                                    "ExamAttempt",
                                                    "QuestionOfTheDayAttempt",
                                                    "ItemDetail",
                                                    WorkingCopy::InstallationTable};

// What can be read of them from a damaged copy (no installation id: see
// salvageUserRows).
constexpr std::array<const char*, 6> kSalvagedTables = {
    "UserLoginInfo",           "UserProfile", "UserAttempts", "ExamAttempt",
    "QuestionOfTheDayAttempt", "ItemDetail"};

// Every table an operation reads or writes.
constexpr std::array<const char*, 8> kExpectedTables = {
    "UserPreferences", "UserLoginInfo",           "UserProfile", "RelationGameLevelandStage",
    "UserAttempts",    "QuestionOfTheDayAttempt", "ExamAttempt", "ItemDetail"};

std::uint32_t bigEndian(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
  return value;
}

std::string quotedName(const std::string& identifier) {
  std::string out = "\"";
  for (char c : identifier) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// Columns `table` has in both the new (main) and the old copy, in the new
// copy's order; empty when the old copy lacks the table.
std::vector<std::string> sharedColumns(SqliteConnection& connection, const char* table) {
  SqliteStatement statement = connection.prepare(
      "SELECT n.name AS name FROM pragma_table_info(?1, 'main') AS n "
      "JOIN pragma_table_info(?1, 'old') AS o ON o.name = n.name ORDER BY n.cid");
  statement.bindText(1, table);
  std::vector<std::string> columns;
  while (statement.step()) columns.push_back(statement.text("name"));
  return columns;
}

bool hasAll(const std::vector<std::string>& columns, std::initializer_list<const char*> wanted) {
  for (const char* w : wanted) {
    bool found = false;
    for (const auto& c : columns) found = found || c == w;
    if (!found) return false;
  }
  return true;
}

void carryTable(SqliteConnection& connection, const char* table) {
  std::vector<std::string> columns = sharedColumns(connection, table);
  if (!connection.ok() || columns.empty()) return;
  std::string list;
  for (const auto& column : columns) {
    if (!list.empty()) list += ", ";
    list += quotedName(column);
  }
  // Identifiers come from the two files' own schemas and are quoted; no value
  // is placed in the text.
  connection.execute("DELETE FROM main." + quotedName(table));
  connection.execute("INSERT INTO main." + quotedName(table) + " (" + list + ") SELECT " + list +
                     " FROM old." + quotedName(table));
}

bool isUnreadableCode(int code) {
  int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN;
}

bool isDamageCode(int code) {
  int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A raw connection for the damaged-copy work, where a failing statement is
// expected and must not end the rest (SqliteConnection stops at the first).
class RawDb {
 public:
  explicit RawDb(const fs::path& path) {
    rc_ = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (db_ != nullptr) sqlite3_extended_result_codes(db_, 1);
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  bool opened() const { return rc_ == SQLITE_OK; }
  int openCode() const { return rc_; }
  sqlite3* get() const { return db_; }
  std::string message() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory"; }
  int execute(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* db_ = nullptr;
  int rc_ = SQLITE_OK;
};

class RawStatement {
 public:
  RawStatement(RawDb& db, const std::string& sql) {
    rc_ = sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt_, nullptr);
  }
  ~RawStatement() { sqlite3_finalize(stmt_); }
  RawStatement(const RawStatement&) = delete;
  RawStatement& operator=(const RawStatement&) = delete;

  bool prepared() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return prepared() ? sqlite3_step(stmt_) : rc_; }
  void restart() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  void bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  void bind(int index, const std::string& value) {
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  // Binds column `column` of the current row of `row` to parameter column + 1.
  void bindValueOf(RawStatement& row, int column) {
    sqlite3_bind_value(stmt_, column + 1, sqlite3_column_value(row.stmt_, column));
  }
  std::int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string text(int column) {
    const auto* p = sqlite3_column_text(stmt_, column);
    return p != nullptr ? reinterpret_cast<const char*>(p) : "";
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

// The rowids of `table` in a damaged copy that can still be reached. A scan
// that hits a damaged page looks further on, at growing distances past the
// last rowid it read, for a part of the table it can read again.
std::vector<std::int64_t> reachableRowids(RawDb& db, const std::string& table, int& lost) {
  std::vector<std::int64_t> ids;
  RawStatement scan(db,
                    "SELECT rowid FROM " + quotedName(table) + " WHERE rowid >= ?1 ORDER BY rowid");
  RawStatement probe(
      db, "SELECT rowid FROM " + quotedName(table) + " WHERE rowid >= ?1 ORDER BY rowid LIMIT 1");
  if (!scan.prepared() || !probe.prepared()) {
    ++lost;
    return ids;
  }
  std::int64_t from = std::numeric_limits<std::int64_t>::min();
  while (true) {
    scan.restart();
    scan.bind(1, from);
    int rc;
    while ((rc = scan.step()) == SQLITE_ROW) ids.push_back(scan.integer(0));
    if (rc == SQLITE_DONE) return ids;
    ++lost;  // at least one row of the damaged part
    if (!ids.empty() && ids.back() == std::numeric_limits<std::int64_t>::max()) return ids;
    const std::int64_t base = ids.empty() ? 0 : ids.back() + 1;
    std::optional<std::int64_t> next;
    for (std::int64_t distance = 0; distance < (std::int64_t{1} << 40);
         distance = distance == 0 ? 1 : distance * 2) {
      if (base > std::numeric_limits<std::int64_t>::max() - distance) break;
      probe.restart();
      probe.bind(1, base + distance);
      const int found = probe.step();
      if (found == SQLITE_DONE) return ids;
      if (found == SQLITE_ROW && (ids.empty() || probe.integer(0) > ids.back())) {
        next = probe.integer(0);
        break;
      }
    }
    if (!next) return ids;
    from = *next;
  }
}

// The columns of `table`, in order; empty when it cannot be read.
std::vector<std::string> columnsOf(RawDb& db, const char* table) {
  std::vector<std::string> columns;
  RawStatement statement(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
  statement.bind(1, std::string(table));
  while (statement.step() == SQLITE_ROW) columns.push_back(statement.text(0));
  return columns;
}

}  // namespace

fs::path WorkingCopy::journalOf(const fs::path& database) {
  return fs::path(database.string() + "-journal");
}

bool WorkingCopy::looksLikeDatabase(const fs::path& path, std::string& reason) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    reason = "it is not a regular file";
    return false;
  }
  if (fs::exists(journalOf(path), ec)) return true;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    reason = "its size cannot be read";
    return false;
  }
  std::array<unsigned char, 100> header{};
  std::ifstream in(path, std::ios::binary);
  if (!in || size < header.size() ||
      !in.read(reinterpret_cast<char*>(header.data()), header.size())) {
    reason = "it is shorter than a database header";
    return false;
  }
  static constexpr char kMagic[] = "SQLite format 3";  // followed by a NUL byte
  if (!std::equal(kMagic, kMagic + sizeof kMagic, header.begin())) {
    reason = "it is not a database file";
    return false;
  }
  std::uint32_t pageSize = bigEndian(&header[16], 2);
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
    reason = "its header is damaged";
    return false;
  }
  if (size % pageSize != 0) {
    reason = "it is truncated";
    return false;
  }
  // The page count in the header is valid when its change counter matches.
  const std::uint32_t pages = bigEndian(&header[28], 4);
  if (pages != 0 && bigEndian(&header[24], 4) == bigEndian(&header[92], 4) &&
      size < static_cast<std::uintmax_t>(pages) * pageSize) {
    reason = "it is truncated";
    return false;
  }
  return true;
}

bool WorkingCopy::isSound(const fs::path& path, std::string& reason) {
  RawDb db(path);
  if (!db.opened()) {
    if (!isDamageCode(db.openCode())) return true;
    reason = db.message();
    return false;
  }
  {
    RawStatement check(db, "PRAGMA quick_check(1)");
    const int rc = check.step();
    if (rc == SQLITE_ROW && check.text(0) != "ok") {
      reason = check.text(0);
      return false;
    }
    if (rc != SQLITE_ROW) {
      if (!isDamageCode(rc)) return true;
      reason = db.message();
      return false;
    }
  }
  RawStatement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
  std::vector<std::string> present;
  int rc;
  while ((rc = tables.step()) == SQLITE_ROW) present.push_back(tables.text(0));
  if (rc != SQLITE_DONE) {
    if (!isDamageCode(rc)) return true;
    reason = db.message();
    return false;
  }
  for (const char* table : kExpectedTables) {
    if (std::find(present.begin(), present.end(), table) == present.end()) {
      reason = std::string("the table ") + table + " is missing";
      return false;
    }
  }
  return true;
}

bool WorkingCopy::salvageUserRows(const fs::path& newCopy, const fs::path& oldCopy, Salvage& report,
                                  std::string& error) {
  report = {};
  // Two connections: a read that meets a damaged page can leave its
  // connection unusable for writing, so the damaged file is only ever read
  // on its own and the fresh copy written on another.
  RawDb db(newCopy);
  if (!db.opened()) {
    error = db.message();
    return false;
  }
  RawDb old(oldCopy);
  if (!old.opened()) {
    ++report.lost;  // nothing can be read: the fresh copy stays as packaged
    return true;
  }
  if (db.execute("BEGIN") != SQLITE_OK) {
    error = db.message();
    return false;
  }
  for (const char* table : kSalvagedTables) {
    const std::vector<std::string> wanted = columnsOf(db, table);
    const std::vector<std::string> present = columnsOf(old, table);
    std::vector<std::string> columns;
    for (const auto& c : wanted) {
      if (std::find(present.begin(), present.end(), c) != present.end()) columns.push_back(c);
    }
    if (columns.empty()) {
      ++report.lost;
      continue;
    }
    std::string list;
    std::string placeholders;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      list += std::string(i > 0 ? ", " : "") + quotedName(columns[i]);
      placeholders += std::string(i > 0 ? ", ?" : "?") + std::to_string(i + 1);
    }
    if (db.execute("DELETE FROM " + quotedName(table)) != SQLITE_OK) {
      error = db.message();
      db.execute("ROLLBACK");
      return false;
    }
    // Identifiers come from the two files' own schemas and are quoted.
    RawStatement read(old, "SELECT " + list + " FROM " + quotedName(table) + " WHERE rowid = ?1");
    RawStatement write(
        db, "INSERT INTO " + quotedName(table) + " (" + list + ") VALUES (" + placeholders + ")");
    if (!read.prepared() || !write.prepared()) {
      ++report.lost;
      continue;
    }
    for (std::int64_t rowid : reachableRowids(old, table, report.lost)) {
      read.restart();
      read.bind(1, rowid);
      if (read.step() != SQLITE_ROW) {
        ++report.lost;
        continue;
      }
      write.restart();
      for (std::size_t i = 0; i < columns.size(); ++i) write.bindValueOf(read, static_cast<int>(i));
      if (write.step() == SQLITE_DONE) {
        ++report.carried;
      } else {
        ++report.lost;
      }
    }
  }
  // The preference values, row by row as far as they can be read.
  {
    RawStatement read(old, "SELECT CatPreferenceId, Value FROM UserPreferences");
    RawStatement write(db, "UPDATE UserPreferences SET Value = ?2 WHERE CatPreferenceId = ?1");
    int rc;
    while ((rc = read.step()) == SQLITE_ROW) {
      write.restart();
      write.bindValueOf(read, 0);
      write.bindValueOf(read, 1);
      write.step();
    }
    if (rc != SQLITE_DONE) ++report.lost;
  }
  // Top scores are the server's and come back with the next level opened:
  // kept where they can be read, left as packaged otherwise.
  {
    RawStatement read(old, "SELECT Id, HighestScorer, HighestScore FROM RelationGameLevelandStage");
    RawStatement write(db,
                       "UPDATE RelationGameLevelandStage SET HighestScorer = ?2, "
                       "HighestScore = ?3 WHERE Id = ?1");
    while (read.step() == SQLITE_ROW) {
      write.restart();
      for (int i = 0; i < 3; ++i) write.bindValueOf(read, i);
      write.step();
    }
  }
  if (sqlite3_get_autocommit(db.get()) != 0) {
    error = "the transaction was rolled back";
    return false;
  }
  if (db.execute("COMMIT") != SQLITE_OK) {
    error = db.message();
    db.execute("ROLLBACK");
    return false;
  }
  return true;
}

WorkingCopy::CarryResult WorkingCopy::carryUserRows(const fs::path& newCopy,
                                                    const fs::path& oldCopy, std::string& error) {
  SqliteConnection connection(newCopy);
  {
    SqliteStatement attach = connection.prepare("ATTACH DATABASE ?1 AS old");
    attach.bindText(1, oldCopy.string());
    attach.run();
  }
  // A readable header is not enough: look at every page before trusting it.
  std::string verdict;
  {
    SqliteStatement check = connection.prepare("PRAGMA old.quick_check");
    if (check.step()) verdict = check.text("quick_check");
  }
  if (!connection.ok() || verdict != "ok") {
    error = connection.ok() ? "the old copy is damaged: " + verdict : connection.error();
    return CarryResult::OldUnreadable;
  }

  SqliteTransaction transaction(connection);
  for (const char* table : kUserTables) carryTable(connection, table);

  std::vector<std::string> preferenceColumns = sharedColumns(connection, "UserPreferences");
  if (hasAll(preferenceColumns, {"CatPreferenceId", "Value"})) {
    connection.execute(
        "UPDATE main.UserPreferences AS n SET Value = o.Value "
        "FROM old.UserPreferences AS o "
        "WHERE o.CatPreferenceId = n.CatPreferenceId AND o.Value IS NOT NULL");
  }
  std::vector<std::string> levelColumns = sharedColumns(connection, "RelationGameLevelandStage");
  if (hasAll(levelColumns, {"Id", "HighestScorer", "HighestScore"})) {
    connection.execute(
        "UPDATE main.RelationGameLevelandStage AS n "
        "SET HighestScorer = o.HighestScorer, HighestScore = o.HighestScore "
        "FROM old.RelationGameLevelandStage AS o WHERE o.Id = n.Id");
  }
  if (!transaction.commit()) {
    error = connection.error();
    return isUnreadableCode(connection.errorCode()) ? CarryResult::OldUnreadable
                                                    : CarryResult::Failed;
  }
  return CarryResult::Carried;
}

std::optional<fs::path> WorkingCopy::moveAside(const fs::path& path, std::string& error) {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);

  std::error_code ec;
  fs::path backup;
  for (int n = 0;; ++n) {
    backup = path.string() + ".backup-" + stamp + (n == 0 ? "" : "-" + std::to_string(n));
    if (!fs::exists(backup, ec) && !fs::exists(journalOf(backup), ec)) break;
  }
  // The journal goes first: left behind, SQLite would apply it to whatever
  // file takes the old one's place.
  if (fs::exists(journalOf(path), ec)) {
    fs::rename(journalOf(path), journalOf(backup), ec);
    if (ec) fs::remove(journalOf(path), ec);
  }
  fs::rename(path, backup, ec);
  if (ec) {
    error = "cannot move " + path.filename().string() + " aside: " + ec.message();
    return std::nullopt;
  }
  return backup;
}

}  // namespace zaviro::db
