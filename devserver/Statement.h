#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zaviro::devserver {

class Transaction;

// A prepared statement, kept by its connection and reused. Errors never
// throw: they are reported to the running Transaction, which then refuses to
// commit, and the statement yields no rows. Columns are numbered from 0,
// parameters (written ? or ?N in the text) from 1.
class Statement {
 public:
  virtual ~Statement() = default;

  // Makes the statement ready for a new run inside `owner`; an inert
  // statement (the transaction already failed) yields nothing.
  virtual void start(Transaction* owner, bool inert) = 0;

  virtual void bind(int index, std::int64_t value) = 0;
  virtual void bind(int index, double value) = 0;
  virtual void bind(int index, std::string_view value) = 0;
  virtual void bindNull(int index) = 0;

  // Ends a run early (before commit, so no statement stays in progress).
  virtual void reset() = 0;

  // Steps once: true when a row is available.
  virtual bool next() = 0;
  // Steps to the end; the number of rows changed.
  virtual int run() = 0;

  virtual std::int64_t i64(int column) const = 0;
  virtual double f64(int column) const = 0;
  virtual std::string text(int column) const = 0;
  virtual bool isNull(int column) const = 0;
};

}  // namespace zaviro::devserver
