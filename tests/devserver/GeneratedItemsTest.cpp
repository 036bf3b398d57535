// The generated quantitative items checked from the outside: each key is
// worked out again from the item's text as the student reads it, by a solver
// written here independently of the family that made the item; each subject
// holds enough distinct items; each item explains its answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "content/AlgebraItems.h"
#include "content/ArithmeticItems.h"
#include "content/ContentBank.h"
#include "content/GeometryItems.h"
#include "content/ItemFamilies.h"
#include "content/StatisticsItems.h"

namespace zaviro::devserver {
namespace {

using Numbers = std::vector<long long>;

// The text as a reader sees it, with ASCII digits: a stacked fraction reads
// n/d, a superscript ^x, other markup goes.
std::string plain(const std::string& text) {
  // The pattern spells out the exact markup and style of a stacked fraction, so a change to that
  // markup has to be repeated here or fractions stop being recognised.
  static const std::regex fraction(
      R"(<span style="display:inline-block[^"]*"><span style="display:block;border-bottom:solid thin">([^<]*)</span><span style="display:block">([^<]*)</span></span>)");
  static const std::regex sup(R"(<sup>([^<]*)</sup>)");
  static const std::regex tag("<[^>]*>");
  static const std::vector<std::pair<std::string, std::string>> map = {
      {"٠", "0"}, {"١", "1"}, {"٢", "2"}, {"٣", "3"}, {"٤", "4"}, {"٥", "5"},
      {"٦", "6"}, {"٧", "7"}, {"٨", "8"}, {"٩", "9"}, {"٫", "."}, {"٪", "%"}};
  // Fractions and superscripts are rewritten before the remaining tags are dropped. In the other
  // order 3 over 4 would read as 34, and a square would read as an extra digit.
  std::string out = std::regex_replace(text, fraction, "$1/$2");
  out = std::regex_replace(out, sup, "^$1");
  out = std::regex_replace(out, tag, "");
  // Each search resumes where the last replacement was made. The replacements are ASCII and
  // contain none of the keys, so the loop ends.
  for (const auto& [from, to] : map)
    for (auto pos = out.find(from); pos != std::string::npos; pos = out.find(from, pos))
      out.replace(pos, from.size(), to);
  return out;
}

Numbers numbers(const std::string& plainText) {
  // Finds runs of digits only: signs are ignored, "3/4" gives 3 and 4, and "2.5" gives 2 and 5.
  // The solvers that index into the numbers count on this.
  static const std::regex number(R"(\d+)");
  Numbers out;
  for (auto it = std::sregex_iterator(plainText.begin(), plainText.end(), number);
       it != std::sregex_iterator(); ++it)
    out.push_back(std::stoll(it->str()));
  return out;
}

// What a solver reads: the stem and the question as plain text, and the
// numbers in them in reading order.
struct Reading {
  std::string text;
  Numbers n;

  // The numbers captured by a pattern the text must match.
  Numbers match(const std::string& pattern) const {
    // Searches for the pattern anywhere in the text and returns its captures in order, so a solver
    // can name the numbers by their role in the sentence.
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) {
      ADD_FAILURE() << "the text does not read as expected: " << text;
      // After a failed search the match is empty, so eight zeros are returned. The failure is not
      // fatal and the solver goes on to index the result; the highest index used is 4.
      return Numbers(m.size() > 0 ? m.size() - 1 : 8, 0);
    }
    Numbers out;
    for (std::size_t i = 1; i < m.size(); ++i)
      out.push_back(m[i].str().empty() ? 1 : std::stoll(m[i].str()));  // "س" is 1س
    return out;
  }
};

std::string str(long long v) {
  return std::to_string(v);
}

// The one whole number in [lo, hi] that satisfies `holds`; a failure when
// there is none or more than one (the item would have no single answer).
long long only(long long lo, long long hi, const std::function<bool(long long)>& holds) {
  // Tries the whole range instead of stopping at the first hit, so a second solution is noticed.
  // Both failures are non-fatal: the caller gets the first value found, or -1 when there is none.
  std::optional<long long> found;
  for (long long x = lo; x <= hi; ++x) {
    if (!holds(x)) continue;
    if (found) {
      ADD_FAILURE() << "two values answer the item: " << *found << " and " << x;
      return *found;
    }
    found = x;
  }
  if (!found) ADD_FAILURE() << "no value in [" << lo << ", " << hi << "] answers the item";
  return found.value_or(-1);
}

long long exactRoot(long long square) {
  // Trying whole roots avoids floating-point rounding. A number that is not a perfect square, or
  // whose root is above 2000, is reported as a failure.
  return only(0, 2000, [&](long long x) { return x * x == square; });
}

std::string fraction(long long n, long long d) {
  // Gives lowest terms, and a whole number when the denominator reduces to 1: 6 over 8 becomes
  // "3/4" and 4 over 2 becomes "2". A zero numerator gives "0"; d must not be 0.
  const long long g = std::gcd(n, d);
  return d / g == 1 ? str(n / g) : str(n / g) + "/" + str(d / g);
}

std::string pi(long long k) {
  // A coefficient of 1 is left unwritten, as the options are compared as text.
  return k == 1 ? std::string("ط") : str(k) + "ط";
}

// The amount as Arabic counts it: the noun's form follows the last two digits
// (٢٠٠ ريال, ٢٠٤ ريالات, ٢٤٠ ريالًا).
std::string riyals(long long v) {
  // Remainders 0, 1 and 2 reach the last return and keep the plain form. 110 leaves 10 and takes
  // the plural, while 170 leaves 70 and takes the form for 11 and above.
  const long long last = v % 100;
  if (last >= 3 && last <= 10) return str(v) + " ريالات";
  if (last >= 11) return str(v) + " ريالًا";
  return str(v) + " ريال";
}

__int128 power(long long base, long long exponent) {
  // The wider type leaves room for the products that the exponent solvers form. An exponent of 0
  // gives 1.
  __int128 out = 1;
  for (long long i = 0; i < exponent; ++i) out *= base;
  return out;
}

// The exponent e with base^e == value. The powers tried stop growing once
// they pass the value, so a large exponent cannot overflow.
long long exponentOf(long long base, __int128 value) {
  // For base 2 and value 32, e = 5 matches, e = 6 gives 64, and larger exponents return early once
  // 64 exceeds 32. The base must be above 1, as powers of 1 would match every exponent.
  return only(0, 60, [&](long long e) {
    __int128 out = 1;
    for (long long i = 0; i < e; ++i) {
      if (out > value) return false;
      out *= base;
    }
    return out == value;
  });
}

long long polygonSides(const std::string& text) {
  static const std::map<std::string, long long> names = {{"خماسي", 5},
                                                         {"سداسي", 6},
                                                         {"ثماني", 8},
                                                         {"تساعي", 9},
                                                         {"عشاري", 10},
                                                         {"ذو اثني عشر ضلعًا", 12},
                                                         {"ذو خمسة عشر ضلعًا", 15},
                                                         {"ذو ثمانية عشر ضلعًا", 18},
                                                         {"ذو عشرين ضلعًا", 20}};
  std::smatch m;
  // Takes the words between the opening noun, with or without the adjective for a regular polygon,
  // and the first full stop, then looks them up as a name.
  if (!std::regex_search(text, m, std::regex("^مضلع (?:منتظم )?([^.]+)\\."))) return 0;
  auto it = names.find(m[1].str());
  if (it == names.end()) ADD_FAILURE() << "unknown polygon: " << m[1].str();
  return it == names.end() ? 0 : it->second;
}

// Works on a copy, because the reading keeps its numbers in text order.
Numbers sorted(Numbers v) {
  std::sort(v.begin(), v.end());
  return v;
}

using Solver = std::function<std::string(const Reading&)>;

// The answer as the student should read it, derived from the item's text.
const std::map<std::string, Solver>& solvers() {
  // Keyed by the draft's family name. Each solver returns the complete option text, so units,
  // spaces and the sign of a percentage must match the keyed option exactly.
  static const std::map<std::string, Solver> table = {
      // geometry
      {"thirdAngle",
       [](const Reading& r) {
         // The two given angles must be the first numbers in the text: 50 and 60 leave 70.
         return str(only(1, 179, [&](long long c) { return r.n[0] + r.n[1] + c == 180; })) + "°";
       }},
      {"isoscelesBase",
       [](const Reading& r) {
         // Two equal base angles must each be below 90. An apex of 40 gives 70; an odd apex has no
         // whole solution and is reported.
         return str(only(1, 89, [&](long long b) { return r.n[0] + 2 * b == 180; })) + "°";
       }},
      {"exteriorAngle", [](const Reading& r) { return str(180 - (180 - r.n[0] - r.n[1])) + "°"; }},
      {"polygonAngleSum",
       [](const Reading& r) {
         const long long n = polygonSides(r.text);
         // A pentagon gives 5 × 180 − 360 = 540.
         return str(n * 180 - 360) + "°";  // n straight angles less the full turn at the centre
       }},
      {"polygonInteriorAngle",
       [](const Reading& r) {
         const long long n = polygonSides(r.text);
         // The division is exact for every side count that polygonSides knows: 12 sides give 180 −
         // 30 = 150.
         return str(180 - 360 / n) + "°";  // the exterior angles make one full turn
       }},
      {"rectangleArea", [](const Reading& r) { return str(r.n[0] * r.n[1]) + " سم²"; }},
      {"rectanglePerimeter",
       [](const Reading& r) { return str(r.n[0] + r.n[1] + r.n[0] + r.n[1]) + " م"; }},
      {"squareFromPerimeter",
       [](const Reading& r) {
         // A perimeter of 20 gives side 5 and area 25; one that is not a multiple of 4 fails in
         // the search.
         const long long side = only(1, 1000, [&](long long s) { return 4 * s == r.n[0]; });
         return str(side * side) + " سم²";
       }},
      {"triangleArea",
       [](const Reading& r) {
         // Looking for the number whose double is the product avoids silent truncation: 6 and 5
         // give 15, while an odd product has no whole answer and fails.
         return str(only(1, 100000, [&](long long a) { return 2 * a == r.n[0] * r.n[1]; })) +
                " سم²";
       }},
      {"rectangleSideFromArea",
       [](const Reading& r) {
         // The pattern ties each number to its role, the area first and the width second. Area 40
         // and width 5 give length 8 and perimeter 26.
         const Numbers v = r.match(R"(مساحته (\d+) سم²، وعرضه (\d+) سم)");
         const long long length = only(1, 1000, [&](long long l) { return l * v[1] == v[0]; });
         return str(length + v[1] + length + v[1]) + " سم";
       }},
      {"circleCircumference", [](const Reading& r) { return pi(2 * r.n[0]); }},
      {"circleArea",
       [](const Reading& r) {
         // The number in the text is used as a diameter: 10 gives radius 5 and the coefficient 25.
         const long long radius = only(1, 1000, [&](long long x) { return 2 * x == r.n[0]; });
         return pi(radius * radius);
       }},
      {"circleFromArea",
       [](const Reading& r) {
         const Numbers v = r.match(R"(مساحتها (\d+)ط سم²)");
         // An area coefficient of 49 gives radius 7, so the circumference has the coefficient 14.
         return pi(2 * exactRoot(v[0]));
       }},
      {"hypotenuse",
       [](const Reading& r) { return str(exactRoot(r.n[0] * r.n[0] + r.n[1] * r.n[1])) + " سم"; }},
      {"missingLeg",
       [](const Reading& r) { return str(exactRoot(r.n[0] * r.n[0] - r.n[1] * r.n[1])) + " سم"; }},
      {"rectangleDiagonal",
       [](const Reading& r) { return str(exactRoot(r.n[0] * r.n[0] + r.n[1] * r.n[1])) + " م"; }},
      // algebra: each equation solved by trying every candidate
      {"linear",
       [](const Reading& r) {
         // The coefficient may be missing from the text, in which case match reads it as 1. For 3,
         // 4 and 19 the only solution is 5.
         const Numbers v = r.match(R"(إذا كان (\d*)س \+ (\d+) = (\d+)\.)");
         return str(only(-1000, 1000, [&](long long x) { return v[0] * x + v[1] == v[2]; }));
       }},
      {"bracketed",
       [](const Reading& r) {
         const Numbers v = r.match(R"(إذا كان (\d+)\(س \+ (\d+)\) = (\d+)\.)");
         return str(only(-1000, 1000, [&](long long x) { return v[0] * (x + v[1]) == v[2]; }));
       }},
      {"divided",
       [](const Reading& r) {
         const Numbers v = r.match(R"(إذا كان س ÷ (\d+) \+ (\d+) = (\d+)\.)");
         // The remainder test is needed because integer division truncates: with divisor 3, the
         // values 12, 13 and 14 would all give the quotient 4 and look like several answers.
         return str(only(-1000, 1000,
                         [&](long long x) { return x % v[0] == 0 && x / v[0] + v[1] == v[2]; }));
       }},
      {"evaluate",
       [](const Reading& r) {
         // The value of the unknown is stated before the expression, so it is the first capture:
         // 4, then 3 and 5, give 3 × 4 + 5 = 17.
         const Numbers v = r.match(R"(س = (\d+)\..*قيمة (\d*)س \+ (\d+)؟)");
         return str(v[1] * v[0] + v[2]);
       }},
      {"evaluateSquare",
       [](const Reading& r) {
         // The exponent appears as ^2 because plain has already rewritten the superscript.
         const Numbers v = r.match(R"(س = (\d+)\..*قيمة س\^2 \+ (\d*)س؟)");
         return str(v[0] * v[0] + v[1] * v[0]);
       }},
      {"collectTerms",
       [](const Reading& r) {
         const Numbers v = r.match(R"(\((\d*)س \+ (\d+)\) \+ \((\d*)س \+ (\d+)\))");
         // Unknowns and constants are added separately: coefficients 2 and 1 with constants 3 and
         // 4 give 3 and 7. The coefficient is written out unless it is 1.
         const long long x = v[0] + v[2];
         return (x == 1 ? std::string("س") : str(x) + "س") + " + " + str(v[1] + v[3]);
       }},
      {"productExponent",
       [](const Reading& r) {
         const Numbers v = r.match(R"((\d+)\^(\d+) × (\d+)\^(\d+) = (\d+)\^ن)");
         // Multiplies the actual values instead of adding exponents, so the check does not rest on
         // the rule being taught: 2^3 × 2^4 = 128, which is 2^7.
         return str(exponentOf(v[4], power(v[0], v[1]) * power(v[2], v[3])));
       }},
      {"powerOfPower",
       [](const Reading& r) {
         const Numbers v = r.match(R"(\((\d+)\^(\d+)\)\^(\d+) = (\d+)\^ن)");
         __int128 value = 1;
         // The inner power is multiplied by itself as often as the outer exponent says: 2^3
         // squared is 64, so the exponent is 6.
         for (long long i = 0; i < v[2]; ++i) value *= power(v[0], v[1]);
         return str(exponentOf(v[3], value));
       }},
      {"squareRoot", [](const Reading& r) { return str(exactRoot(r.match(R"(√(\d+))")[0])); }},
      {"quotientExponent",
       [](const Reading& r) {
         const Numbers v = r.match(R"((\d+)\^(\d+) ÷ (\d+)\^(\d+) = (\d+)\^ن)");
         // Divides the values themselves: 2^7 ÷ 2^3 = 16, which is 2^4.
         return str(exponentOf(v[4], power(v[0], v[1]) / power(v[2], v[3])));
       }},
      {"sumAndDifference",
       [](const Reading& r) {
         const Numbers v = r.match(R"(س \+ ص = (\d+)، وكان س − ص = (\d+)\.)");
         // The second unknown is replaced by the sum less the first. A sum of 10 and a difference
         // of 4 give 7.
         return str(only(-1000, 1000, [&](long long x) { return x - (v[0] - x) == v[1]; }));
       }},
      {"elimination",
       [](const Reading& r) {
         const Numbers v = r.match(R"(2س \+ ص = (\d+)، وكان س \+ ص = (\d+)\.)");
         // Searches for the second unknown, writing the first as the sum less it. With 11 and 7
         // the first is 4 and the answer is 3.
         return str(only(-1000, 1000, [&](long long y) { return 2 * (v[1] - y) + y == v[0]; }));
       }},
      {"inequality",
       [](const Reading& r) {
         const Numbers v = r.match(R"((\d*)س \+ (\d+) > (\d+))");
         // Climbs from −1000 to the smallest whole number that satisfies the inequality, which
         // relies on a positive coefficient. For 2, 3 and 9 it stops at 4, since 3 gives exactly
         // 9.
         long long x = -1000;
         while (!(v[0] * x + v[1] > v[2])) ++x;
         return str(x);
       }},
      // statistics
      {"mean",
       [](const Reading& r) {
         // Adds every number in the text, so the five data values must be the only numbers there.
         // A sum of 35 gives 7.
         const long long sum = std::accumulate(r.n.begin(), r.n.end(), 0LL);
         return str(only(0, 1000, [&](long long m) { return m * 5 == sum; }));
       }},
      {"missingValue",
       [](const Reading& r) {
         // The mean is named first and the three known values follow: mean 6 with 4, 5 and 7
         // leaves 24 − 16 = 8.
         return str(only(-1000, 1000,
                         [&](long long x) { return r.n[1] + r.n[2] + r.n[3] + x == 4 * r.n[0]; }));
       }},
      {"meanAfterAdding",
       [](const Reading& r) {
         const Numbers v = r.match(R"(لـ (\d+) أعداد يساوي (\d+)،.*المتوسط (\d+)\.)");
         // Compares totals before and after: 4 numbers with mean 10 and a new mean of 12 give 40 +
         // x = 60, so x is 20.
         return str(only(-10000, 10000,
                         [&](long long x) { return v[0] * v[1] + x == (v[0] + 1) * v[2]; }));
       }},
      {"medianOdd", [](const Reading& r) { return str(sorted(r.n)[r.n.size() / 2]); }},
      {"medianEven",
       [](const Reading& r) {
         const Numbers s = sorted(r.n);
         // Doubling avoids a half: 3, 5, 7, 9 have middle values adding to 12, so the median is 6.
         // An odd sum has no whole median and fails.
         const long long twice = s[s.size() / 2 - 1] + s[s.size() / 2];
         return str(only(0, 1000, [&](long long m) { return 2 * m == twice; }));
       }},
      {"mode",
       [](const Reading& r) {
         // The highest count is found first and then every value that reaches it is collected, so
         // a tie shows up as more than one mode.
         std::map<long long, int> count;
         for (long long x : r.n) ++count[x];
         int most = 0;
         for (const auto& [x, c] : count) most = std::max(most, c);
         std::vector<long long> modes;
         for (const auto& [x, c] : count)
           if (c == most) modes.push_back(x);
         EXPECT_EQ(modes.size(), 1u) << r.text;
         return str(modes.front());
       }},
      {"bag",
       [](const Reading& r) {
         // The total is the sum of all numbers in the text, so they must all be ball counts. With
         // 2, 3 and 5 the result is 2/10, reduced to 1/5.
         const long long all = std::accumulate(r.n.begin(), r.n.end(), 0LL);
         return fraction(r.n[0], all);  // the red balls are named first
       }},
      {"die",
       [](const Reading& r) {
         const Numbers v = r.match(R"(من (\d+) إلى (\d+) .*أكبر من (\d+)؟)");
         long long favourable = 0;
         // Counts faces with both ends included, adding 0 or 1 for each. From 1 to 6, greater than
         // 4, there are two of six, so 1/3.
         for (long long face = v[0]; face <= v[1]; ++face) favourable += face > v[2];
         return fraction(favourable, v[1] - v[0] + 1);
       }},
      {"twoDice",
       [](const Reading& r) {
         // Runs over the 36 ordered pairs, so 1 and 6 counts apart from 6 and 1. A sum of 7 has 6
         // pairs, giving 1/6.
         long long favourable = 0;
         for (int a = 1; a <= 6; ++a)
           for (int b = 1; b <= 6; ++b) favourable += a + b == r.n[0];
         return fraction(favourable, 36);
       }},
      {"range",
       [](const Reading& r) {
         const Numbers s = sorted(r.n);
         return str(s.back() - s.front());
       }},
      {"maxFromRange",
       [](const Reading& r) {
         const Numbers v = r.match(R"(يساوي (\d+)، وأصغر قيمة فيها (\d+)\.)");
         // A range of 9 with a smallest value of 4 gives 13.
         return str(only(0, 1000, [&](long long hi) { return hi - v[1] == v[0]; }));
       }},
      // arithmetic
      {"orderOfOperations", [](const Reading& r) { return str(r.n[0] + r.n[1] * r.n[2]); }},
      {"bracketsFirst",
       [](const Reading& r) {
         // The quotient is checked by multiplying back, so a sum that does not divide evenly fails
         // instead of being rounded: (8 + 4) ÷ 3 gives 4.
         return str(only(0, 1000, [&](long long q) { return q * r.n[2] == r.n[0] + r.n[1]; }));
       }},
      {"productsDifference",
       [](const Reading& r) { return str(r.n[0] * r.n[1] - r.n[2] * r.n[3]); }},
      {"sameDenominator",
       [](const Reading& r) {
         // Each fraction contributes numerator then denominator, so the denominators are at 1 and
         // 3. For 1/8 and 3/8 this gives 32/64, which fraction reduces to 1/2.
         return fraction(r.n[0] * r.n[3] + r.n[2] * r.n[1], r.n[1] * r.n[3]);
       }},
      {"unlikeDenominators",
       [](const Reading& r) {
         // For 1/4 and 1/6 the common denominator is 12, and 3 + 2 gives 5/12.
         const long long common = std::lcm(r.n[1], r.n[3]);
         return fraction(r.n[0] * (common / r.n[1]) + r.n[2] * (common / r.n[3]), common);
       }},
      {"fractionOfNumber",
       [](const Reading& r) {
         // 3/4 of 20 is the x for which 4x = 60, so 15.
         return str(only(0, 100000, [&](long long x) { return x * r.n[1] == r.n[0] * r.n[2]; }));
       }},
      {"percentOf",
       [](const Reading& r) {
         const Numbers v = r.match(R"(ما قيمة (\d+)% من العدد (\d+)؟)");
         // Both sides are kept in hundredths to stay with whole numbers: 15% of 200 needs 100x =
         // 3000, so 30.
         return str(only(0, 100000, [&](long long x) { return 100 * x == v[0] * v[1]; }));
       }},
      {"discount",
       [](const Reading& r) {
         // The noun's form changes with the price, so all three are accepted in a non-capturing
         // group, which keeps the percentage as the second capture.
         const Numbers v = r.match(R"(سعر جهاز (\d+) (?:ريال|ريالات|ريالًا)، وعليه خصم (\d+)%\.)");
         // A price of 200 less 15% gives 100x = 200 × 85, so 170; riyals then picks the noun form
         // for the new amount.
         return riyals(
             only(0, 100000, [&](long long x) { return 100 * x == v[0] * (100 - v[1]); }));
       }},
      {"percentIncrease",
       [](const Reading& r) {
         const Numbers v =
             r.match(R"(من (\d+) (?:طالب|طلاب|طالبًا) إلى (\d+) (?:طالب|طلاب|طالبًا)\.)");
         // The increase is measured against the starting number: from 40 to 50 needs 40 × (100 +
         // p) = 5000, so 25%.
         return str(only(0, 1000, [&](long long p) { return v[0] * (100 + p) == 100 * v[1]; })) +
                "%";
       }},
      {"proportion",
       [](const Reading& r) {
         const Numbers v = r.match(R"(النسبة (\d+) : (\d+) تساوي النسبة (\d+) : س\.)");
         // Cross-multiplies: 3 : 4 equal to 6 : x gives 3x = 24, so 8.
         return str(only(1, 100000, [&](long long x) { return v[0] * x == v[1] * v[2]; }));
       }},
      {"travelTime",
       [](const Reading& r) {
         const Numbers v = r.match(R"(مسافة (\d+) كم بسرعة ثابتة مقدارها (\d+) كم في الساعة\.)");
         // 240 at a speed of 80 gives 3. The answer is a bare number, unlike the distance below,
         // which carries its unit.
         return str(only(0, 1000, [&](long long t) { return v[1] * t == v[0]; }));
       }},
      {"travelDistance",
       [](const Reading& r) {
         const Numbers v = r.match(R"(مقدارها (\d+) كم في الساعة مدة (\d+) ساعات\.)");
         return str(v[0] * v[1]) + " كم";
       }},
      {"shareInRatio",
       [](const Reading& r) {
         const Numbers v =
             r.match(R"(مبلغ (\d+) (?:ريال|ريالات|ريالًا) بين أخوين بنسبة (\d+) : (\d+)\.)");
         // Finds the value of one share first: 200 split 2 : 3 has five shares of 40. The answer
         // is the larger part, 120, whichever side of the ratio it is on.
         const long long part =
             only(1, 100000, [&](long long u) { return u * (v[1] + v[2]) == v[0]; });
         return riyals(part * std::max(v[1], v[2]));
       }},
  };
  return table;
}

struct Subject {
  // Used in the test traces, so a failure shows which generator produced the item.
  const char* name;
  std::function<std::vector<ItemDraft>(std::size_t)> generate;
};

const std::vector<Subject>& subjects() {
  static const std::vector<Subject> all = {{"geometry", GeometryItems::generate},
                                           {"algebra", AlgebraItems::generate},
                                           {"statistics", StatisticsItems::generate},
                                           {"arithmetic", ArithmeticItems::generate}};
  return all;
}

// The items the bank draws for a subject.
std::vector<ItemDraft> drafts(const Subject& subject) {
  // Asks for the bank's own number of items, so the tests cover the same amount that the bank
  // requests.
  return subject.generate(ContentBank::kQuantitativeItemsPerSubject);
}

TEST(GeneratedItems, EveryKeyIsWorkedOutAgainFromTheItemsText) {
  std::set<std::string> familiesSeen;
  for (const Subject& subject : subjects()) {
    SCOPED_TRACE(subject.name);
    for (const ItemDraft& d : drafts(subject)) {
      familiesSeen.insert(d.family);
      // The family selects the solver, and the assertion comes before the iterator is used, so a
      // new family without a solver stops the test here.
      const auto solver = solvers().find(d.family);
      ASSERT_NE(solver, solvers().end()) << "no solver for the family '" << d.family << "'";
      Reading reading;
      // The space keeps a number at the end of the stem from running into one at the start of the
      // question.
      reading.text = plain(d.stem) + " " + plain(d.question);
      reading.n = numbers(reading.text);
      const std::string expected = solver->second(reading);
      ASSERT_FALSE(d.options.empty());
      // The keyed answer is the first draft option. Options go through plain as well, so their
      // digits and fractions have the same form as the solver's text.
      EXPECT_EQ(plain(d.options[0]), expected) << d.family << ": " << reading.text;
      for (std::size_t k = 1; k < d.options.size(); ++k)
        EXPECT_NE(plain(d.options[k]), expected) << d.family << " offers the key twice";
    }
  }
  // A solver whose family never reaches the bank checks nothing.
  for (const auto& [family, solver] : solvers())
    EXPECT_TRUE(familiesSeen.count(family)) << family << " made no item";
}

std::string normalised(const std::string& text) {
  std::string out;
  for (char c : plain(text))
    if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

TEST(GeneratedItems, EachSubjectHoldsThreeHundredDistinctItems) {
  for (const Subject& subject : subjects()) {
    SCOPED_TRACE(subject.name);
    const auto items = drafts(subject);
    std::set<std::string> texts;
    for (const ItemDraft& d : items) {
      // Spacing and markup are ignored, so items that differ only in these count as the same. The
      // bar marks where the stem ends.
      const std::string text = normalised(d.stem) + "|" + normalised(d.question);
      EXPECT_TRUE(texts.insert(text).second) << "asked twice: " << plain(d.stem + d.question);
    }
    EXPECT_GE(texts.size(), 300u);
  }
}

bool hasArabicLetter(const std::string& text) {
  // The bound written as i + 1 also handles an empty text, where size() - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // In UTF-8 these lead bytes cover U+0600 to U+067F, which holds the basic Arabic letters
    // together with Arabic digits and punctuation.
    if (c == 0xD8 || c == 0xD9) return true;
  }
  return false;
}

// Sentences end with a full stop (not a decimal point) or a question mark.
std::size_t sentences(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A full stop counts at the end of the text or before a space, so the one in "2.5" is passed
    // over.
    const bool stop = text[i] == '.' && (i + 1 == text.size() || text[i + 1] == ' ');
    // The Arabic question mark takes several bytes; comparing the whole sequence matches only
    // where it starts, so it is counted once.
    count += stop || text.compare(i, std::string("؟").size(), "؟") == 0;
  }
  return count;
}

TEST(GeneratedItems, EveryItemExplainsItsAnswerWithItsOwnNumbers) {
  for (const Subject& subject : subjects()) {
    SCOPED_TRACE(subject.name);
    for (const ItemDraft& d : drafts(subject)) {
      SCOPED_TRACE(d.family + ": " + plain(d.stem + " " + d.question));
      const std::string& e = d.explanation;
      ASSERT_TRUE(hasArabicLetter(e)) << e;
      // The raw explanation must use Arabic digits throughout; plain converts them further down,
      // so that the figures can be compared.
      EXPECT_EQ(e.find_first_of("0123456789"), std::string::npos) << "Latin digits: " << e;
      EXPECT_EQ(e.find('<'), std::string::npos) << "markup: " << e;
      EXPECT_GE(sentences(e), 2u) << e;
      EXPECT_LE(sentences(e), 5u) << e;
      // The explanation arrives at the keyed answer: its figures are there.
      const Numbers said = numbers(plain(e));
      for (long long figure : numbers(plain(d.options[0])))
        EXPECT_NE(std::find(said.begin(), said.end(), figure), said.end())
            << figure << " of the answer is missing from: " << e;
    }
  }
}

TEST(GeneratedItems, ACountedNounTakesTheFormItsNumberGivesIt) {
  const ItemFamilies::CountedNoun riyal{"ريال", "ريالات", "ريالًا"};
  // The cases sit on the edges of the rule: 3 and 10 bound the plural, 11 and 99 the next form,
  // and 100 returns to the plain one. 204 and 1110 show that only the last two digits decide.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {3, "3 ريالات"},       {10, "10 ريالات"},   {11, "11 ريالًا"},    {99, "99 ريالًا"},
      {100, "100 ريال"},     {200, "200 ريال"},   {204, "204 ريالات"}, {240, "240 ريالًا"},
      {1110, "1110 ريالات"}, {1000, "1000 ريال"}, {315, "315 ريالًا"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(ItemFamilies::counted(n, riyal), text);
}

}  // namespace
}  // namespace zaviro::devserver
