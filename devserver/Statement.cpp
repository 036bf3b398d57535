/*
 * Steps one prepared SQLite statement for a Transaction: start() readies it, the bind calls fill
 * its parameters, next() or run() steps it and the column readers take values from the current
 * row. A failed bind or step passes through report(), which hands SQLite's message to the owner
 * and skips further binds and steps until the next start().
 */
#include "Statement.h"

#include "Transaction.h"

namespace zaviro::devserver {

Statement::Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

Statement::~Statement() {
  sqlite3_finalize(statement_);
}

void Statement::start(Transaction* owner, bool inert) {
  sqlite3_reset(statement_);
  // A reset alone keeps old bindings, so a parameter left unbound would carry the previous run's
  // value.
  sqlite3_clear_bindings(statement_);
  owner_ = owner;
  inert_ = inert;
  done_ = false;
}

void Statement::reset() {
  sqlite3_reset(statement_);
  done_ = true;
}

void Statement::report(int rc) {
  if (rc == SQLITE_OK) return;
  inert_ = true;
  if (owner_ != nullptr) owner_->fail(sqlite3_errmsg(db_));
}

void Statement::bind(int index, std::int64_t value) {
  if (inert_) return;
  report(sqlite3_bind_int64(statement_, index, value));
}

void Statement::bind(int index, double value) {
  if (inert_) return;
  report(sqlite3_bind_double(statement_, index, value));
}

void Statement::bind(int index, std::string_view value) {
  if (inert_) return;
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view need only outlive this call.
  report(sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()),
                           SQLITE_TRANSIENT));
}

void Statement::bindNull(int index) {
  if (inert_) return;
  report(sqlite3_bind_null(statement_, index));
}

bool Statement::next() {
  if (inert_ || done_) return false;
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  // Without this flag, another step after SQLITE_DONE could run the statement again.
  done_ = true;
  if (rc != SQLITE_DONE) report(rc);
  return false;
}

int Statement::run() {
  while (next()) {
  }
  // sqlite3_changes() would still give an earlier statement's count here.
  if (inert_) return 0;
  return sqlite3_changes(db_);
}

std::int64_t Statement::i64(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double Statement::f64(int column) const {
  return sqlite3_column_double(statement_, column);
}

std::string Statement::text(int column) const {
  const auto* p = sqlite3_column_text(statement_, column);
  if (p == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

}  // namespace zaviro::devserver
