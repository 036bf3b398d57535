#include "WalCheckpointer.h"

#include <sqlite3.h>

#include <chrono>

namespace zaviro::devserver {

WalCheckpointer::~WalCheckpointer() {
  stop();
}

bool WalCheckpointer::start(std::string& error) {
  db_ = std::make_unique<db::SqliteConnection>(path_);
  if (!db_->ok()) {
    error = db_->error();
    db_.reset();
    return false;
  }
  sqlite3_busy_timeout(db_->handle(), 5000);
  thread_ = std::thread([this] { run(); });
  return true;
}

void WalCheckpointer::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, std::chrono::milliseconds(250), [&] { return stopping_; });
    if (stopping_) break;
    lock.unlock();
    const int rc = sqlite3_wal_checkpoint_v2(db_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                             nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
      log_.line(std::string("checkpoint failed: ") + sqlite3_errmsg(db_->handle()));
    lock.lock();
  }
}

void WalCheckpointer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (db_ != nullptr) {
    sqlite3_wal_checkpoint_v2(db_->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    db_.reset();
  }
}

}  // namespace zaviro::devserver
