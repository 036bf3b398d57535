/*
 * Tidies and checks addresses and display names as plain text, with no state between calls.
 * plausible() does not trim and refuses any space, so text with outer white space has to go
 * through trimmed() first.
 */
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
  // Read as unsigned, so bytes from 0x80 up compare as large values and not as negative ones.
  for (unsigned char c : email)
    if (c <= 0x20 || c >= 0x7f) return false;
  const auto at = email.find('@');
  if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos)
    return false;
  const std::string_view domain = email.substr(at + 1);
  const auto dot = domain.find('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size();
}

bool EmailAddress::displayable(std::string_view name) {
  std::size_t i = 0;
  while (i < name.size()) {
    const auto lead = static_cast<unsigned char>(name[i]);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      length = 1;
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      cp = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the name is refused before its missing bytes are read.
    if (i + static_cast<std::size_t>(length) > name.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(name[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: D8 A7 gives 0x18, then 0x627.
      cp = (cp << 6) | (next & 0x3F);
    }
    // Indexed by length, this refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two
    // bytes must reach.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
    const bool invisible = cp == 0xAD || cp == 0x34F || cp == 0x61C || cp == 0x115F ||
                           cp == 0x1160 || cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) ||
                           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) ||
                           cp == 0x3164 || cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFB) ||
                           (cp >= 0xE0000 && cp <= 0xE007F);
    if (control || invisible) return false;
    i += static_cast<std::size_t>(length);
  }
  // An empty name also ends here and passes.
  return true;
}

}  // namespace zaviro::devserver
