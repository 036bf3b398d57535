/*
 * Implements the database interface on PostgreSQL with a fixed pool of connections. A caller takes
 * a connection with acquire(), gets prepared statements from it, binds values, reads rows and
 * gives it back with release(). Everything sent on a pooled connection goes through roundTrip(),
 * which waits for a limited time and marks a connection that failed to answer as lost; a later
 * acquire() opens it again. The pool's mutex guards the free list, while a connection and its
 * statements belong to one holder at a time and have no lock.
 */
#include "PostgresStore.h"

#include <libpq-fe.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "Transaction.h"

namespace zaviro::devserver {

// The statements are written with SQLite's parameters (? in order, or ?N);
// PostgreSQL numbers them $N. Quoted text is left alone.
std::string numberedParameters(std::string_view sql, int& count) {
  // For "a = ? AND b = ? AND c = '?'" this gives "a = $1 AND b = $2 AND c = '?'" and a count of 2.
  std::string out;
  out.reserve(sql.size() + 16);
  int next = 0;
  count = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    // A doubled quote inside a text flips the state twice, so the text continues as quoted.
    if (c == '\'') quoted = !quoted;
    if (quoted || c != '?') {
      out += c;
      continue;
    }
    std::size_t j = i + 1;
    while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9') ++j;
    int number = 0;
    if (j > i + 1) {
      number = std::atoi(std::string(sql.substr(i + 1, j - i - 1)).c_str());
      // Stops on the last digit, because the loop's own step moves past it.
      i = j - 1;
    } else {
      number = ++next;
    }
    // The count is the highest number, not how often parameters occur: "?1 OR ?1" needs one value.
    // PgStatement makes room for exactly this many.
    if (number > count) count = number;
    out += '$';
    out += std::to_string(number);
  }
  return out;
}

namespace {

using Clock = std::chrono::steady_clock;

// How long one round trip may take before the connection counts as lost: a
// database server that stopped answering must not hold requests up.
constexpr int kAnswerMilliseconds = 3000;

class PgConnection;

// A prepared statement that its connection keeps for reuse. Binding just stores text; the first
// next() or run() sends it, and further next() calls walk through the stored result. Call start()
// before each use.
class PgStatement final : public Statement {
 public:
  PgStatement(PgConnection& connection, std::string name, int parameters)
      : connection_(connection), name_(std::move(name)), values_(parameters) {}
  ~PgStatement() override { clear(); }
  PgStatement(const PgStatement&) = delete;
  PgStatement& operator=(const PgStatement&) = delete;

  // Values of the previous use are dropped, so a parameter nobody binds is sent as NULL. An inert
  // statement never reaches the server: next() gives false and run() gives 0.
  void start(Transaction* owner, bool inert) override {
    clear();
    for (auto& v : values_) v.reset();
    owner_ = owner;
    inert_ = inert;
  }
  // Drops the result but keeps the bound values, so the next call runs the statement again with
  // them.
  void reset() override { clear(); }
  void bind(int index, std::int64_t value) override { set(index, std::to_string(value)); }
  // Seventeen significant digits are enough to get exactly the same double back from the text.
  void bind(int index, double value) override {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    set(index, text);
  }
  void bind(int index, std::string_view value) override { set(index, std::string(value)); }
  // Parameters count from 1; an index outside the range is ignored, here and in set().
  void bindNull(int index) override {
    if (index >= 1 && index <= static_cast<int>(values_.size())) values_[index - 1].reset();
  }
  bool next() override {
    if (!execute()) return false;
    // With two rows the position goes from -1 to 0, then 1, then 2 with a false. Standing past the
    // last row, the column readers find no value.
    if (result_ == nullptr || row_ + 1 >= PQntuples(result_)) {
      row_ = PQntuples(result_);
      return false;
    }
    ++row_;
    return true;
  }
  int run() override {
    if (!execute() || result_ == nullptr) return 0;
    // The server reports the number of affected rows as text; for commands without one the text is
    // empty, which reads as 0.
    return std::atoi(PQcmdTuples(result_));
  }
  std::int64_t i64(int column) const override {
    const char* v = value(column);
    if (v == nullptr) return 0;
    if (v[0] == 't' && v[1] == '\0') return 1;  // a boolean expression
    if (v[0] == 'f' && v[1] == '\0') return 0;
    char* end = nullptr;
    const long long whole = std::strtoll(v, &end, 10);
    // A value with a decimal point is rounded, not cut off: "2.5" gives 3, while "41" is taken as
    // the whole number it is.
    if (end != nullptr && *end == '.') return std::llround(std::strtod(v, nullptr));
    return whole;
  }
  double f64(int column) const override {
    const char* v = value(column);
    return v != nullptr ? std::strtod(v, nullptr) : 0.0;
  }
  std::string text(int column) const override {
    const char* v = value(column);
    return v != nullptr
               ? std::string(v, static_cast<std::size_t>(PQgetlength(result_, row_, column)))
               : std::string();
  }
  bool isNull(int column) const override { return value(column) == nullptr; }

 private:
  void set(int index, std::string text) {
    if (index >= 1 && index <= static_cast<int>(values_.size()))
      values_[index - 1] = std::move(text);
  }
  // All column readers go through here. No result, no current row, a column past the last one and
  // SQL NULL all give nullptr, which they turn into 0 or an empty string. The pointer belongs to
  // the result and ends with clear().
  const char* value(int column) const {
    if (result_ == nullptr || row_ < 0 || row_ >= PQntuples(result_) ||
        column >= PQnfields(result_) || PQgetisnull(result_, row_, column))
      return nullptr;
    return PQgetvalue(result_, row_, column);
  }
  void clear() {
    if (result_ != nullptr) PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    executed_ = false;
  }
  bool execute();

  PgConnection& connection_;
  std::string name_;
  std::vector<std::optional<std::string>> values_;
  Transaction* owner_ = nullptr;
  bool inert_ = false;
  bool executed_ = false;
  PGresult* result_ = nullptr;
  int row_ = -1;
};

// The is_transparent mark lets the statement map be searched with a string_view, without building
// a std::string for each lookup.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Behaves like a query without rows and ignores what is bound, so code can go on using it without
// testing for null.
class NothingStatement final : public Statement {
 public:
  void start(Transaction*, bool) override {}
  void bind(int, std::int64_t) override {}
  void bind(int, double) override {}
  void bind(int, std::string_view) override {}
  void bindNull(int) override {}
  void reset() override {}
  bool next() override { return false; }
  int run() override { return 0; }
  std::int64_t i64(int) const override { return 0; }
  double f64(int) const override { return 0; }
  std::string text(int) const override { return {}; }
  bool isNull(int) const override { return true; }
};

PGconn* connect(const std::string& address) {
  // The address may set its own connect_timeout: it comes later and wins.
  const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
  const char* values[] = {"2", "zaviro-devserver", address.c_str(), nullptr};
  // The last argument makes libpq read the address in "dbname" as a whole connection string. A
  // failed attempt also returns an object, so callers test PQstatus() and still have to call
  // PQfinish().
  PGconn* conn = PQconnectdbParams(keys, values, 1);
  // Notices ("already exists, skipping") are not the server's log lines.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  return conn;
}

// Owns one libpq session and the statements prepared in it. It does no locking; the pool hands it
// to one user at a time.
class PgConnection final : public Connection {
 public:
  explicit PgConnection(PGconn* conn) : conn_(conn) {}
  ~PgConnection() override {
    statements_.clear();
    PQfinish(conn_);
  }

  // A result of the round trip's last statement, or null with `error`.
  // Waits at most kAnswerMilliseconds; after that the connection is lost.
  PGresult* roundTrip(int sent, std::string& error) {
    // `sent` is what the PQsend call returned, and 0 means that the command never went out.
    if (sent == 0) {
      error = PQerrorMessage(conn_);
      // A connection left mid-answer by a time-out stays lost until it is
      // opened again, whatever its socket says.
      if (PQstatus(conn_) != CONNECTION_OK) broken_ = true;
      return nullptr;
    }
    // One deadline covers the whole exchange, so an answer that trickles in cannot stretch the
    // wait with every piece.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerMilliseconds);
    PGresult* last = nullptr;
    std::string failure;
    while (true) {
      if (PQconsumeInput(conn_) == 0) {
        broken_ = true;
        error = PQerrorMessage(conn_);
        if (last != nullptr) PQclear(last);
        return nullptr;
      }
      // While PQisBusy() is 0, PQgetResult() does not block. Results have to be read up to the
      // closing null, even after an error, or the next command could not be sent.
      while (PQisBusy(conn_) == 0) {
        PGresult* r = PQgetResult(conn_);
        if (r == nullptr) {
          if (!failure.empty()) {
            error = failure;
            if (last != nullptr) PQclear(last);
            return nullptr;
          }
          return last;
        }
        const auto status = PQresultStatus(r);
        // The first failure is the one reported, even if other results follow it.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && failure.empty())
          failure = PQresultErrorMessage(r);
        if (last != nullptr) PQclear(last);
        last = r;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // An interrupted poll() returns -1 and simply leads to another round, with the time left
      // worked out anew.
      pollfd p{PQsocket(conn_), POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) == 0) {
        // The late answer could still arrive and be taken for that of the next command, so the
        // session is given up, not reused.
        broken_ = true;
        error = "the database did not answer within " + std::to_string(kAnswerMilliseconds) + " ms";
        if (last != nullptr) PQclear(last);
        return nullptr;
      }
    }
  }

  // Without a transaction nothing is sent, and PostgreSQL commits each statement by itself.
  bool begin(bool transaction, std::string& error) override {
    return !transaction || execScript("BEGIN", error);
  }

  bool execScript(std::string_view sql, std::string& error) override {
    const std::string text(sql);
    // PQsendQuery() accepts several statements separated by semicolons, which the prepared form
    // does not.
    PGresult* r = roundTrip(PQsendQuery(conn_, text.c_str()), error);
    if (r == nullptr) {
      if (error.empty()) return true;  // an empty script
      return false;
    }
    PQclear(r);
    return true;
  }

  Statement* statement(std::string_view sql, std::string& error) override {
    // The key is the SQL as the caller wrote it, so a repeated text costs no round trip. The
    // pointer stays owned by this connection and is valid until reconnect() or the connection's
    // end.
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second.get();
    int parameters = 0;
    const std::string text = numberedParameters(sql, parameters);
    const std::string name = "s" + std::to_string(++named_);
    // No parameter types are given, so the server works them out from the statement. If preparing
    // fails nothing is stored, and the next request for this text tries again.
    PGresult* r = roundTrip(PQsendPrepare(conn_, name.c_str(), text.c_str(), 0, nullptr), error);
    if (r == nullptr) return nullptr;
    PQclear(r);
    auto owned = std::make_unique<PgStatement>(*this, name, parameters);
    Statement* result = owned.get();
    statements_.emplace(std::string(sql), std::move(owned));
    return result;
  }

  Statement& nothing() override { return nothing_; }

  bool lost() override { return broken_ || PQstatus(conn_) != CONNECTION_OK; }

  // A new session after a loss; its statements are prepared again.
  bool reconnect() {
    // Prepared statements live in the server's session and end with it. Keeping the objects would
    // send names that the new session does not know.
    statements_.clear();
    PQreset(conn_);
    broken_ = PQstatus(conn_) != CONNECTION_OK;
    return !broken_;
  }

  std::vector<std::string> preparedTexts() const {
    std::vector<std::string> texts;
    for (const auto& [text, statement] : statements_) texts.push_back(text);
    return texts;
  }

  PGconn* handle() { return conn_; }

 private:
  PGconn* conn_;
  bool broken_ = false;
  std::uint64_t named_ = 0;
  std::unordered_map<std::string, std::unique_ptr<Statement>, TextHash, std::equal_to<>>
      statements_;
  NothingStatement nothing_;
};

// Sends the statement at most once per start() or reset(); later calls return the outcome of the
// first.
bool PgStatement::execute() {
  if (inert_) return false;
  if (executed_) return result_ != nullptr;
  executed_ = true;
  std::vector<const char*> pointers;
  pointers.reserve(values_.size());
  // The pointers lead into values_, which stays unchanged during the call; a null pointer stands
  // for SQL NULL.
  for (const auto& v : values_) pointers.push_back(v ? v->c_str() : nullptr);
  std::string error;
  // Values and results travel as text, which is why the column readers parse strings.
  result_ = connection_.roundTrip(
      PQsendQueryPrepared(connection_.handle(), name_.c_str(), static_cast<int>(pointers.size()),
                          pointers.data(), nullptr, nullptr, 0),
      error);
  if (result_ == nullptr) {
    // After a failure the statement stays silent until the next start(), and the owning
    // transaction learns of the error through fail().
    inert_ = true;
    if (owner_ != nullptr) owner_->fail(error);
    return false;
  }
  return true;
}

// Holds a session of its own outside the pool, so the lock lasts as long as this object, whatever
// the pooled connections do.
class AdvisoryLock final : public Database::StartupLock {
 public:
  explicit AdvisoryLock(PGconn* conn) : conn_(conn) {}
  ~AdvisoryLock() override { PQfinish(conn_); }  // the session's lock goes with it

 private:
  PGconn* conn_;
};

class PgDatabase final : public Database {
 public:
  PgDatabase(std::string address, PoolOptions pool) : address_(std::move(address)), pool_(pool) {}

  // All connections are opened at the start, and the first failure makes the whole call fail;
  // those opened before are closed with the database object.
  bool open(std::string& error) {
    for (int i = 0; i < pool_.size; ++i) {
      PGconn* conn = connect(address_);
      if (PQstatus(conn) != CONNECTION_OK) {
        error = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(conn);
        while (!error.empty() && error.back() == '\n') error.pop_back();
        PQfinish(conn);
        return false;
      }
      connections_.push_back(std::make_unique<PgConnection>(conn));
      free_.push_back(connections_.back().get());
    }
    return true;
  }

  Kind kind() const override { return Kind::Postgresql; }

  // Returns null when no connection comes free in time or the one taken is lost and cannot be
  // opened again. A connection that is returned must go back through release().
  Connection* acquire() override {
    PgConnection* c = nullptr;
    {
      std::unique_lock lock(mutex_);
      if (!available_.wait_for(lock, std::chrono::milliseconds(pool_.waitMilliseconds),
                               [&] { return !free_.empty(); }))
        return nullptr;
      c = free_.back();
      free_.pop_back();
    }
    // Tested after the mutex is let go, so a slow reconnect does not stop others from taking or
    // returning connections.
    if (!c->lost()) return c;
    // One request at a time tries to reach the server again; the others are
    // answered at once instead of queueing behind a connect that may hang.
    bool reconnected = false;
    if (!reconnecting_.exchange(true)) {
      reconnected = c->reconnect();
      reconnecting_.store(false);
    }
    if (reconnected) return c;
    // The lost connection goes back too. The pool keeps its size, and a later acquire() gets
    // another chance to revive it.
    release(c);
    return nullptr;
  }

  void release(Connection* connection) override {
    bool allIdle = false;
    {
      std::lock_guard lock(mutex_);
      free_.push_back(static_cast<PgConnection*>(connection));
      allIdle = free_.size() == connections_.size();
    }
    // One connection came free: one waiter takes it. Waking every request
    // thread that waits for one costs more than the statements themselves
    // under load, and all but one go back to sleep. Woken after the lock is
    // let go, so the waiter does not wake only to wait for the lock.
    available_.notify_one();
    if (allIdle) allIdle_.notify_all();
  }

  // Uses a new connection, and the lock query waits without a time limit until another server lets
  // go. Should a server die, its session ends and PostgreSQL frees the lock.
  std::unique_ptr<StartupLock> lockForStartup(std::string& error) override {
    PGconn* conn = connect(address_);
    if (PQstatus(conn) == CONNECTION_OK) {
      // One key for every Zaviro server on this database.
      PGresult* r = PQexec(conn, "SELECT pg_advisory_lock(7410852963001)");
      const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
      PQclear(r);
      if (ok) return std::make_unique<AdvisoryLock>(conn);
    }
    error = std::string("cannot lock the database for start-up: ") + PQerrorMessage(conn);
    PQfinish(conn);
    return nullptr;
  }

  // The mutex stays held while the texts are read, so no connection can be taken meanwhile. A
  // caller that itself holds a connection would wait here forever.
  std::vector<std::string> preparedTexts() override {
    std::vector<std::string> texts;
    std::unique_lock lock(mutex_);
    // Only idle connections can be looked at; wait for all to be idle.
    allIdle_.wait(lock, [&] { return free_.size() == connections_.size(); });
    for (const auto& c : connections_)
      for (auto& t : c->preparedTexts()) texts.push_back(std::move(t));
    return texts;
  }

 private:
  std::string address_;
  PoolOptions pool_;
  std::vector<std::unique_ptr<PgConnection>> connections_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::condition_variable allIdle_;  // preparedTexts waits on it, not on available_
  std::vector<PgConnection*> free_;
  std::atomic<bool> reconnecting_{false};
};

}  // namespace

// Gives a database with all its connections open, or null with the reason in `error`.
std::unique_ptr<Database> openPostgresStore(const std::string& address,
                                            const Database::PoolOptions& pool, std::string& error) {
  auto db = std::make_unique<PgDatabase>(address, pool);
  if (!db->open(error)) return nullptr;
  return db;
}

}  // namespace zaviro::devserver
