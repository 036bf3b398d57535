/*
 * Takes a connection on construction, lends out its statements through prepare() and gives it back
 * on destruction. The first failure sets failed_, after which prepare() hands out statements that
 * yield nothing and commit() returns false. Statements belong to the connection; used_ only
 * remembers which ones to reset.
 */
#include "Transaction.h"

namespace zaviro::devserver {

Transaction::Transaction(Database& db) : db_(db), connection_(db.acquire()) {
  start(true);
}

Transaction::Transaction(Database& db, OneStatement)
    : db_(db), connection_(db.acquire()), single_(true) {
  start(false);
}

Transaction::Transaction(Database& db, OneRead)
    : db_(db), connection_(db.acquireForRead()), single_(true) {
  start(false);
}

void Transaction::start(bool transaction) {
  if (connection_ == nullptr) {
    Database::noteUnavailable();
    fail("the database cannot be reached");
    return;
  }
  if (transaction) db_.noteStatement("BEGIN");
  std::string error;
  // Called for single statements too, as the SQLite store clears the previous user's failure here.
  if (!connection_->begin(transaction, error)) {
    fail(error);
    return;
  }
  // Set only after BEGIN succeeded, so the destructor rolls back only what was begun.
  open_ = transaction;
}

Transaction::~Transaction() {
  if (connection_ == nullptr) return;
  // Must come before the release: another thread may take the connection and its statements right
  // after.
  resetStatements();
  if (open_) {
    db_.noteStatement("ROLLBACK");
    std::string ignored;  // a failed rollback leaves nothing to undo
    connection_->execScript("ROLLBACK", ignored);
  }
  db_.release(connection_);
}

void Transaction::fail(std::string_view message) {
  // Tested before the early return, so a connection lost after the first failure is still noted.
  if (connection_ != nullptr && connection_->lost()) Database::noteUnavailable();
  if (failed_) return;
  failed_ = true;
  error_ = std::string(message);
}

Statement& Transaction::prepare(std::string_view sql) {
  if (connection_ == nullptr) {
    static thread_local std::unique_ptr<Statement> none;
    // Without a connection there is nothing to prepare on: a statement that
    // yields nothing, of whichever back end, is borrowed from no one.
    struct Nothing final : Statement {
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
    if (!none) none = std::make_unique<Nothing>();
    return *none;
  }
  std::string error;
  // A second query on a OneStatement or OneRead finds used_ filled, fails the transaction and gets
  // the inert statement below.
  if (single_ && !used_.empty()) fail("a second statement outside a transaction");
  Statement* s = failed_ ? nullptr : connection_->statement(sql, error);
  if (s == nullptr) {
    if (!failed_) fail(error);
    Statement& nothing = connection_->nothing();
    nothing.start(this, true);
    return nothing;
  }
  db_.noteStatement(sql);
  // The SQLite store keeps one statement per text, so repeating a query restarts the one returned
  // earlier and ends its rows.
  s->start(this, false);
  used_.push_back(s);
  return *s;
}

bool Transaction::script(std::string_view sql) {
  if (failed_ || connection_ == nullptr) return false;
  if (single_) {
    fail("a script outside a transaction");
    return false;
  }
  db_.noteStatement(sql);
  // Ends rows still being read from earlier queries.
  resetStatements();
  std::string error;
  if (!connection_->execScript(sql, error)) {
    fail(error);
    return false;
  }
  return true;
}

void Transaction::resetStatements() {
  for (Statement* s : used_) s->reset();
  used_.clear();
}

bool Transaction::commit() {
  if (single_) {
    // Nothing to commit: the statement took effect as it ran.
    resetStatements();
    return connection_ != nullptr && !failed_;
  }
  if (!open_ || failed_) return false;
  resetStatements();
  db_.noteStatement("COMMIT");
  std::string error;
  if (!connection_->execScript("COMMIT", error)) {
    fail(error);
    return false;
  }
  // Reached only on success: after a failed COMMIT open_ stays true and the destructor sends
  // ROLLBACK. A second commit() returns false.
  open_ = false;
  return true;
}

}  // namespace zaviro::devserver
