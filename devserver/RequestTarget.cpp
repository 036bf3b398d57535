#include "RequestTarget.h"

namespace zaviro::devserver {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string RequestTarget::decode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

RequestTarget RequestTarget::parse(std::string_view target) {
  RequestTarget t;
  const auto question = target.find('?');
  std::string_view path = target.substr(0, question);
  t.path_ = std::string(path);
  if (question != std::string_view::npos) {
    std::string_view rest = target.substr(question + 1);
    if (const auto hash = rest.find('#'); hash != std::string_view::npos)
      rest = rest.substr(0, hash);
    while (!rest.empty()) {
      const auto amp = rest.find('&');
      const std::string_view pair = rest.substr(0, amp);
      if (!pair.empty()) {
        const auto eq = pair.find('=');
        t.query_.emplace_back(
            decode(pair.substr(0, eq), true),
            eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1), true));
      }
      if (amp == std::string_view::npos) break;
      rest = rest.substr(amp + 1);
    }
  }
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (!path.empty()) {
    while (true) {
      const auto slash = path.find('/');
      t.segments_.push_back(decode(path.substr(0, slash), false));
      if (slash == std::string_view::npos) break;
      path = path.substr(slash + 1);
    }
  }
  return t;
}

std::optional<std::string> RequestTarget::query(std::string_view key) const {
  for (const auto& [k, v] : query_)
    if (k == key) return v;
  return std::nullopt;
}

}  // namespace zaviro::devserver
