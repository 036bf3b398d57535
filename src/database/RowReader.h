#pragma once

// One reader for the rows of the described records: each member whose name is
// a column of the result is read from the current row with the read its type
// asks for (whole numbers and flags as INTEGER, fractions as REAL, strings as
// TEXT); members without a column keep their values. A column that may hold
// NULL is named as such and reads NULL as 0, 0.0 or ""; any other column
// holding NULL, or a value of another kind, is an error of the statement's
// connection, as for every read of the SQLite wrapper.

#include <algorithm>
#include <boost/describe.hpp>
#include <boost/mp11.hpp>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "database/sqlite/SqliteStatement.h"

namespace zaviro::db {

enum class Nulls { Refused, Allowed };

template <typename Record>
void readRow(SqliteStatement& row, Record& record, Nulls nulls,
             std::initializer_list<std::string_view> otherwise = {}) {
  using Members = boost::describe::describe_members<Record, boost::describe::mod_public>;
  boost::mp11::mp_for_each<Members>([&](auto member) {
    const std::string_view column = member.name;
    if (!row.hasColumn(column)) return;
    const bool named = std::find(otherwise.begin(), otherwise.end(), column) != otherwise.end();
    const bool mayBeNull = (nulls == Nulls::Allowed) != named;
    auto& field = record.*member.pointer;
    using Field = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, bool>) {
      field = (mayBeNull ? row.integerOrZero(column) : row.integer(column)) != 0;
    } else if constexpr (std::is_integral_v<Field>) {
      field = static_cast<Field>(mayBeNull ? row.integerOrZero(column) : row.integer(column));
    } else if constexpr (std::is_floating_point_v<Field>) {
      field = static_cast<Field>(mayBeNull ? row.realOrZero(column) : row.real(column));
    } else if constexpr (std::is_same_v<Field, std::string>) {
      field = mayBeNull ? row.textOrEmpty(column) : row.text(column);
    }
  });
}

// Columns that must hold their kind, but for those named.
template <typename Record>
void readRow(SqliteStatement& row, Record& record,
             std::initializer_list<std::string_view> mayBeNull = {}) {
  readRow(row, record, Nulls::Refused, mayBeNull);
}

}  // namespace zaviro::db
