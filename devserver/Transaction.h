#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Database.h"
#include "Statement.h"

namespace zaviro::devserver {

// One unit of work on the database: holds a connection of the store, begins
// on construction, rolls back on destruction unless committed. The first
// failing statement marks the whole transaction failed; later statements do
// nothing, reads yield no rows and commit() refuses, so a request either
// lands whole or not at all. No connection to be had, or one lost midway,
// fails it the same way and marks the request's store unavailable.
//
// A single statement (a read, or a write complete in itself) runs without
// BEGIN/COMMIT, as a Transaction made with OneStatement: it is atomic on its
// own on both back ends and costs no round trips of its own. A second
// statement in it fails it, so it can never pass for a transaction.
class Transaction {
 public:
  explicit Transaction(Database& db);
  struct OneStatement {};
  Transaction(Database& db, OneStatement);
  // One statement that only reads: it may run beside the writes (SQLite's
  // readers) and sees what was committed before it began.
  struct OneRead {};
  Transaction(Database& db, OneRead);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // A prepared, bound statement ready for next(). Values are always bound,
  // never spliced into the text.
  template <typename... Args>
  Statement& query(std::string_view sql, const Args&... args) {
    Statement& s = prepare(sql);
    int index = 1;
    (bindOne(s, index++, args), ...);
    return s;
  }

  // Runs a statement to its end; the number of rows changed.
  template <typename... Args>
  int exec(std::string_view sql, const Args&... args) {
    return query(sql, args...).run();
  }

  // The first column of the first row, or nullopt.
  template <typename... Args>
  std::optional<std::int64_t> scalar(std::string_view sql, const Args&... args) {
    Statement& s = query(sql, args...);
    if (!s.next() || s.isNull(0)) return std::nullopt;
    return s.i64(0);
  }

  // Runs a text of several statements without parameters.
  bool script(std::string_view sql);

  bool commit();
  void resetStatements();
  bool ok() const { return !failed_; }
  const std::string& error() const { return error_; }
  Database::Kind kind() const { return db_.kind(); }

  // Called by statements; the first message is kept.
  void fail(std::string_view message);

 private:
  void start(bool transaction);
  Statement& prepare(std::string_view sql);

  static void bindOne(Statement& s, int index, std::string_view v) { s.bind(index, v); }
  static void bindOne(Statement& s, int index, const std::string& v) {
    s.bind(index, std::string_view(v));
  }
  static void bindOne(Statement& s, int index, const char* v) {
    s.bind(index, std::string_view(v));
  }
  static void bindOne(Statement& s, int index, std::nullptr_t) { s.bindNull(index); }
  template <typename T>
  static void bindOne(Statement& s, int index, const std::optional<T>& v) {
    if (v) {
      bindOne(s, index, *v);
    } else {
      s.bindNull(index);
    }
  }
  template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
  static void bindOne(Statement& s, int index, T v) {
    if constexpr (std::is_floating_point_v<T>) {
      s.bind(index, static_cast<double>(v));
    } else {
      s.bind(index, static_cast<std::int64_t>(v));
    }
  }

  Database& db_;
  Connection* connection_ = nullptr;
  std::vector<Statement*> used_;
  bool open_ = false;
  bool single_ = false;  // one statement, no BEGIN/COMMIT
  bool failed_ = false;
  std::string error_;
};

}  // namespace zaviro::devserver
