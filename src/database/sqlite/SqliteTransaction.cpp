#include "database/sqlite/SqliteTransaction.h"

#include <sqlite3.h>

#include "database/sqlite/SqliteConnection.h"

namespace zaviro::db {

SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : connection_(connection) {
  active_ = connection_.execute("BEGIN");
}

SqliteTransaction::~SqliteTransaction() {
  rollback();
}

bool SqliteTransaction::commit() {
  if (!active_) return false;
  if (!connection_.ok()) {
    rollback();
    return false;
  }
  if (!connection_.execute("COMMIT")) {
    rollback();
    return false;
  }
  active_ = false;
  return true;
}

void SqliteTransaction::rollback() {
  if (!active_) return;
  active_ = false;
  // Runs even after a failure has been recorded on the connection; SQLite may
  // already have rolled back by itself (some errors end the transaction).
  if (connection_.inTransaction()) {
    sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

}  // namespace zaviro::db
