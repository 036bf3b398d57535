#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Statement.h"

namespace zaviro::devserver {

// One connection of the store, used by one transaction at a time, with its
// statements prepared once and kept. Nothing here throws.
class Connection {
 public:
  virtual ~Connection() = default;
  // Starts a unit of work: a transaction, or a single statement that is
  // atomic on its own and needs no BEGIN/COMMIT.
  virtual bool begin(bool transaction, std::string& error) = 0;
  // Runs a text of several statements without parameters (schema, catalogue).
  virtual bool execScript(std::string_view sql, std::string& error) = 0;
  // The kept prepared statement for `sql`; null (with `error`) when it does
  // not compile.
  virtual Statement* statement(std::string_view sql, std::string& error) = 0;
  // A statement that yields nothing, for a transaction that already failed.
  virtual Statement& nothing() = 0;
  // The database server went away under this connection (not a refused
  // statement): the request cannot be answered now.
  virtual bool lost() = 0;
};

// The server's store: an SQLite file (one connection behind a lock) or a
// PostgreSQL database (a small pool of connections).
class Database {
 public:
  enum class Kind { Sqlite, Postgresql };
  struct PoolOptions {
    int size = 8;                 // PostgreSQL connections per server process
    int waitMilliseconds = 2000;  // longest wait for a free one; then 503
  };

  virtual ~Database() = default;

  // "sqlite:PATH" or "postgresql://…" (also "postgres://…"). Null with a
  // message when the address is not understood or the database cannot be
  // reached; a PostgreSQL pool opens all its connections here, so a wrong
  // password stops the start.
  static std::unique_ptr<Database> open(const std::string& address, const PoolOptions& pool,
                                        std::string& error);

  virtual Kind kind() const = 0;
  // A connection for one transaction, or null when none became free within
  // the pool's wait or the server cannot be reached.
  virtual Connection* acquire() = 0;
  // The same for a single read, which may be served beside the writes.
  virtual Connection* acquireForRead() { return acquire(); }
  virtual void release(Connection* connection) = 0;

  // Held while one server brings the schema up to date and loads the shared
  // tables, so that servers starting together on one database take turns.
  class StartupLock {
   public:
    virtual ~StartupLock() = default;
  };
  virtual std::unique_ptr<StartupLock> lockForStartup(std::string& error) = 0;

  // The texts of every statement prepared so far, on any connection.
  virtual std::vector<std::string> preparedTexts() = 0;

  // Set on the request's thread when the store could not be reached (no free
  // connection in time, the server lost): the answer is then a 503, never a
  // made-up record. takeUnavailable() reads and clears it.
  static void noteUnavailable();
  static bool takeUnavailable();

  // Told the text of every statement run on the store ("BEGIN", "COMMIT"
  // and "ROLLBACK" too), on the thread that runs it: what a request costs
  // the database can be counted. Null: nobody is told. The watcher must
  // outlive its watching.
  using Watcher = std::function<void(std::string_view sql)>;
  void watch(const Watcher* watcher) { watcher_.store(watcher); }
  void noteStatement(std::string_view sql) const {
    if (const Watcher* w = watcher_.load()) (*w)(sql);
  }

 private:
  std::atomic<const Watcher*> watcher_{nullptr};
};

}  // namespace zaviro::devserver
