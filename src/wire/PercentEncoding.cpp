/*
 * Escapes bytes for use in a URI and reverses it. Both public text decoders share one loop and
 * differ only in how they treat '+'. The query reader splits the raw text first and decodes each
 * piece afterwards, so an escaped %26 or %3D stays data instead of acting as a separator.
 */
#include "wire/PercentEncoding.h"

namespace zaviro::wire {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentEncoding::encode(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // Where char is signed, a byte such as 0xC3 would be negative and index outside the digits; as
    // unsigned it gives "%C3".
    auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 0x0F]);
    }
  }
  return out;
}

namespace {

std::string decoded(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]);
      int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // The loop's own increment passes the third character. Output is not scanned again, so
        // "%2541" becomes "%41", not "A".
        i += 2;
        continue;
      }
    }
    // Only a raw '+' can turn into a space; "%2B" was handled above and stays a plus.
    out.push_back(plusIsSpace && text[i] == '+' ? ' ' : text[i]);
  }
  return out;
}

}  // namespace

std::string PercentEncoding::decode(std::string_view text) {
  return decoded(text, false);
}

std::string PercentEncoding::decodeQueryText(std::string_view text) {
  return decoded(text, true);
}

std::vector<std::pair<std::string, std::string>> PercentEncoding::decodeQuery(
    std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (!pair.empty()) {
      // Splits at the first '=' only: "a=b=c" gives key "a" and value "b=c".
      const auto eq = pair.find('=');
      pairs.emplace_back(
          decodeQueryText(pair.substr(0, eq)),
          eq == std::string_view::npos ? std::string() : decodeQueryText(pair.substr(eq + 1)));
    }
    // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return pairs;
}

}  // namespace zaviro::wire
