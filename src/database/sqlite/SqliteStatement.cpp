/*
 * Wraps one prepared SQLite statement: values are bound, rows stepped through and columns read
 * with their storage class checked. The statement keeps no error of its own; a failed bind, step
 * or read is recorded on the shared connection, and usable() then turns later binds, steps and
 * reads into calls that do nothing and return defaults. The order is bind, step, then read,
 * because hasRow_ is true only after a step that produced a row. Callers therefore tell a real 0
 * or empty text from a failed read by asking the connection's ok().
 */
#include "database/sqlite/SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "database/sqlite/SqliteConnection.h"

namespace zaviro::db {

namespace {

const char* storageClassName(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    case SQLITE_BLOB:
      return "BLOB";
    default:
      return "NULL";
  }
}

// Both bounds are included: 2147483647 fits, 2147483648 does not.
bool fitsInt32(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

// Takes over the statement, which the destructor finalises. A null one, as prepare() passes after
// a failure, leaves an object whose binds and steps do nothing. Column names are copied once here,
// so lookups by name need no further SQLite calls.
SqliteStatement::SqliteStatement(SqliteConnection& connection, sqlite3_stmt* statement)
    : connection_(&connection), statement_(statement) {
  if (statement_ == nullptr) return;
  int count = sqlite3_column_count(statement_);
  columnNames_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement_, i);
    // SQLite returns null for a name when memory runs out. The empty entry keeps positions in
    // columnNames_ equal to SQLite's column numbers.
    columnNames_.emplace_back(name != nullptr ? name : "");
  }
}

SqliteStatement::~SqliteStatement() {
  if (statement_ != nullptr) sqlite3_finalize(statement_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : connection_(other.connection_),
      statement_(other.statement_),
      columnNames_(std::move(other.columnNames_)),
      hasRow_(other.hasRow_) {
  // Without this both objects would finalise the same handle. The moved-from object stays
  // destructible but is no longer usable.
  other.statement_ = nullptr;
  other.hasRow_ = false;
}

bool SqliteStatement::usable() const {
  return statement_ != nullptr && connection_->ok();
}

SqliteStatement& SqliteStatement::bindInt(int index, std::int64_t value) {
  if (!usable()) return *this;
  if (!fitsInt32(value)) {
    connection_->fail("value " + std::to_string(value) + " for parameter " + std::to_string(index) +
                      " does not fit in 32 bits");
    return *this;
  }
  // The range was checked above, so the 64-bit call stores the same number; SQLite keeps one
  // integer class for both widths.
  int rc = sqlite3_bind_int64(statement_, index, value);
  if (rc != SQLITE_OK) connection_->failFromSqlite(rc);
  return *this;
}

SqliteStatement& SqliteStatement::bindInt64(int index, std::int64_t value) {
  if (!usable()) return *this;
  int rc = sqlite3_bind_int64(statement_, index, value);
  if (rc != SQLITE_OK) connection_->failFromSqlite(rc);
  return *this;
}

SqliteStatement& SqliteStatement::bindReal(int index, double value) {
  if (!usable()) return *this;
  int rc = sqlite3_bind_double(statement_, index, value);
  if (rc != SQLITE_OK) connection_->failFromSqlite(rc);
  return *this;
}

SqliteStatement& SqliteStatement::bindText(int index, std::string_view value) {
  if (!usable()) return *this;
  // The length is passed, so the view need not end in a zero byte. SQLITE_TRANSIENT makes SQLite
  // copy the text before returning, so the caller's buffer may go away before step().
  int rc = sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  if (rc != SQLITE_OK) connection_->failFromSqlite(rc);
  return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
  if (!usable()) return *this;
  int rc = sqlite3_bind_null(statement_, index);
  if (rc != SQLITE_OK) connection_->failFromSqlite(rc);
  return *this;
}

bool SqliteStatement::step() {
  // Cleared before anything can return, so a read after the last row or after a failure is not
  // taken for a read of the previous row.
  hasRow_ = false;
  if (!usable()) return false;
  int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) {
    hasRow_ = true;
    return true;
  }
  if (rc != SQLITE_DONE) connection_->failFromSqlite(rc);
  return false;
}

bool SqliteStatement::run() {
  while (step()) {
  }
  // The null test matters for empty SQL text: SQLite prepares it without an error but gives no
  // statement, and run() reports false.
  return connection_->ok() && statement_ != nullptr;
}

// Works after a recorded failure too, as it asks only for a statement. The result of sqlite3_reset
// is not looked at because it repeats the error of the last step, which step() has recorded. With
// the bindings cleared, a parameter not bound again is NULL instead of keeping its earlier value.
void SqliteStatement::reset() {
  hasRow_ = false;
  if (statement_ == nullptr) return;
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

bool SqliteStatement::hasColumn(std::string_view column) const {
  return std::find(columnNames_.begin(), columnNames_.end(), column) != columnNames_.end();
}

int SqliteStatement::columnIndex(std::string_view column) {
  for (std::size_t i = 0; i < columnNames_.size(); ++i) {
    // The match is exact, including case, and the first of two columns with the same name wins.
    if (columnNames_[i] == column) return static_cast<int>(i);
  }
  connection_->fail("no column " + std::string(column) + " in the result");
  return -1;
}

int SqliteStatement::checkedColumn(std::string_view column, int expected,
                                   const char* expectedName) {
  if (!usable()) return -1;
  if (!hasRow_) {
    connection_->fail("column " + std::string(column) + " read without a current row");
    return -1;
  }
  int index = columnIndex(column);
  if (index < 0) return -1;
  return checkedAt(index, expected, expectedName);
}

int SqliteStatement::checkedAt(int index, int expected, const char* expectedName) {
  if (!usable()) return -1;
  if (!hasRow_) {
    connection_->fail("column " + std::to_string(index) + " read without a current row");
    return -1;
  }
  if (index < 0 || static_cast<std::size_t>(index) >= columnNames_.size()) {
    connection_->fail("no column " + std::to_string(index) + " in the result");
    return -1;
  }
  int stored = sqlite3_column_type(statement_, index);
  // SQLite's type codes are positive, so the null tests pass -1 to accept whatever class is
  // stored.
  if (expected >= 0 && stored != expected) {
    connection_->fail("column " + columnNames_[static_cast<std::size_t>(index)] + " holds " +
                      storageClassName(stored) + ", read as " + expectedName);
    return -1;
  }
  return index;
}

std::int64_t SqliteStatement::int64At(int column) {
  int index = checkedAt(column, SQLITE_INTEGER, "INTEGER");
  return index < 0 ? 0 : sqlite3_column_int64(statement_, index);
}

// An integer 5 stored in a column without REAL affinity is refused here, not read as 5.0.
double SqliteStatement::realAt(int column) {
  int index = checkedAt(column, SQLITE_FLOAT, "REAL");
  return index < 0 ? 0.0 : sqlite3_column_double(statement_, index);
}

std::string SqliteStatement::textAt(int column) {
  int index = checkedAt(column, SQLITE_TEXT, "TEXT");
  if (index < 0) return {};
  const unsigned char* bytes = sqlite3_column_text(statement_, index);
  // Asked after the text, so it counts the bytes of the UTF-8 form just fetched. Building the
  // string with this size keeps zero bytes inside the text.
  int size = sqlite3_column_bytes(statement_, index);
  if (bytes == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

bool SqliteStatement::isNullAt(int column) {
  int index = checkedAt(column, -1, "");
  return index >= 0 && sqlite3_column_type(statement_, index) == SQLITE_NULL;
}

std::int32_t SqliteStatement::integer(std::string_view column) {
  int index = checkedColumn(column, SQLITE_INTEGER, "INTEGER");
  if (index < 0) return 0;
  std::int64_t value = sqlite3_column_int64(statement_, index);
  if (!fitsInt32(value)) {
    connection_->fail("column " + std::string(column) + " holds an integer outside 32 bits");
    return 0;
  }
  return static_cast<std::int32_t>(value);
}

double SqliteStatement::real(std::string_view column) {
  int index = checkedColumn(column, SQLITE_FLOAT, "REAL");
  if (index < 0) return 0.0;
  return sqlite3_column_double(statement_, index);
}

std::string SqliteStatement::text(std::string_view column) {
  int index = checkedColumn(column, SQLITE_TEXT, "TEXT");
  if (index < 0) return {};
  const unsigned char* bytes = sqlite3_column_text(statement_, index);
  int size = sqlite3_column_bytes(statement_, index);
  if (bytes == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

// False also means that the read failed, for instance because there is no current row.
bool SqliteStatement::isNull(std::string_view column) {
  int index = checkedColumn(column, -1, "");
  if (index < 0) return false;
  return sqlite3_column_type(statement_, index) == SQLITE_NULL;
}

// For a missing column isNull() records the failure and gives false; integer() then finds the
// connection failed and returns 0, so the first error stands.
std::int32_t SqliteStatement::integerOrZero(std::string_view column) {
  return isNull(column) ? 0 : integer(column);
}

double SqliteStatement::realOrZero(std::string_view column) {
  return isNull(column) ? 0.0 : real(column);
}

std::string SqliteStatement::textOrEmpty(std::string_view column) {
  return isNull(column) ? std::string() : text(column);
}

}  // namespace zaviro::db
