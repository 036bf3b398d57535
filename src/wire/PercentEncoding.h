#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zaviro::wire {

// URI data escaping of UTF-8 text: every byte except the unreserved
// characters A-Z a-z 0-9 - _ . ~ becomes %XX (upper-case hex). Decoding turns
// each well-formed %XX back into its byte and keeps anything else as it is
// ('+' stays '+').
class PercentEncoding {
 public:
  static std::string encode(std::string_view text);
  static std::string decode(std::string_view text);
  // A key or value of a query as a browser or form sends it: '+' is a space,
  // then as decode.
  static std::string decodeQueryText(std::string_view text);
  // A query ("a=1&b=x+y", without the '?') taken apart at '&', each key and
  // value decoded as query text, in order and repeats kept; an empty pair is
  // none, a pair without '=' has an empty value. One reader for the server's
  // requests and the client's loopback answer.
  static std::vector<std::pair<std::string, std::string>> decodeQuery(std::string_view query);
};

}  // namespace zaviro::wire
