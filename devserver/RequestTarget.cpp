/*
 * Splits a request target into raw path, segments and query pairs, cutting at separators first and
 * decoding each piece afterwards, so an encoded separator never splits a value.
 */
#include "RequestTarget.h"

#include "wire/PercentEncoding.h"

namespace zaviro::devserver {

RequestTarget RequestTarget::parse(std::string_view target) {
  RequestTarget t;
  const auto question = target.find('?');
  std::string_view path = target.substr(0, question);
  t.path_ = std::string(path);
  if (question != std::string_view::npos) {
    std::string_view rest = target.substr(question + 1);
    if (const auto hash = rest.find('#'); hash != std::string_view::npos)
      rest = rest.substr(0, hash);
    t.query_ = wire::PercentEncoding::decodeQuery(rest);
  }
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // Empty segments in the middle are kept: "/a//b/" gives "a", "", "b", while "/" gives none.
  if (!path.empty()) {
    while (true) {
      const auto slash = path.find('/');
      t.segments_.push_back(wire::PercentEncoding::decode(path.substr(0, slash)));
      if (slash == std::string_view::npos) break;
      path = path.substr(slash + 1);
    }
  }
  return t;
}

// nullopt means the key is absent; a key with an empty value still matches.
std::optional<std::string> RequestTarget::query(std::string_view key) const {
  for (const auto& [k, v] : query_)
    if (k == key) return v;
  return std::nullopt;
}

}  // namespace zaviro::devserver
