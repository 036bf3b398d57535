#include "database/sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include "database/sqlite/SqliteStatement.h"

namespace zaviro::db {

SqliteConnection::SqliteConnection(const std::filesystem::path& path, OpenMode mode) {
  // Never create a missing file by accident: only the generator asks for that.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (mode == OpenMode::ReadWriteCreate) flags |= SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    if (db_ != nullptr) {
      fail(sqlite3_errmsg(db_), rc);
    } else {
      fail(sqlite3_errstr(rc), rc);
    }
    return;
  }
  sqlite3_extended_result_codes(db_, 1);
  // A double-quoted word is an identifier, never a string literal.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

SqliteConnection::~SqliteConnection() {
  // close_v2 waits for statements still alive; statements are finalised by
  // their own destructors, which run first in every operation.
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

void SqliteConnection::fail(std::string message, int code) {
  if (failed_) return;
  failed_ = true;
  errorCode_ = code == 0 ? SQLITE_ERROR : code;
  error_ = std::move(message);
}

void SqliteConnection::failFromSqlite(int code) {
  if (failed_) return;
  fail(db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code), code);
}

void SqliteConnection::clearFailure() {
  failed_ = false;
  errorCode_ = 0;
  error_.clear();
}

SqliteStatement SqliteConnection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  if (ok() && db_ != nullptr) {
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK) {
      failFromSqlite(rc);
      statement = nullptr;
    }
  }
  return SqliteStatement(*this, statement);
}

bool SqliteConnection::execute(std::string_view sql) {
  SqliteStatement statement = prepare(sql);
  return statement.run();
}

std::int64_t SqliteConnection::changes() const {
  return db_ != nullptr ? sqlite3_changes64(db_) : 0;
}

bool SqliteConnection::inTransaction() const {
  return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

}  // namespace zaviro::db
