#include "WalCheckpointer.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace zaviro::devserver {

WalCheckpointer::~WalCheckpointer() {
  stop();
}

bool WalCheckpointer::start(std::string& error) {
  if (!open(error)) return false;
  thread_ = std::thread([this] { run(); });
  return true;
}

bool WalCheckpointer::open(std::string& error) {
  db_ = std::make_unique<db::SqliteConnection>(path_);
  if (!db_->ok()) {
    error = db_->error();
    db_.reset();
    return false;
  }
  sqlite3_busy_timeout(db_->handle(), 5000);
  // A connection opens the log on its first read; until then a checkpoint
  // call finds no log and answers success having copied nothing.
  if (sqlite3_exec(db_->handle(), "SELECT count(*) FROM sqlite_schema", nullptr, nullptr,
                   nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_->handle());
    db_.reset();
    return false;
  }
  return true;
}

void WalCheckpointer::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, std::chrono::milliseconds(250), [&] { return stopping_; });
    if (stopping_) break;
    lock.unlock();
    checkpoint();
    lock.lock();
  }
}

void WalCheckpointer::checkpoint() {
  if (db_ == nullptr) return;
  const int rc = sqlite3_wal_checkpoint_v2(db_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                           nullptr, nullptr);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY)
    log_.line(std::string("checkpoint failed: ") + sqlite3_errmsg(db_->handle()));
  std::error_code ec;
  const auto size = std::filesystem::file_size(path_ + "-wal", ec);
  if (store_ != nullptr && !ec && size > logBound_) truncate();
}

void WalCheckpointer::truncate() {
  Connection* writer = store_->acquire();
  std::string error;
  // Nothing commits meanwhile, so what is left to copy is small; a reader
  // still inside the log has 20 ms to leave, else this round copies only.
  std::string ignored;
  const bool ok = writer->execScript("PRAGMA busy_timeout=20", error) &&
                  writer->execScript("PRAGMA wal_checkpoint(TRUNCATE)", error);
  writer->execScript("PRAGMA busy_timeout=5000", ignored);
  store_->release(writer);
  if (!ok) log_.line("checkpoint failed: " + error);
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
