#include "Database.h"

namespace zaviro::devserver {

std::unique_ptr<Database> Database::open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    error = db != nullptr ? sqlite3_errmsg(db) : "cannot open the database";
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<Database> database(new Database(db));
  // WAL without a sync per commit: a commit costs a write, not an fsync; a
  // power cut can lose the last commits but never leaves a torn file. The
  // log is copied back by the server's checkpointer thread, not by commits.
  if (!database->execScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA "
                            "wal_autocheckpoint=0; PRAGMA foreign_keys=ON; "
                            "PRAGMA busy_timeout=5000;",
                            error))
    return nullptr;
  return database;
}

Database::~Database() {
  statements_.clear();
  sqlite3_close(db_);
}

bool Database::execScript(std::string_view sql, std::string& error) {
  std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    error = message != nullptr ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return false;
  }
  return true;
}

Statement* Database::statement(std::string_view sql, std::string& error) {
  if (auto it = statements_.find(sql); it != statements_.end()) return it->second.get();
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  if (rc != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    sqlite3_finalize(raw);
    return nullptr;
  }
  auto owned = std::make_unique<Statement>(db_, raw);
  Statement* result = owned.get();
  statements_.emplace(std::string(sql), std::move(owned));
  return result;
}

std::vector<std::string> Database::preparedTexts() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  texts.reserve(statements_.size());
  for (const auto& [text, statement] : statements_) texts.push_back(text);
  return texts;
}

}  // namespace zaviro::devserver
