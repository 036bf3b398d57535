#pragma once

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Statement.h"

namespace zaviro::devserver {

// The server's SQLite file. One connection, used by one request at a time
// (Transaction holds the lock), with its prepared statements cached. Nothing
// here throws: failures come back as false / null with a message.
class Database {
 public:
  static std::unique_ptr<Database> open(const std::string& path, std::string& error);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs a text of several statements (schema, catalogue). Caller holds the lock.
  bool execScript(std::string_view sql, std::string& error);

  // The cached prepared statement for `sql`; null (with `error`) when it does
  // not compile. Caller holds the lock.
  Statement* statement(std::string_view sql, std::string& error);

  // The texts of every statement prepared so far (takes the lock).
  std::vector<std::string> preparedTexts();

  std::mutex& mutex() { return mutex_; }
  sqlite3* handle() { return db_; }

 private:
  explicit Database(sqlite3* db) : db_(db) {}

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  sqlite3* db_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<Statement>, TextHash, std::equal_to<>>
      statements_;
};

}  // namespace zaviro::devserver
