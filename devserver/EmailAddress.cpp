#include "EmailAddress.h"

namespace zaviro::devserver {

std::string EmailAddress::trimmed(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool EmailAddress::plausible(std::string_view email) {
  if (email.empty() || email.size() > 254) return false;
  for (unsigned char c : email)
    if (c <= 0x20 || c == 0x7f) return false;
  const auto at = email.find('@');
  if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos)
    return false;
  const std::string_view domain = email.substr(at + 1);
  const auto dot = domain.find('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size();
}

}  // namespace zaviro::devserver
