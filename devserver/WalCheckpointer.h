#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ServerLog.h"
#include "database/sqlite/SqliteConnection.h"

namespace zaviro::devserver {

// Copies the write-ahead log back into the database file on a connection and
// a thread of its own, a few times a second. Left to the committing
// connection, each checkpoint (with its fsync) would hold up every request
// waiting on that commit.
class WalCheckpointer {
 public:
  WalCheckpointer(std::string path, ServerLog& log) : path_(std::move(path)), log_(log) {}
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

  std::string path_;
  ServerLog& log_;
  std::unique_ptr<db::SqliteConnection> db_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zaviro::devserver
