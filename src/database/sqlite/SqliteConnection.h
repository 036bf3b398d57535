#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;

namespace zaviro::db {

class SqliteStatement;

// One open connection to a database file, closed when it goes out of scope.
//
// Nothing here throws. The first failure (open, prepare, bind, step, a column
// read of the wrong storage class) is recorded on the connection and every
// later call on it or its statements does nothing and returns a default, so an
// operation runs its statements in order and looks at ok() where it has to
// decide something; whatever fails first is the error it reports.
class SqliteConnection {
 public:
  enum class OpenMode { ReadWrite, ReadWriteCreate };

  SqliteConnection(const std::filesystem::path& path, OpenMode mode = OpenMode::ReadWrite);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  bool ok() const { return !failed_; }
  const std::string& error() const { return error_; }
  // The SQLite result code of the failure (SQLITE_ERROR for failures found
  // here, such as a storage-class mismatch); 0 while ok.
  int errorCode() const { return errorCode_; }
  // Records a failure; the first one wins.
  void fail(std::string message, int code = 1);
  // Records SQLite's message for a failed call that returned `code`.
  void failFromSqlite(int code);
  // Forgets the recorded failure: for a connection that lives on after the
  // unit of work that failed was rolled back (the dev server's).
  void clearFailure();

  // A statement of fixed text; values are bound to its parameters.
  SqliteStatement prepare(std::string_view sql);
  // Runs fixed text without parameters or result rows (BEGIN, COMMIT, PRAGMA).
  bool execute(std::string_view sql);

  std::int64_t changes() const;
  bool inTransaction() const;
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  bool failed_ = false;
  int errorCode_ = 0;
  std::string error_;
};

}  // namespace zaviro::db
