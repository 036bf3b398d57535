/*
 * Chooses the store by the prefix of its address, and keeps a per-thread mark that the store could
 * not be reached.
 */
#include "Database.h"

#include "PostgresStore.h"
#include "SqliteStore.h"

namespace zaviro::devserver {

namespace {
// One flag per thread, so a failure met by one request does not show in another thread's. It stays
// set until taken.
thread_local bool tlUnavailable = false;
}

void Database::noteUnavailable() {
  tlUnavailable = true;
}

bool Database::takeUnavailable() {
  const bool was = tlUnavailable;
  tlUnavailable = false;
  return was;
}

std::unique_ptr<Database> Database::open(const std::string& address, const PoolOptions& pool,
                                         std::string& error) {
  // A search from position 0 is a prefix test. "sqlite:" has 7 characters, so "sqlite:a.db" gives
  // "a.db".
  if (address.rfind("sqlite:", 0) == 0) {
    const std::string path = address.substr(7);
    if (path.empty()) {
      error = "--database sqlite: needs a file path";
      return nullptr;
    }
    return openSqliteStore(path, error);
  }
  if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0)
    return openPostgresStore(address, pool, error);
  error = "--database takes sqlite:PATH or postgresql://…";
  return nullptr;
}

}  // namespace zaviro::devserver
