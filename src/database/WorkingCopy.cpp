#include "database/WorkingCopy.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>
#include <vector>

#include "database/SqliteConnection.h"
#include "database/SqliteStatement.h"
#include "database/SqliteTransaction.h"

namespace zaviro::db {

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 6> kUserTables = {
    "UserLoginInfo",           "UserProfile", "UserAttempts", "ExamAttempt",
    "QuestionOfTheDayAttempt", "ItemDetail"};

std::uint32_t bigEndian(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
  return value;
}

std::string quoted(const std::string& identifier) {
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
    list += quoted(column);
  }
  // Identifiers come from the two files' own schemas and are quoted; no value
  // is placed in the text.
  connection.execute("DELETE FROM main." + quoted(table));
  connection.execute("INSERT INTO main." + quoted(table) + " (" + list + ") SELECT " + list +
                     " FROM old." + quoted(table));
}

bool isUnreadableCode(int code) {
  int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN;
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
