#include "content/ArabicText.h"

#include <cctype>
#include <numeric>

namespace zaviro::devserver {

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

std::string ArabicText::reducedFraction(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t g = std::gcd(numerator, denominator);
  return fraction(numerator / g, denominator / g);
}

std::string ArabicText::piMultiple(std::int64_t k) {
  return k == 1 ? std::string("ط") : number(k) + "ط";
}

}  // namespace zaviro::devserver
