#pragma once

#include <memory>
#include <string>

#include "Database.h"

namespace zaviro::devserver {

// The shared back end: a PostgreSQL database through libpq, a pool of
// connections each preparing its statements once.
std::unique_ptr<Database> openPostgresStore(const std::string& address,
                                            const Database::PoolOptions& pool, std::string& error);

}  // namespace zaviro::devserver
