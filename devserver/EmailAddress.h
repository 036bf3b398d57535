#pragma once

#include <string>
#include <string_view>

namespace zaviro::devserver {

class EmailAddress {
 public:
  // Leading and trailing white space removed.
  static std::string trimmed(std::string_view text);
  // One "@" with text on both sides, a dot inside the domain, no white space
  // or control characters, at most 254 bytes.
  static bool plausible(std::string_view email);
};

}  // namespace zaviro::devserver
