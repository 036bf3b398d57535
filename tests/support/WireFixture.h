#pragma once

// The hand-written wire fixtures under tests/fixtures/wire/: one JSON file per
// record, keys in wire order, one non-default value per field. The client's
// suites and the reference server's tests read the same files, so a key
// renamed or moved in the shared records fails on both sides.
//
// Loading is strict where the client's reader is lenient: a fixture that is
// not valid JSON, not an object, or lists a key twice in one object is an
// error that names the file (and never a crash of the test program).

#include <boost/json.hpp>
#include <boost/json/basic_parser_impl.hpp>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zaviro::testsupport::wirefixture {

inline std::filesystem::path folder() {
  return std::filesystem::path(ZAVIRO_TEST_FIXTURES_DIR) / "wire";
}

struct Loaded {
  std::optional<boost::json::value> value;  // set when the file is sound
  std::string text;                         // the file as it is
  std::string error;                        // names the file; empty when sound
};

namespace detail {

// Finds the first key listed twice in one object; everything else is
// accepted as it comes (the value itself is parsed by boost::json::parse).
class DuplicateKeyFinder {
 public:
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  std::string duplicate;  // "" when none

  bool on_document_begin(boost::json::error_code&) { return true; }
  bool on_document_end(boost::json::error_code&) { return true; }
  bool on_array_begin(boost::json::error_code&) { return true; }
  bool on_array_end(std::size_t, boost::json::error_code&) { return true; }
  bool on_object_begin(boost::json::error_code&) {
    keys_.emplace_back();
    return true;
  }
  bool on_object_end(std::size_t, boost::json::error_code&) {
    keys_.pop_back();
    return true;
  }
  bool on_string_part(boost::json::string_view, std::size_t, boost::json::error_code&) {
    return true;
  }
  bool on_string(boost::json::string_view, std::size_t, boost::json::error_code&) { return true; }
  bool on_key_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    key_.append(s.data(), s.size());
    if (!keys_.back().insert(key_).second && duplicate.empty()) duplicate = key_;
    key_.clear();
    return true;
  }
  bool on_number_part(boost::json::string_view, boost::json::error_code&) { return true; }
  bool on_int64(std::int64_t, boost::json::string_view, boost::json::error_code&) { return true; }
  bool on_uint64(std::uint64_t, boost::json::string_view, boost::json::error_code&) { return true; }
  bool on_double(double, boost::json::string_view, boost::json::error_code&) { return true; }
  bool on_bool(bool, boost::json::error_code&) { return true; }
  bool on_null(boost::json::error_code&) { return true; }
  bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
  bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }

 private:
  std::vector<std::set<std::string>> keys_;
  std::string key_;
};

inline std::string join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

inline std::string keyList(const boost::json::object& object) {
  std::string out;
  for (const auto& entry : object) {
    if (!out.empty()) out += ", ";
    out += std::string(entry.key());
  }
  return "[" + out + "]";
}

inline bool isIntegral(const boost::json::value& v) {
  return v.is_int64() || v.is_uint64();
}

inline bool sameNumber(const boost::json::value& a, const boost::json::value& b) {
  if (isIntegral(a) && isIntegral(b)) {
    if (a.is_int64() && b.is_int64()) return a.get_int64() == b.get_int64();
    if (a.is_uint64() && b.is_uint64()) return a.get_uint64() == b.get_uint64();
    return false;  // one is negative, the other beyond int64
  }
  return a.to_number<double>() == b.to_number<double>();
}

inline const char* kindOf(const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::null:
      return "null";
    case boost::json::kind::bool_:
      return "bool";
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_:
      return "number";
    case boost::json::kind::string:
      return "string";
    case boost::json::kind::array:
      return "array";
    case boost::json::kind::object:
      return "object";
  }
  return "?";
}

// Keys a record gained later and writes only when it has a value for them
// (wire::OptionalKey): an answer without one still has the record's shape.
inline bool optionalKey(std::string_view key) {
  return key == "RtfExplanation";
}

// `shapeOnly`: same keys in the same order and values of the same kind; a
// null stands for an absent record or list, an absent optional key for one
// with nothing to say, an array is checked element by element against the
// fixture's first element.
inline void compare(const boost::json::value& expected, const boost::json::value& actual,
                    const std::string& path, bool shapeOnly, std::vector<std::string>& out) {
  const std::string where = path.empty() ? "(top)" : path;
  if (shapeOnly && actual.is_null() && (expected.is_object() || expected.is_array())) return;
  if (std::string(kindOf(expected)) != kindOf(actual)) {
    out.push_back(where + ": expected " + kindOf(expected) + " " +
                  boost::json::serialize(expected) + ", got " + boost::json::serialize(actual));
    return;
  }
  if (expected.is_object()) {
    const auto& e = expected.get_object();
    const auto& a = actual.get_object();
    std::vector<std::string> ek, ak;
    for (const auto& entry : e)
      if (!(shapeOnly && optionalKey(entry.key()) && !a.contains(entry.key())))
        ek.emplace_back(entry.key());
    for (const auto& entry : a) ak.emplace_back(entry.key());
    if (ek != ak) {
      out.push_back(where + ": keys " + keyList(a) + ", expected " + keyList(e));
      return;
    }
    for (const auto& entry : e) {
      if (!a.contains(entry.key())) continue;  // an optional key left out
      compare(entry.value(), a.at(entry.key()), join(path, std::string(entry.key())), shapeOnly,
              out);
    }
    return;
  }
  if (expected.is_array()) {
    const auto& e = expected.get_array();
    const auto& a = actual.get_array();
    if (shapeOnly) {
      if (e.empty()) return;
      for (std::size_t i = 0; i < a.size(); ++i)
        compare(e[0], a[i], path + "[" + std::to_string(i) + "]", shapeOnly, out);
      return;
    }
    if (e.size() != a.size()) {
      out.push_back(where + ": " + std::to_string(a.size()) + " elements, expected " +
                    std::to_string(e.size()));
      return;
    }
    for (std::size_t i = 0; i < e.size(); ++i)
      compare(e[i], a[i], path + "[" + std::to_string(i) + "]", shapeOnly, out);
    return;
  }
  if (shapeOnly) return;
  const bool same = expected.is_number() ? sameNumber(expected, actual) : expected == actual;
  if (!same) {
    out.push_back(where + ": " + boost::json::serialize(actual) + ", expected " +
                  boost::json::serialize(expected));
  }
}

inline void defaults(const boost::json::value& v, const std::string& path,
                     std::vector<std::string>& out) {
  const std::string where = path.empty() ? "(top)" : path;
  switch (v.kind()) {
    case boost::json::kind::null:
      out.push_back(where + " is null");
      break;
    case boost::json::kind::bool_:
      if (!v.get_bool()) out.push_back(where + " is false");
      break;
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_:
      if (v.to_number<double>() == 0) out.push_back(where + " is 0");
      break;
    case boost::json::kind::string:
      if (v.get_string().empty()) out.push_back(where + " is \"\"");
      break;
    case boost::json::kind::array:
      if (v.get_array().empty()) out.push_back(where + " is []");
      for (std::size_t i = 0; i < v.get_array().size(); ++i)
        defaults(v.get_array()[i], path + "[" + std::to_string(i) + "]", out);
      break;
    case boost::json::kind::object:
      for (const auto& entry : v.get_object())
        defaults(entry.value(), join(path, std::string(entry.key())), out);
      break;
  }
}

}  // namespace detail

// Parses a fixture's text strictly; `name` is what errors call it.
inline Loaded parse(const std::string& text, const std::string& name) {
  Loaded loaded;
  loaded.text = text;
  detail::DuplicateKeyFinder finder;
  boost::json::basic_parser<detail::DuplicateKeyFinder> scanner(boost::json::parse_options{});
  boost::json::error_code ec;
  scanner.write_some(false, text.data(), text.size(), ec);
  if (ec) {
    loaded.error = name + ": not valid JSON (" + ec.message() + ")";
    return loaded;
  }
  if (!scanner.handler().duplicate.empty()) {
    loaded.error = name + ": the key \"" + scanner.handler().duplicate + "\" is listed twice";
    return loaded;
  }
  boost::json::value value = boost::json::parse(text, ec);
  if (ec) {
    loaded.error = name + ": not valid JSON (" + ec.message() + ")";
    return loaded;
  }
  if (!value.is_object()) {
    loaded.error = name + ": not a JSON object";
    return loaded;
  }
  loaded.value = std::move(value);
  return loaded;
}

inline Loaded loadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Loaded loaded;
    loaded.error = path.string() + ": cannot be opened";
    return loaded;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), path.string());
}

// A fixture of tests/fixtures/wire/ by file name ("UserLoginInfo.json").
inline Loaded load(const std::string& file) {
  return loadFile(folder() / file);
}

// Where `actual` differs from `expected`: key names, key order, values.
inline std::vector<std::string> differences(const boost::json::value& expected,
                                            const boost::json::value& actual) {
  std::vector<std::string> out;
  detail::compare(expected, actual, "", false, out);
  return out;
}

// Where `actual` does not have the fixture's shape: key names, key order and
// the kind of each value (the values themselves may differ).
inline std::vector<std::string> shapeDifferences(const boost::json::value& expected,
                                                 const boost::json::value& actual) {
  std::vector<std::string> out;
  detail::compare(expected, actual, "", true, out);
  return out;
}

// The leaves that hold what a reader leaves in place when it finds nothing
// (0, false, "", [], null): a fixture value equal to it proves no reading.
inline std::vector<std::string> defaultValues(const boost::json::value& fixture) {
  std::vector<std::string> out;
  detail::defaults(fixture, "", out);
  return out;
}

// A table of texts: "Name<TAB>"text"" per line, "#" starting a comment line.
// The outer quotes are not part of the text; everything between them is.
struct TextTable {
  std::vector<std::pair<std::string, std::string>> rows;  // in file order
  std::vector<std::string> errors;                        // each names the file and line
  const std::string* find(const std::string& name) const {
    for (const auto& row : rows)
      if (row.first == name) return &row.second;
    return nullptr;
  }
};

inline TextTable loadTextTable(const std::string& file) {
  TextTable table;
  const std::filesystem::path path = folder() / file;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    table.errors.push_back(path.string() + ": cannot be opened");
    return table;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = file + ":" + std::to_string(number);
    const auto tab = line.find('\t');
    if (tab == std::string::npos || line.size() < tab + 3 || line[tab + 1] != '"' ||
        line.back() != '"') {
      table.errors.push_back(where + ": not Name<TAB>\"text\"");
      continue;
    }
    std::string name = line.substr(0, tab);
    if (table.find(name) != nullptr)
      table.errors.push_back(where + ": " + name + " is listed twice");
    table.rows.emplace_back(std::move(name), line.substr(tab + 2, line.size() - tab - 3));
  }
  return table;
}

inline std::string lines(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += "\n  " + item;
  return out;
}

}  // namespace zaviro::testsupport::wirefixture
