#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zaviro::devserver {

// A request target ("/user/UFP/a%2Bb%40x.com/?k=v") taken apart: path
// segments and query values percent-decoded (a malformed %XX is kept as
// written; in query values "+" is a space), so a value can hold "/", "&", "+"
// or "#" as sent. One trailing slash is not a segment of its own.
class RequestTarget {
 public:
  static RequestTarget parse(std::string_view target);

  const std::vector<std::string>& segments() const { return segments_; }
  const std::string& path() const { return path_; }
  // The first value of `key`.
  std::optional<std::string> query(std::string_view key) const;
  bool hasQuery() const { return !query_.empty(); }

 private:
  std::string path_;  // as sent, without the query
  std::vector<std::string> segments_;
  std::vector<std::pair<std::string, std::string>> query_;
};

}  // namespace zaviro::devserver
