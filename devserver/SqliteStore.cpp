#include "SqliteStore.h"

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "Transaction.h"
#include "database/sqlite/SqliteConnection.h"
#include "database/sqlite/SqliteStatement.h"

namespace zaviro::devserver {

namespace {

// The server's statements on the shared wrapper (zaviro_sqlite): its first
// failure is recorded on the connection and reported to the transaction.
class SqliteStoreStatement final : public Statement {
 public:
  SqliteStoreStatement(db::SqliteConnection& connection, db::SqliteStatement statement)
      : connection_(connection), statement_(std::move(statement)) {}

  void start(Transaction* owner, bool inert) override {
    statement_.reset();
    owner_ = owner;
    inert_ = inert;
    done_ = false;
  }
  void reset() override {
    statement_.reset();
    done_ = true;
  }
  void bind(int index, std::int64_t value) override {
    if (!inert_) report(statement_.bindInt64(index, value));
  }
  void bind(int index, double value) override {
    if (!inert_) report(statement_.bindReal(index, value));
  }
  void bind(int index, std::string_view value) override {
    if (!inert_) report(statement_.bindText(index, value));
  }
  void bindNull(int index) override {
    if (!inert_) report(statement_.bindNull(index));
  }
  bool next() override {
    if (inert_ || done_) return false;
    if (statement_.step()) return true;
    done_ = true;
    report(statement_);
    return false;
  }
  int run() override {
    while (next()) {
    }
    if (inert_) return 0;
    return static_cast<int>(connection_.changes());
  }
  std::int64_t i64(int column) const override { return read(statement_.int64At(column)); }
  double f64(int column) const override { return read(statement_.realAt(column)); }
  std::string text(int column) const override { return read(statement_.textAt(column)); }
  bool isNull(int column) const override { return read(statement_.isNullAt(column)); }

 private:
  void report(const db::SqliteStatement&) {
    if (connection_.ok()) return;
    inert_ = true;
    if (owner_ != nullptr) owner_->fail(connection_.error());
  }
  // A read that failed (a value of another storage class) fails the
  // transaction like any other error.
  template <typename T>
  T read(T value) const {
    if (!connection_.ok() && owner_ != nullptr) owner_->fail(connection_.error());
    return value;
  }

  db::SqliteConnection& connection_;
  mutable db::SqliteStatement statement_;
  Transaction* owner_ = nullptr;
  bool inert_ = false;
  bool done_ = false;
};

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class SqliteStoreConnection final : public Connection {
 public:
  explicit SqliteStoreConnection(std::unique_ptr<db::SqliteConnection> connection)
      : connection_(std::move(connection)) {}
  ~SqliteStoreConnection() override {
    // Statements go before the connection they were prepared on.
    statements_.clear();
    nothing_.reset();
    for (sqlite3_stmt* s : control_) sqlite3_finalize(s);
  }

  bool open(std::string& error) {
    if (connection_->ok()) return true;
    error = connection_->error();
    return false;
  }

  bool begin(bool transaction, std::string& error) override {
    // A new unit of work starts clean; the last one's failure was rolled back.
    connection_->clearFailure();
    return !transaction || execScript("BEGIN", error);
  }

  bool execScript(std::string_view sql, std::string& error) override {
    // The unit-of-work statements run once or twice per transaction: kept
    // prepared instead of parsed again each time.
    for (std::size_t i = 0; i < kControl.size(); ++i)
      if (sql == kControl[i]) return control(i, error);
    std::string text(sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(connection_->handle(), text.c_str(), nullptr, nullptr, &message);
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
      nothing_ = std::make_unique<SqliteStoreStatement>(*connection_,
                                                        connection_->prepare("SELECT 0 WHERE 0"));
    }
    return *nothing_;
  }

  bool lost() override { return false; }  // a file does not go away

  std::vector<std::string> preparedTexts() const {
    std::vector<std::string> texts;
    texts.reserve(statements_.size());
    for (const auto& [text, statement] : statements_) texts.push_back(text);
    return texts;
  }

 private:
  std::unique_ptr<Statement> prepare(std::string_view sql, std::string& error) {
    db::SqliteStatement statement = connection_->prepare(sql);
    if (!connection_->ok()) {
      error = connection_->error();
      return nullptr;
    }
    return std::make_unique<SqliteStoreStatement>(*connection_, std::move(statement));
  }

  static constexpr std::array<std::string_view, 3> kControl{"BEGIN", "COMMIT", "ROLLBACK"};

  bool control(std::size_t which, std::string& error) {
    sqlite3* db = connection_->handle();
    sqlite3_stmt*& s = control_[which];
    if (s == nullptr &&
        sqlite3_prepare_v2(db, kControl[which].data(), static_cast<int>(kControl[which].size()), &s,
                           nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(db);
      return false;
    }
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
  }

  std::unique_ptr<db::SqliteConnection> connection_;
  std::unordered_map<std::string, std::unique_ptr<Statement>, TextHash, std::equal_to<>>
      statements_;
  std::unique_ptr<Statement> nothing_;
  std::array<sqlite3_stmt*, kControl.size()> control_{};
};

class SqliteDatabase final : public Database {
 public:
  SqliteDatabase(std::unique_ptr<SqliteStoreConnection> connection,
                 std::vector<std::unique_ptr<SqliteStoreConnection>> readers)
      : connection_(std::move(connection)), readers_(readers.size()) {
    for (std::size_t i = 0; i < readers.size(); ++i) readers_[i].connection = std::move(readers[i]);
  }

  Kind kind() const override { return Kind::Sqlite; }
  Connection* acquire() override {
    mutex_.lock();
    return connection_.get();
  }
  // A single read takes a reader of its own: in WAL mode it reads the last
  // commit beside the writer and beside other readers, instead of queueing
  // for the one connection that writes. Each reader has its own lock and a
  // thread tries them from a place of its own, so the request threads do
  // not all queue on one pool lock; only when every reader is busy does it
  // wait, for its own first choice.
  Connection* acquireForRead() override {
    if (readers_.empty()) return acquire();
    static std::atomic<std::size_t> threads{0};
    thread_local const std::size_t first = threads.fetch_add(1);
    const std::size_t n = readers_.size();
    for (std::size_t k = 0; k < n; ++k) {
      Reader& r = readers_[(first + k) % n];
      if (r.mutex.try_lock()) return r.connection.get();
    }
    Reader& r = readers_[first % n];
    r.mutex.lock();
    return r.connection.get();
  }
  void release(Connection* connection) override {
    if (connection == connection_.get()) {
      mutex_.unlock();
      return;
    }
    for (Reader& r : readers_)
      if (r.connection.get() == connection) return r.mutex.unlock();
  }
  // One server per data folder (its lock file): nobody to take turns with.
  std::unique_ptr<StartupLock> lockForStartup(std::string&) override {
    return std::make_unique<StartupLock>();
  }
  std::vector<std::string> preparedTexts() override {
    std::vector<std::string> texts;
    {
      std::lock_guard lock(mutex_);
      texts = connection_->preparedTexts();
    }
    // Only an idle reader can be looked at.
    for (Reader& r : readers_) {
      std::lock_guard lock(r.mutex);
      for (auto& t : r.connection->preparedTexts()) texts.push_back(std::move(t));
    }
    return texts;
  }

 private:
  struct Reader {
    std::mutex mutex;
    std::unique_ptr<SqliteStoreConnection> connection;
  };
  std::mutex mutex_;
  std::unique_ptr<SqliteStoreConnection> connection_;
  std::vector<Reader> readers_;
};

// Readers beside the writing connection (a file only: a database in memory
// is the one connection's own).
constexpr int kReaders = 4;

}  // namespace

std::unique_ptr<Database> openSqliteStore(const std::string& path, std::string& error) {
  // The library's memory statistics put every allocation of every
  // connection behind one process-wide mutex, which the request threads
  // then queue on; nothing here reads them. Only possible before the
  // library's first use in the process, so a later call changes nothing.
  static const bool noMemoryStatistics [[maybe_unused]] =
      sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  auto connection = std::make_unique<SqliteStoreConnection>(std::make_unique<db::SqliteConnection>(
      path, db::SqliteConnection::OpenMode::ReadWriteCreate));
  if (!connection->open(error)) return nullptr;
  // WAL without a sync per commit: a commit costs a write, not an fsync; a
  // power cut can lose the last commits but never leaves a torn file. The
  // log is copied back by the server's checkpointer thread, not by commits.
  if (!connection->execScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA "
                              "wal_autocheckpoint=0; PRAGMA foreign_keys=ON; "
                              "PRAGMA busy_timeout=5000;",
                              error))
    return nullptr;
  std::vector<std::unique_ptr<SqliteStoreConnection>> readers;
  for (int i = 0; path != ":memory:" && i < kReaders; ++i) {
    auto reader = std::make_unique<SqliteStoreConnection>(
        std::make_unique<db::SqliteConnection>(path, db::SqliteConnection::OpenMode::ReadWrite));
    if (!reader->open(error) ||
        !reader->execScript("PRAGMA query_only=ON; PRAGMA busy_timeout=5000;", error))
      return nullptr;
    readers.push_back(std::move(reader));
  }
  return std::make_unique<SqliteDatabase>(std::move(connection), std::move(readers));
}

}  // namespace zaviro::devserver
