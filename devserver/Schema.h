#pragma once

#include <string>
#include <vector>

#include "Database.h"

namespace zaviro::devserver {

// The server's own tables, made and changed by numbered migrations applied at
// start-up (SchemaMigration holds the applied ones); the level catalogue table
// is reloaded from the shared SQL at every start. A database of a newer
// schema than this server knows is refused.
class Schema {
 public:
  struct Migration {
    int version;
    std::string sqlite;
    std::string postgresql;
  };
  static const std::vector<Migration>& migrations();

  // The caller holds the database's start-up lock.
  static bool prepare(Database& db, std::string& error);
  // The same with another list (tests of the migration rules).
  static bool prepare(Database& db, const std::vector<Migration>& list, std::string& error);
};

}  // namespace zaviro::devserver
