#pragma once

#include <string>
#include <string_view>

namespace zaviro::devserver {

class EmailAddress {
 public:
  // Leading and trailing white space removed.
  static std::string trimmed(std::string_view text);
  // One "@" with text on both sides, a dot inside the domain, no white space
  // or control characters, at most 254 bytes, ASCII only (a domain of other
  // scripts is written in its ASCII form): no lookalike of another address.
  static bool plausible(std::string_view email);
  // A name to show: well-formed UTF-8 without control characters, invisible
  // characters or direction overrides that would make it read as another.
  static bool displayable(std::string_view name);
};

}  // namespace zaviro::devserver
