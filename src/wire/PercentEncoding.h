#pragma once

#include <string>
#include <string_view>

namespace zaviro::wire {

// URI data escaping of UTF-8 text: every byte except the unreserved
// characters A-Z a-z 0-9 - _ . ~ becomes %XX (upper-case hex). Decoding turns
// each well-formed %XX back into its byte and keeps anything else as it is
// ('+' stays '+').
class PercentEncoding {
 public:
  static std::string encode(std::string_view text);
  static std::string decode(std::string_view text);
};

}  // namespace zaviro::wire
