#include "Transaction.h"

namespace zaviro::devserver {

namespace {
constexpr std::string_view kNothing = "SELECT 0 WHERE 0";
}

Transaction::Transaction(Database& db) : db_(db), lock_(db.mutex()) {
  std::string error;
  if (!db_.execScript("BEGIN", error)) {
    fail(error);
    return;
  }
  open_ = true;
}

Transaction::~Transaction() {
  resetStatements();
  if (!open_) return;
  std::string ignored;  // a failed rollback leaves nothing to undo
  db_.execScript("ROLLBACK", ignored);
}

void Transaction::fail(std::string_view message) {
  if (failed_) return;
  failed_ = true;
  error_ = std::string(message);
}

Statement& Transaction::prepare(std::string_view sql) {
  std::string error;
  Statement* s = failed_ ? nullptr : db_.statement(sql, error);
  if (s == nullptr) {
    if (!failed_) fail(error);
    s = db_.statement(kNothing, error);
    s->start(this, true);
    return *s;
  }
  s->start(this, false);
  used_.push_back(s);
  return *s;
}

void Transaction::resetStatements() {
  for (Statement* s : used_) s->reset();
  used_.clear();
}

bool Transaction::commit() {
  if (!open_ || failed_) return false;
  resetStatements();
  std::string error;
  if (!db_.execScript("COMMIT", error)) {
    fail(error);
    return false;
  }
  open_ = false;
  return true;
}

std::int64_t Transaction::lastInsertId() const {
  return sqlite3_last_insert_rowid(db_.handle());
}

int Transaction::changes() const {
  return sqlite3_changes(db_.handle());
}

}  // namespace zaviro::devserver
