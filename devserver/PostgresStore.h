#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Database.h"

namespace zaviro::devserver {

// The shared back end: a PostgreSQL database through libpq, a pool of
// connections each preparing its statements once.
std::unique_ptr<Database> openPostgresStore(const std::string& address,
                                            const Database::PoolOptions& pool, std::string& error);

// A statement as PostgreSQL takes it: SQLite's parameters (? in order, or ?N)
// numbered $N; `count` gets the highest number.
std::string numberedParameters(std::string_view sql, int& count);

}  // namespace zaviro::devserver
