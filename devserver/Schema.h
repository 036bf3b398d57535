#pragma once

#include <string>

#include "Database.h"

namespace zaviro::devserver {

// The server's own tables, created on first start and kept across restarts;
// the level catalogue table is reloaded from the shared SQL at every start.
class Schema {
 public:
  static bool prepare(Database& db, std::string& error);
};

}  // namespace zaviro::devserver
