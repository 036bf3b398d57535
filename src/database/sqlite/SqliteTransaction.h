#pragma once

namespace zaviro::db {

class SqliteConnection;

// All statements of an operation land together or not at all: begun on
// construction, rolled back on destruction unless commit() succeeded.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteConnection& connection);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  // Commits when the connection has no failure; otherwise (or when COMMIT
  // itself fails) rolls back. True when the work is committed.
  bool commit();

 private:
  void rollback();

  SqliteConnection& connection_;
  bool active_ = false;
};

}  // namespace zaviro::db
