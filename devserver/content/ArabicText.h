#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zaviro::devserver {

// Writing numbers the way the exam pages show them: Arabic-Indic digits, the
// Arabic decimal and percent signs, fractions stacked.
class ArabicText {
 public:
  // Replaces ASCII digits by Arabic-Indic ones, '.' between digits by '٫' and
  // '%' by '٪'. Apply it to text only, never to markup with numbers in it.
  static std::string indic(std::string_view text);
  static std::string number(std::int64_t value);
  // A stacked fraction (markup without digits of its own); n/1 is n.
  static std::string fraction(std::int64_t numerator, std::int64_t denominator);
  // The reduced fraction n/d.
  static std::string reducedFraction(std::int64_t numerator, std::int64_t denominator);
  // The text as two texts are compared for sameness: markup dropped, hamza
  // forms, taa marbuta and alif maqsura folded, diacritics and tatweel dropped,
  // every digit made ASCII and every space removed.
  static std::string normalised(std::string_view text);
  // k ط (a multiple of pi).
  static std::string piMultiple(std::int64_t k);
};

}  // namespace zaviro::devserver
