#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace zaviro::db {

class SqliteConnection;

// A prepared statement, finalised when it goes out of scope. Values only ever
// reach SQL through the bind calls. Columns are read by name, each read naming
// the storage class it expects; a value stored in another class is an error
// (recorded on the connection, see SqliteConnection), never a silent
// conversion. Integer reads are 32-bit: a stored integer outside that range is
// an error too, and binding one is refused, so nothing is written that could
// not be read back.
class SqliteStatement {
 public:
  SqliteStatement(SqliteConnection& connection, sqlite3_stmt* statement);
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&&) = delete;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters are numbered from 1 (?1, ?2, ...).
  SqliteStatement& bindInt(int index, std::int64_t value);
  SqliteStatement& bindReal(int index, double value);
  SqliteStatement& bindText(int index, std::string_view value);
  SqliteStatement& bindNull(int index);
  // A 64-bit integer, for a database whose every reader reads 64 bits (the
  // dev server's); the client binds with bindInt.
  SqliteStatement& bindInt64(int index, std::int64_t value);

  // Moves to the next row: true while a row is ready, false at the end or on
  // an error.
  bool step();
  // Runs a statement without result rows to completion; true on success.
  bool run();
  // Makes the statement ready to run again with new values.
  void reset();

  std::int32_t integer(std::string_view column);
  double real(std::string_view column);
  std::string text(std::string_view column);
  bool isNull(std::string_view column);
  // Whether the result has the column; asking records nothing.
  bool hasColumn(std::string_view column) const;

  // The reads of columns that may hold NULL: NULL gives 0, 0.0 or "".
  std::int32_t integerOrZero(std::string_view column);
  // Reads by position (from 0) for statements whose columns have no names of
  // their own (COUNT(*), MAX(...)); the storage class is checked as above,
  // integers are read whole (64 bits).
  std::int64_t int64At(int column);
  double realAt(int column);
  std::string textAt(int column);
  bool isNullAt(int column);
  double realOrZero(std::string_view column);
  std::string textOrEmpty(std::string_view column);

 private:
  // Index of a result column, or -1 (with the failure recorded).
  int columnIndex(std::string_view column);
  // The column's index when a row is ready and the value has `expected`
  // storage class; -1 (failure recorded) otherwise.
  int checkedColumn(std::string_view column, int expected, const char* expectedName);
  // The same for a column given by position.
  int checkedAt(int index, int expected, const char* expectedName);
  bool usable() const;

  SqliteConnection* connection_;
  sqlite3_stmt* statement_;
  std::vector<std::string> columnNames_;
  bool hasRow_ = false;
};

}  // namespace zaviro::db
