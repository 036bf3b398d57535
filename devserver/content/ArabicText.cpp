/*
 * Turns numbers into the Arabic text and markup of the questions, and reduces such text to a plain
 * form for comparing. number() goes through indic(), and the fraction and pi forms go through
 * number(), so digits change in one place. normalised() works the other way: it decodes UTF-8,
 * drops markup and marks, folds letters and digits, and encodes the rest again. No state is kept
 * between calls.
 */
#include "content/ArabicText.h"

#include <cctype>
#include <numeric>

namespace zaviro::devserver {

// Works byte by byte. This is sound for UTF-8 because the bytes of non-ASCII letters are 0x80 or
// above and match none of the tests. The neighbours of a point are read from the input, where
// digits are still ASCII: "3.5" gets the Arabic decimal sign, while the point in "3." stays.
std::string ArabicText::indic(std::string_view text) {
  static const char* const digits[] = {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"};
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      out += digits[c - '0'];
    } else if (c == '.' && i > 0 && i + 1 < text.size() &&
               std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
               std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      out += "٫";
    } else if (c == '%') {
      out += "٪";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string ArabicText::number(std::int64_t value) {
  return indic(std::to_string(value));
}

std::string ArabicText::fraction(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 1) return number(numerator);
  return "<span style=\"display:inline-block;vertical-align:middle;text-align:center\">"
         "<span style=\"display:block;border-bottom:solid thin\">" +
         number(numerator) + "</span><span style=\"display:block\">" + number(denominator) +
         "</span></span>";
}

// 6/4 becomes 3/2, and 8/4 becomes 2/1, which fraction() writes as 2. The two arguments must not
// both be 0, since their gcd would be 0 and the division undefined.
std::string ArabicText::reducedFraction(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t g = std::gcd(numerator, denominator);
  return fraction(numerator / g, denominator / g);
}

std::string ArabicText::normalised(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto put = [&](char32_t c) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  };
  bool inTag = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the number of bytes that follow. For D8 A3 it is one: 0x18 shifted by 6,
    // joined with 0x23, is 0x0623, which is folded below to 0x0627 and written as D8 A7. A
    // sequence cut off at the end of the text is decoded from the bytes present, without reading
    // past them.
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t c = extra == 0   ? lead
                 : extra == 1 ? (lead & 0x1F)
                 : extra == 2 ? (lead & 0x0F)
                              : (lead & 0x07);
    for (int k = 1; k <= extra && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    if (inTag) {
      inTag = c != '>';
      continue;
    }
    // Everything up to the next '>' is dropped, so a '<' used as a sign removes the text after it.
    if (c == '<') {
      inTag = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x00A0 || c == 0x200B ||
        c == 0x200C || c == 0x200F || c == 0x0640 || (c >= 0x064B && c <= 0x065F) || c == 0x0670)
      continue;
    if (c == 0x0623 || c == 0x0625 || c == 0x0622 || c == 0x0671) c = 0x0627;  // alif
    if (c == 0x0624) c = 0x0648;                                               // waw
    if (c == 0x0626 || c == 0x0649) c = 0x064A;                                // yaa
    if (c == 0x0629) c = 0x0647;                                               // haa
    // Both Arabic digit ranges become ASCII, but the Arabic decimal and percent signs are kept as
    // they are.
    if (c >= 0x0660 && c <= 0x0669) c = '0' + (c - 0x0660);
    if (c >= 0x06F0 && c <= 0x06F9) c = '0' + (c - 0x06F0);
    put(c);
  }
  return out;
}

// A factor of 1 is left unwritten.
std::string ArabicText::piMultiple(std::int64_t k) {
  return k == 1 ? std::string("ط") : number(k) + "ط";
}

}  // namespace zaviro::devserver
