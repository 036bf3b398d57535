#pragma once

// The one mapping between wire records and JSON text. Records are plain
// structs described with Boost.Describe; keys are the field names, written in
// declaration order. Reading is lenient about what is absent (missing keys
// keep their defaults, null or absent strings are "", unknown keys are
// ignored) and strict about what is wrong: a body that is empty, not JSON, not
// an object, or that holds a value of an impossible type for its field (a
// fraction or an out-of-range number for an integer, text for a number, ...)
// cannot be read at all.

#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "wire/OptionalKey.h"

namespace zaviro::wire {

struct ReadOptions {
  // Integers written as JSON strings ("12") are accepted too. Some hand-built
  // request bodies carry their ids that way; answers never do.
  bool acceptNumericStrings = false;
};

namespace detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsOptionalKey : std::false_type {};
template <typename T>
struct IsOptionalKey<OptionalKey<T>> : std::true_type {};

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

template <typename T>
constexpr bool isRecord = boost::describe::has_describe_members<T>::value;

void writeString(std::string& out, std::string_view text);
void writeDouble(std::string& out, double value);
void writeInteger(std::string& out, std::int64_t value);

bool readInteger(const boost::json::value& v, std::int64_t min, std::int64_t max,
                 const ReadOptions& options, std::int64_t& out);
bool readDouble(const boost::json::value& v, const ReadOptions& options, double& out);

template <typename T>
void writeValue(std::string& out, const T& value);

template <typename T>
void writeRecord(std::string& out, const T& record) {
  using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
  out.push_back('{');
  bool first = true;
  boost::mp11::mp_for_each<Members>([&](auto member) {
    using Field = std::remove_cvref_t<decltype(record.*member.pointer)>;
    if constexpr (IsOptionalKey<Field>::value) {
      if (!(record.*member.pointer)) return;
    }
    if (!first) out.push_back(',');
    first = false;
    writeString(out, member.name);
    out.push_back(':');
    writeValue(out, record.*member.pointer);
  });
  out.push_back('}');
}

template <typename T>
void writeValue(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    writeInteger(out, static_cast<std::int64_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    writeDouble(out, static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    writeString(out, value);
  } else if constexpr (IsOptionalKey<T>::value) {
    writeValue(out, static_cast<const std::optional<typename T::value_type>&>(value));
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      writeValue(out, *value);
    } else {
      out += "null";
    }
  } else if constexpr (IsVector<T>::value) {
    out.push_back('[');
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i) out.push_back(',');
      writeValue(out, value[i]);
    }
    out.push_back(']');
  } else {
    static_assert(isRecord<T>, "not a wire type");
    writeRecord(out, value);
  }
}

template <typename T>
bool readValue(const boost::json::value& v, T& out, const ReadOptions& options);

template <typename T>
bool readRecord(const boost::json::value& v, T& out, const ReadOptions& options) {
  if (!v.is_object()) return false;
  const auto& object = v.get_object();
  using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
  bool ok = true;
  boost::mp11::mp_for_each<Members>([&](auto member) {
    if (!ok) return;
    const auto* found = object.if_contains(member.name);
    if (found == nullptr) return;  // missing: keep the default
    ok = readValue(*found, out.*member.pointer, options);
  });
  return ok;
}

template <typename T>
bool readValue(const boost::json::value& v, T& out, const ReadOptions& options) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (v.is_null()) {
      out.clear();
      return true;
    }
    if (!v.is_string()) return false;
    out.assign(v.get_string().data(), v.get_string().size());
    return true;
  } else if constexpr (IsOptionalKey<T>::value) {
    return readValue(v, static_cast<std::optional<typename T::value_type>&>(out), options);
  } else if constexpr (IsOptional<T>::value) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    typename T::value_type inner{};
    if (!readValue(v, inner, options)) return false;
    out = std::move(inner);
    return true;
  } else {
    if (v.is_null()) return true;  // a null scalar or record reads as absent
    if constexpr (std::is_same_v<T, bool>) {
      if (!v.is_bool()) return false;
      out = v.get_bool();
      return true;
    } else if constexpr (std::is_integral_v<T>) {
      std::int64_t n = 0;
      if (!readInteger(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), options, n))
        return false;
      out = static_cast<T>(n);
      return true;
    } else if constexpr (std::is_floating_point_v<T>) {
      double d = 0;
      if (!readDouble(v, options, d)) return false;
      out = static_cast<T>(d);
      return true;
    } else if constexpr (IsVector<T>::value) {
      if (!v.is_array()) return false;
      T items;
      items.reserve(v.get_array().size());
      for (const auto& element : v.get_array()) {
        typename T::value_type item{};
        if (!readValue(element, item, options)) return false;
        items.push_back(std::move(item));
      }
      out = std::move(items);
      return true;
    } else {
      static_assert(isRecord<T>, "not a wire type");
      return readRecord(v, out, options);
    }
  }
}

std::optional<boost::json::value> parseObject(std::string_view text);

}  // namespace detail

template <typename T>
std::string toJson(const T& record) {
  std::string out;
  detail::writeValue(out, record);
  return out;
}

// Reads a record from JSON text; nullopt when the text cannot be read as T.
template <typename T>
std::optional<T> fromJson(std::string_view text, const ReadOptions& options = {}) {
  auto parsed = detail::parseObject(text);
  if (!parsed) return std::nullopt;
  T record{};
  if (!detail::readRecord(*parsed, record, options)) return std::nullopt;
  return record;
}

// Reads a record from an already parsed JSON value (an object).
template <typename T>
std::optional<T> fromJsonValue(const boost::json::value& value, const ReadOptions& options = {}) {
  T record{};
  if (!detail::readRecord(value, record, options)) return std::nullopt;
  return record;
}

}  // namespace zaviro::wire
