#pragma once

#include <memory>
#include <string>

#include "Database.h"

namespace zaviro::devserver {

// The embedded back end: one SQLite file, one connection used by one
// transaction at a time (acquire() takes its lock).
std::unique_ptr<Database> openSqliteStore(const std::string& path, std::string& error);

}  // namespace zaviro::devserver
