/*
 * Converts single JSON values to and from C++ scalars for the templates that walk a record's
 * fields. The write functions append to the caller's string, so one buffer collects the whole
 * text. On the way in, parseObject yields the value tree, then readInteger and readDouble check
 * each number by the kind the parser stored, returning false on a mismatch.
 */
#include "wire/JsonMapper.h"

#include <charconv>
#include <cmath>

namespace zaviro::wire::detail {

void writeString(std::string& out, std::string_view text) {
  // serialize adds the surrounding quotes and the escapes.
  out += boost::json::serialize(boost::json::string_view(text.data(), text.size()));
}

void writeInteger(std::string& out, std::int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void writeDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {  // JSON has no infinities; never write one
    out += "0";
    return;
  }
  char buffer[32];
  // Gives the shortest text that reads back as the same double; 3.0 becomes "3", which parses as
  // an integer, so readDouble must take integers too.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

namespace {

bool integralDouble(double d, std::int64_t min, std::int64_t max, std::int64_t& out) {
  if (!std::isfinite(d) || std::trunc(d) != d) return false;
  // Compare in double: the range ends of int64 are not all representable.
  if (d < static_cast<double>(min) || d > static_cast<double>(max)) return false;
  // The int64 maximum rounds up to 2^63 as a double, so 2^63 itself passes the check above, and
  // casting it would be undefined.
  if (d >= 9223372036854775807.0) return false;
  out = static_cast<std::int64_t>(d);
  return out >= min && out <= max;
}

}  // namespace

bool readInteger(const boost::json::value& v, std::int64_t min, std::int64_t max,
                 const ReadOptions& options, std::int64_t& out) {
  if (v.is_int64()) {
    const std::int64_t n = v.get_int64();
    if (n < min || n > max) return false;
    out = n;
    return true;
  }
  // The parser stores a number as unsigned only when it is too big for int64, such as
  // 9223372036854775808.
  if (v.is_uint64()) {
    const std::uint64_t n = v.get_uint64();
    if (n > static_cast<std::uint64_t>(max)) return false;
    out = static_cast<std::int64_t>(n);
    return true;
  }
  if (v.is_double()) return integralDouble(v.get_double(), min, max, out);
  if (options.acceptNumericStrings && v.is_string()) {
    const auto& s = v.get_string();
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
    std::int64_t n = 0;
    auto result = std::from_chars(begin, end, n);
    // Parsing stops at the first character that doesn't fit, so "12a" leaves the pointer short of
    // the end; an empty string sets the error.
    if (result.ec != std::errc() || result.ptr != end) return false;
    if (n < min || n > max) return false;
    out = n;
    return true;
  }
  return false;
}

bool readDouble(const boost::json::value& v, const ReadOptions& options, double& out) {
  if (v.is_double()) {
    out = v.get_double();
    return true;
  }
  if (v.is_int64()) {
    out = static_cast<double>(v.get_int64());
    return true;
  }
  if (v.is_uint64()) {
    out = static_cast<double>(v.get_uint64());
    return true;
  }
  if (options.acceptNumericStrings && v.is_string()) {
    const auto& s = v.get_string();
    double d = 0;
    auto result = std::from_chars(s.data(), s.data() + s.size(), d);
    // from_chars also accepts "inf" and "nan", hence the finite check.
    if (result.ec != std::errc() || result.ptr != s.data() + s.size() || !std::isfinite(d))
      return false;
    out = d;
    return true;
  }
  return false;
}

std::optional<boost::json::value> parseObject(std::string_view text) {
  boost::system::error_code ec;
  boost::json::value value =
      boost::json::parse(boost::json::string_view(text.data(), text.size()), ec);
  if (ec || !value.is_object()) return std::nullopt;
  return value;
}

}  // namespace zaviro::wire::detail
