#include "SqliteStore.h"

#include <sqlite3.h>

#include <mutex>
#include <unordered_map>

#include "Transaction.h"

namespace zaviro::devserver {

namespace {

class SqliteStatement final : public Statement {
 public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
  ~SqliteStatement() override { sqlite3_finalize(statement_); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  void start(Transaction* owner, bool inert) override {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    owner_ = owner;
    inert_ = inert;
    done_ = false;
  }
  void reset() override {
    sqlite3_reset(statement_);
    done_ = true;
  }
  void bind(int index, std::int64_t value) override {
    if (!inert_) report(sqlite3_bind_int64(statement_, index, value));
  }
  void bind(int index, double value) override {
    if (!inert_) report(sqlite3_bind_double(statement_, index, value));
  }
  void bind(int index, std::string_view value) override {
    if (!inert_)
      report(sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()),
                               SQLITE_TRANSIENT));
  }
  void bindNull(int index) override {
    if (!inert_) report(sqlite3_bind_null(statement_, index));
  }
  bool next() override {
    if (inert_ || done_) return false;
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc != SQLITE_DONE) report(rc);
    return false;
  }
  int run() override {
    while (next()) {
    }
    if (inert_) return 0;
    return sqlite3_changes(db_);
  }
  std::int64_t i64(int column) const override { return sqlite3_column_int64(statement_, column); }
  double f64(int column) const override { return sqlite3_column_double(statement_, column); }
  std::string text(int column) const override {
    const auto* p = sqlite3_column_text(statement_, column);
    if (p == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(p),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  }
  bool isNull(int column) const override {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
  }

 private:
  void report(int rc) {
    if (rc == SQLITE_OK) return;
    inert_ = true;
    if (owner_ != nullptr) owner_->fail(sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  sqlite3_stmt* statement_;
  Transaction* owner_ = nullptr;
  bool inert_ = false;
  bool done_ = false;
};

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  ~SqliteConnection() override {
    statements_.clear();
    nothing_.reset();
    sqlite3_close(db_);
  }

  bool execScript(std::string_view sql, std::string& error) override {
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

  Statement* statement(std::string_view sql, std::string& error) override {
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second.get();
    auto owned = prepare(sql, error);
    if (!owned) return nullptr;
    Statement* result = owned.get();
    statements_.emplace(std::string(sql), std::move(owned));
    return result;
  }

  Statement& nothing() override {
    if (!nothing_) {
      std::string ignored;
      nothing_ = prepare("SELECT 0 WHERE 0", ignored);
    }
    return *nothing_;
  }

  std::int64_t lastInsertId() override { return sqlite3_last_insert_rowid(db_); }
  bool lost() override { return false; }  // a file does not go away

  std::vector<std::string> preparedTexts() const {
    std::vector<std::string> texts;
    texts.reserve(statements_.size());
    for (const auto& [text, statement] : statements_) texts.push_back(text);
    return texts;
  }

 private:
  std::unique_ptr<Statement> prepare(std::string_view sql, std::string& error) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    if (rc != SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      sqlite3_finalize(raw);
      return nullptr;
    }
    return std::make_unique<SqliteStatement>(db_, raw);
  }

  sqlite3* db_;
  std::unordered_map<std::string, std::unique_ptr<Statement>, TextHash, std::equal_to<>>
      statements_;
  std::unique_ptr<Statement> nothing_;
};

class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(std::unique_ptr<SqliteConnection> connection)
      : connection_(std::move(connection)) {}

  Kind kind() const override { return Kind::Sqlite; }
  Connection* acquire() override {
    mutex_.lock();
    return connection_.get();
  }
  void release(Connection*) override { mutex_.unlock(); }
  // One server per data folder (its lock file): nobody to take turns with.
  std::unique_ptr<StartupLock> lockForStartup(std::string&) override {
    return std::make_unique<StartupLock>();
  }
  std::vector<std::string> preparedTexts() override {
    std::lock_guard lock(mutex_);
    return connection_->preparedTexts();
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<SqliteConnection> connection_;
};

}  // namespace

std::unique_ptr<Database> openSqliteStore(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    error = db != nullptr ? sqlite3_errmsg(db) : "cannot open the database";
    sqlite3_close(db);
    return nullptr;
  }
  auto connection = std::make_unique<SqliteConnection>(db);
  // WAL without a sync per commit: a commit costs a write, not an fsync; a
  // power cut can lose the last commits but never leaves a torn file. The
  // log is copied back by the server's checkpointer thread, not by commits.
  if (!connection->execScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA "
                              "wal_autocheckpoint=0; PRAGMA foreign_keys=ON; "
                              "PRAGMA busy_timeout=5000;",
                              error))
    return nullptr;
  return std::make_unique<SqliteDatabase>(std::move(connection));
}

}  // namespace zaviro::devserver
