#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zaviro::devserver {

class Transaction;

// A prepared statement, kept by the Database and reused. Errors never throw:
// they are reported to the running Transaction, which then refuses to commit,
// and the statement yields no rows.
class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* statement);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Makes the statement ready for a new run inside `owner`; an inert
  // statement (the transaction already failed) yields nothing.
  void start(Transaction* owner, bool inert);

  void bind(int index, std::int64_t value);
  void bind(int index, double value);
  void bind(int index, std::string_view value);
  void bindNull(int index);

  // Ends a run early (before commit, so no statement stays in progress).
  void reset();

  // Steps once: true when a row is available.
  bool next();
  // Steps to the end; the number of rows changed.
  int run();

  std::int64_t i64(int column) const;
  double f64(int column) const;
  std::string text(int column) const;
  bool isNull(int column) const;

 private:
  void report(int rc);

  sqlite3* db_;
  sqlite3_stmt* statement_;
  Transaction* owner_ = nullptr;
  bool inert_ = false;
  bool done_ = false;
};

}  // namespace zaviro::devserver
