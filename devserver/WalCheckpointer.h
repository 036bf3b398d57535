#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Database.h"
#include "ServerLog.h"
#include "database/sqlite/SqliteConnection.h"

namespace zaviro::devserver {

// Copies the write-ahead log back into the database file on a connection and
// a thread of its own, a few times a second. Left to the committing
// connection, each checkpoint (with its fsync) would hold up every request
// waiting on that commit.
//
// Copying back does not make the log start again from its beginning: under
// steady load some reader is always inside it, so it would grow for as long
// as the load lasts. Once it passes `logBound` bytes, a round also truncates
// it, on the store's writing connection while it holds that connection, so
// no commit waits on SQLite's locks; readers still inside the log get a
// moment to leave, never more, and the next round tries again.
class WalCheckpointer {
 public:
  static constexpr std::uintmax_t kLogBound = 64u << 20;

  WalCheckpointer(std::string path, ServerLog& log, Database* store = nullptr,
                  std::uintmax_t logBound = kLogBound)
      : path_(std::move(path)), log_(log), store_(store), logBound_(logBound) {}
  ~WalCheckpointer();

  // Opens the connection and starts the thread.
  bool start(std::string& error);
  // A last full checkpoint, then the connection closes.
  void stop();
  // The connection alone, for a caller that runs the rounds itself.
  bool open(std::string& error);
  // One round of the thread's work, on the connection open() made.
  void checkpoint();

 private:
  void run();
  void truncate();

  std::string path_;
  ServerLog& log_;
  Database* store_;
  std::uintmax_t logBound_;
  std::unique_ptr<db::SqliteConnection> db_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zaviro::devserver
