/*
 * Builds arithmetic questions on order of operations, fractions, percentages and ratios, with
 * answers computed from random draws. Families with a numeric answer pass it with three slips to
 * numericOptions() and numeric(), and mention a slip in the explanation only under a test that it
 * was offered. The two fraction sums use distinctFractions() and fractionTexts() instead, since
 * their options must differ in value and not just in writing. Several families choose divisible
 * numbers, or draw again, to keep the results whole or positive. generate() passes the families to
 * collect().
 */
#include "content/ArithmeticItems.h"

#include <numeric>
#include <string>

#include "content/ArabicText.h"
#include "content/ItemFamilies.h"

namespace zaviro::devserver {

namespace {

using std::to_string;
using Fraction = std::pair<std::int64_t, std::int64_t>;

// Arabic picks the form of a counted noun by the number: 100 takes the singular, 5 the plural and
// 20 the accusative singular. The forms stand in that order here, and a new noun must follow it.
const ItemFamilies::CountedNoun kRiyal{"ريال", "ريالات", "ريالًا"};
const ItemFamilies::CountedNoun kStudent{"طالب", "طلاب", "طالبًا"};

// With a = 5, b = 3, c = 4 the answer is 5 + 12 = 17. The slips are 32, which adds before
// multiplying, 19, which swaps the two signs, and 12, which adds all three numbers. Only the first
// is explained.
ItemDraft orderOfOperations(Random& r) {
  const int a = r.between(2, 40), b = r.between(2, 12), c = r.between(2, 12);
  const auto values =
      ItemFamilies::numericOptions(a + b * c, {(a + b) * c, a * b + c, a + b + c}, r);
  ItemDraft d =
      ItemFamilies::numeric(0, 1, to_string(a) + " + " + to_string(b) + " × " + to_string(c),
                            "ما ناتج العملية السابقة؟", values);
  d.family = "orderOfOperations";
  d.explanation = ItemFamilies::explain(
      {"الضرب يسبق الجمع في ترتيب العمليات.",
       "نضرب أولًا: " + to_string(b) + " × " + to_string(c) + " = " + to_string(b * c) +
           "، ثم نجمع: " + to_string(a) + " + " + to_string(b * c) + " = " + to_string(a + b * c) +
           ".",
       ItemFamilies::offers(values, (a + b) * c)
           ? "أما " + to_string((a + b) * c) + " فناتج الجمع قبل الضرب (" + to_string(a) + " + " +
                 to_string(b) + ") × " + to_string(c) + "، وهذا يخالف أولوية الضرب."
           : ""});
  return d;
}

// Works backwards from the quotient q: the bracket must total c × q, a takes part of that and b
// the rest. a stays below the total, so b is at least 1 and the division has no remainder.
ItemDraft bracketsFirst(Random& r) {
  const int c = r.between(2, 9);
  const int q = r.between(2, 15);
  const int a = r.between(1, c * q - 1);
  const int b = c * q - a;
  // The slip divides only b by c and is used when that is whole. With c = 4, q = 5, a = 12, b = 8
  // it is 12 + 2 = 14. With a = 13 and b = 7 it would not be whole, so the bracket's total 20
  // takes its place, and the note further down changes its wording to match.
  const bool splitSlip = b % c == 0;
  const std::int64_t slip = splitSlip ? a + b / c : a + b;
  const auto values = ItemFamilies::numericOptions(q, {slip, a + b, q + c}, r);
  ItemDraft d =
      ItemFamilies::numeric(0, 2, "(" + to_string(a) + " + " + to_string(b) + ") ÷ " + to_string(c),
                            "ما ناتج العملية السابقة؟", values);
  d.family = "bracketsFirst";
  std::string slipNote;
  if (splitSlip && ItemFamilies::offers(values, slip)) {
    slipNote = "أما " + to_string(slip) + " فناتج قسمة " + to_string(b) + " وحده على " +
               to_string(c) + " ثم الجمع، وهذا يتجاهل القوسين.";
  } else if (ItemFamilies::offers(values, a + b)) {
    slipNote = "أما " + to_string(a + b) + " فهو ناتج ما بين القوسين قبل القسمة.";
  }
  d.explanation = ItemFamilies::explain(
      {"نبدأ بما بين القوسين: " + to_string(a) + " + " + to_string(b) + " = " + to_string(a + b) +
           ".",
       "ثم نقسم: " + to_string(a + b) + " ÷ " + to_string(c) + " = " + to_string(q) + ".",
       slipNote});
  return d;
}

ItemDraft productsDifference(Random& r) {
  const int c = r.between(2, 9), d = r.between(2, 9);
  const int a = r.between(2, 12);
  const int b = r.between(2, 15);
  const int value = a * b - c * d;
  // Draws everything again until the result is positive: 2 × 3 - 4 × 5 is rejected, 6 × 7 - 4 × 3
  // = 30 is kept. For the latter the slips are (42 - 4) × 3 = 114, which works strictly from left
  // to right, 6 × (7 - 4) × 3 = 54, and 33.
  if (value <= 0) return productsDifference(r);
  const auto values =
      ItemFamilies::numericOptions(value, {(a * b - c) * d, a * (b - c) * d, value + d}, r);
  ItemDraft item = ItemFamilies::numeric(
      0, 2, to_string(a) + " × " + to_string(b) + " − " + to_string(c) + " × " + to_string(d),
      "ما ناتج العملية السابقة؟", values);
  item.family = "productsDifference";
  item.explanation = ItemFamilies::explain(
      {"الضرب يسبق الطرح: " + to_string(a) + " × " + to_string(b) + " = " + to_string(a * b) +
           "، و" + to_string(c) + " × " + to_string(d) + " = " + to_string(c * d) + ".",
       "ثم نطرح: " + to_string(a * b) + " − " + to_string(c * d) + " = " + to_string(value) + ".",
       ItemFamilies::offers(values, (a * b - c) * d)
           ? "أما " + to_string((a * b - c) * d) + " فينتج من تنفيذ العمليات بترتيب كتابتها: (" +
                 to_string(a * b) + " − " + to_string(c) + ") × " + to_string(d) +
                 "، دون مراعاة أولوية الضرب."
           : ""});
  return item;
}

// Reduces each fraction before writing it, so fractions distinct in value also get distinct texts.
// The order is kept, with the answer first when the list comes from distinctFractions().
std::vector<std::string> fractionTexts(const std::vector<Fraction>& f) {
  std::vector<std::string> out;
  for (auto [n, d] : f) out.push_back(ArabicText::reducedFraction(n, d));
  return out;
}

// Compares by cross-multiplying, so no reducing or rounding is involved: 2/4 and 1/2 match because
// 2 × 2 = 1 × 4. Both denominators must be non-zero.
bool sameValue(Fraction x, Fraction y) {
  return x.first * y.second == y.first * x.second;
}

// The answer and three slips, distinct in value.
std::vector<Fraction> distinctFractions(Fraction answer, const std::vector<Fraction>& slips) {
  std::vector<Fraction> chosen{answer};
  for (auto s : slips) {
    // Slips are taken in the order given, so callers put the one they want to explain first.
    if (chosen.size() == 4) break;
    if (s.first <= 0 || s.second <= 0) continue;
    bool dup = false;
    for (auto c : chosen) dup = dup || sameValue(c, s);
    if (!dup) chosen.push_back(s);
  }
  // Fills the places left by dropped slips with the answer's numerator raised by 1, 2 and so on.
  // For 1/3 + 1/3 the answer is 2/3 and the slips are 2/6, 1/3 and 2/4. The second equals the
  // first and is dropped, so 3/3 is added and written as 1. The loop ends because each k gives a
  // new value and at most three are already taken.
  for (std::int64_t k = 1; chosen.size() < 4; ++k) {
    Fraction s{answer.first + k, answer.second};
    bool dup = false;
    for (auto c : chosen) dup = dup || sameValue(c, s);
    if (!dup) chosen.push_back(s);
  }
  return chosen;
}

bool offersFraction(const std::vector<Fraction>& chosen, Fraction f) {
  // Index 0 holds the right answer, so the search for a slip starts after it.
  for (std::size_t i = 1; i < chosen.size(); ++i)
    if (sameValue(chosen[i], f)) return true;
  return false;
}

// For running text in the explanations, where the stacked markup of ArabicText::fraction() is not
// used. The numbers are written as given, without reducing.
std::string plainFraction(std::int64_t n, std::int64_t d) {
  return to_string(n) + "/" + to_string(d);
}

// "= n/d", and its reduced form when it reduces.
std::string withReduced(std::int64_t n, std::int64_t d) {
  std::string out = plainFraction(n, d);
  // The second form is added only when the two numbers share a factor, as in 6/8. For 5/7 it would
  // repeat the same fraction.
  if (std::gcd(n, d) != 1) out += "، وبالاختصار = " + ItemFamilies::ratio(n, d);
  return out;
}

// With d = 7, a = 3, b = 2 the answer is 5/7. The slips are 5/14, which adds the denominators too,
// 6/7, which multiplies the numerators, and 5/10. The sum may reach or pass 1. The first slip is
// half the answer, so it is never dropped as a duplicate and its note is present in every item.
ItemDraft sameDenominator(Random& r) {
  const int d = r.between(3, 15);
  const int a = r.between(1, d - 1), b = r.between(1, d - 1);
  auto item = ItemFamilies::numeric(1, 1, "", "ما ناتج جمع الكسرين؟", {});
  // The stem and the options are set after numeric() has made the draft. They already carry their
  // markup and Arabic-Indic digits from ArabicText.
  item.stem = ArabicText::fraction(a, d) + " + " + ArabicText::fraction(b, d);
  const auto chosen =
      distinctFractions({a + b, d}, {{a + b, 2 * d}, {a * b, d}, {a + b, d + d / 2}});
  item.options = fractionTexts(chosen);
  item.family = "sameDenominator";
  item.explanation = ItemFamilies::explain(
      {"للكسرين المقام نفسه " + to_string(d) + "، فنجمع البسطين ونُبقي المقام: " + to_string(a) +
           " + " + to_string(b) + " = " + to_string(a + b) + ".",
       "الناتج = " + withReduced(a + b, d) + ".",
       offersFraction(chosen, {a + b, 2 * d})
           ? "أما " + ItemFamilies::ratio(a + b, 2 * d) +
                 " فينتج من جمع المقامين أيضًا، والمقام المشترك لا يُجمع."
           : ""});
  return item;
}

ItemDraft unlikeDenominators(Random& r) {
  const int b = r.between(2, 9), d = r.between(2, 9);
  // Equal denominators belong to sameDenominator(), so the draw is repeated.
  if (b == d) return unlikeDenominators(r);
  const int a = r.between(1, b - 1 > 0 ? b - 1 : 1), c = r.between(1, d - 1 > 0 ? d - 1 : 1);
  auto item = ItemFamilies::numeric(1, 2, "", "ما ناتج جمع الكسرين؟", {});
  item.stem = ArabicText::fraction(a, b) + " + " + ArabicText::fraction(c, d);
  // The common denominator is the plain product, not the least one, and the explanation uses the
  // same product: 1/4 + 1/6 gives 10/24, then 5/12 when reduced. For 1/3 + 2/4 the sum is 10/12,
  // and the slips are 3/7, which adds tops and bottoms, 2/12 and 10/7.
  const auto chosen = distinctFractions({a * d + c * b, b * d},
                                        {{a + c, b + d}, {a * c, b * d}, {a * d + c * b, b + d}});
  item.options = fractionTexts(chosen);
  item.family = "unlikeDenominators";
  item.explanation = ItemFamilies::explain(
      {"نوحّد المقامين على " + to_string(b) + " × " + to_string(d) + " = " + to_string(b * d) +
           ": " + plainFraction(a, b) + " = " + plainFraction(a * d, b * d) + "، و" +
           plainFraction(c, d) + " = " + plainFraction(c * b, b * d) + ".",
       "ثم نجمع البسطين: " + to_string(a * d) + " + " + to_string(c * b) + " = " +
           to_string(a * d + c * b) + "، فالناتج = " + withReduced(a * d + c * b, b * d) + ".",
       offersFraction(chosen, {a + c, b + d})
           ? "أما " + ItemFamilies::ratio(a + c, b + d) +
                 " فناتج جمع البسطين معًا والمقامين معًا، وهذا لا يصح في جمع الكسور."
           : ""});
  return item;
}

// Fractions that can be reduced are drawn again, and the whole is a multiple of the denominator.
// With d = 5, n = 3 and whole = 40 the part is 40 / 5 × 3 = 24. The slips are 40 / 3 = 13, rounded
// down, the remainder 16, and 8, which stops after the division.
ItemDraft fractionOfNumber(Random& r) {
  const int d = r.between(2, 10);
  const int n = r.between(1, d - 1);
  if (std::gcd(n, d) != 1) return fractionOfNumber(r);
  const int whole = d * r.between(2, 15);
  const int part = whole / d * n;
  const auto values = ItemFamilies::numericOptions(part, {whole / n, whole - part, whole / d}, r);
  auto item = ItemFamilies::numeric(
      1, 2, "", "ما قيمة الكسر السابق من العدد " + to_string(whole) + "؟", values);
  item.stem = ArabicText::fraction(n, d) + " × " + ArabicText::number(whole);
  item.family = "fractionOfNumber";
  item.explanation = ItemFamilies::explain({"نقسم العدد على المقام: " + to_string(whole) + " ÷ " +
                                                to_string(d) + " = " + to_string(whole / d) + ".",
                                            "ثم نضرب في البسط: " + to_string(whole / d) + " × " +
                                                to_string(n) + " = " + to_string(part) + ".",
                                            ItemFamilies::offers(values, whole - part)
                                                ? "أما " + to_string(whole - part) +
                                                      " فهو الباقي من العدد بعد أخذ " +
                                                      plainFraction(n, d) + " منه، لا قيمة الكسر."
                                                : ""});
  return item;
}

// The percentages are multiples of 5 and n is a multiple of 20, so p × n divides by 100 exactly; a
// new percentage must keep to this. With p = 15 and n = 60 the value is 9, and the slips are the
// rest 51, then 90, ten times too large, and 21.
ItemDraft percentOf(Random& r) {
  static const std::vector<int> percents = {5, 10, 15, 20, 25, 30, 40, 50, 60, 75, 80};
  const int p = r.pick(percents);
  const int n = 20 * r.between(1, 30);
  const int value = p * n / 100;
  const auto values = ItemFamilies::numericOptions(value, {n - value, p * n / 10, p + n / 10}, r);
  ItemDraft d =
      ItemFamilies::numeric(2, 1, "ما قيمة " + to_string(p) + "% من العدد " + to_string(n) + "؟",
                            "اختر الإجابة الصحيحة:", values);
  d.family = "percentOf";
  d.explanation =
      ItemFamilies::explain({to_string(p) + "% تعني " + to_string(p) + " من كل 100.",
                             "إذن " + to_string(p) + "% من " + to_string(n) + " = " + to_string(n) +
                                 " × " + to_string(p) + " ÷ 100 = " + to_string(value) + ".",
                             ItemFamilies::offers(values, n - value)
                                 ? "أما " + to_string(n - value) + " فهو ما يبقى من العدد، أي " +
                                       to_string(100 - p) + "% منه."
                                 : ""});
  return d;
}

// The price is a multiple of 20 and the percentages multiples of 5, so the discount is whole. With
// 200 and 25% it is 50 and the buyer pays 150. The slips are the discount 50, then 175, which
// subtracts the percentage as if it were money, and 250, which adds the discount.
ItemDraft discount(Random& r) {
  static const std::vector<int> percents = {10, 15, 20, 25, 30, 40, 50};
  const int p = r.pick(percents);
  const int price = 20 * r.between(2, 40);
  const int off = price * p / 100;
  const int after = price - off;
  const auto values = ItemFamilies::numericOptions(after, {off, price - p, price + off}, r);
  ItemDraft d = ItemFamilies::numeric(
      2, 2,
      "سعر جهاز " + ItemFamilies::counted(price, kRiyal) + "، وعليه خصم " + to_string(p) + "%.",
      "كم ريالًا يدفع المشتري بعد الخصم؟", values);
  // Replaces the plain numbers with the same values followed by the counted noun. It must be given
  // the same list as numeric(), so that the order of the options does not change.
  d.options = ItemFamilies::countedOptions(values, kRiyal);
  d.family = "discount";
  d.explanation = ItemFamilies::explain(
      {"مقدار الخصم = " + to_string(p) + "% من " + to_string(price) + " = " + to_string(price) +
           " × " + to_string(p) + " ÷ 100 = " + to_string(off) + ".",
       "فالمبلغ المدفوع = " + to_string(price) + " − " + to_string(off) + " = " + to_string(after) +
           ".",
       ItemFamilies::offers(values, off)
           ? "أما " + to_string(off) + " فهو مقدار الخصم نفسه، لا ما يدفعه المشتري."
           : ""});
  return d;
}

ItemDraft percentIncrease(Random& r) {
  static const std::vector<int> percents = {10, 20, 25, 40, 50, 60, 75, 100};
  const int p = r.pick(percents);
  const int a = 20 * r.between(1, 20);
  const int b = a + a * p / 100;
  // This slip divides by the new number instead of the old one, and is rounded down. From 40 to 50
  // it is 10 × 100 / 50 = 20, against the right 25. An increase of 20% gives 16 with a remainder.
  const int ofNew = (b - a) * 100 / b;
  const auto values = ItemFamilies::numericOptions(p, {b - a, ofNew, p + 10}, r);
  ItemDraft d =
      ItemFamilies::numeric(2, 3,
                            "ارتفع عدد طلاب نادٍ من " + ItemFamilies::counted(a, kStudent) +
                                " إلى " + ItemFamilies::counted(b, kStudent) + ".",
                            "ما النسبة المئوية للزيادة؟", values, "%");
  d.family = "percentIncrease";
  // The note on dividing by the new number is used only when that division is exact, because a
  // rounded result would make its statement false. Otherwise the note explains the slip that takes
  // the plain increase for a percentage, if that was offered.
  d.explanation = ItemFamilies::explain(
      {"مقدار الزيادة = " + to_string(b) + " − " + to_string(a) + " = " + to_string(b - a) + ".",
       "والنسبة المئوية للزيادة = الزيادة ÷ العدد الأصلي × 100 = " + to_string(b - a) + " ÷ " +
           to_string(a) + " × 100 = " + to_string(p) + "%.",
       ItemFamilies::offers(values, ofNew) && (b - a) * 100 % b == 0
           ? "أما " + to_string(ofNew) + "% فناتج القسمة على العدد الجديد " + to_string(b) +
                 " بدل الأصلي " + to_string(a) + "."
       : ItemFamilies::offers(values, b - a)
           ? "أما " + to_string(b - a) + "% فيأخذ مقدار الزيادة " + to_string(b - a) +
                 " على أنه نسبة مئوية، والنسبة تُحسب بقسمة الزيادة على العدد الأصلي."
           : ""});
  return d;
}

// c is a times k, so the missing term is b times k. With a = 3, b = 5, k = 4 the question shows 3
// : 5 and 12, and the answer is 20. The slips are 14, which keeps the difference of 2 and not the
// ratio, then 60 and 9.
ItemDraft proportion(Random& r) {
  const int a = r.between(2, 12), b = r.between(2, 12);
  const int k = r.between(2, 9);
  const int c = a * k;
  const auto values = ItemFamilies::numericOptions(b * k, {c + b - a, c * b, b + k}, r);
  ItemDraft d = ItemFamilies::numeric(3, 1,
                                      "إذا كانت النسبة " + to_string(a) + " : " + to_string(b) +
                                          " تساوي النسبة " + to_string(c) + " : س.",
                                      "فما قيمة س؟", values);
  d.family = "proportion";
  d.explanation = ItemFamilies::explain(
      {"في التناسب حاصل ضرب الطرفين يساوي حاصل ضرب الوسطين: " + to_string(a) +
           " × س = " + to_string(b) + " × " + to_string(c) + " = " + to_string(b * c) + ".",
       "إذن س = " + to_string(b * c) + " ÷ " + to_string(a) + " = " + to_string(b * k) + ".",
       ItemFamilies::offers(values, c + b - a) && a != b
           ? "أما " + to_string(c + b - a) +
                 " فيحافظ على الفرق بين حدّي النسبة بدل النسبة بينهما، والتناسب يحفظ النسبة لا "
                 "الفرق."
           : ""});
  return d;
}

// The distance is made from speed and time, so the division comes out whole. At 80 km an hour for
// 3 hours it is 240 km, and the slips are 4, 8 and 5. None of them stands for a particular
// mistake, so the explanation ends with a check and not with a note on a slip.
ItemDraft travelTime(Random& r) {
  const int v = 10 * r.between(4, 12);
  const int t = r.between(2, 9);
  const auto values = ItemFamilies::numericOptions(t, {t + 1, v / 10, t + 2}, r);
  // The question names the unit: a count of hours after a numeral would need
  // its own grammatical form for every value.
  ItemDraft d =
      ItemFamilies::numeric(3, 2,
                            "قطعت سيارة مسافة " + to_string(v * t) + " كم بسرعة ثابتة مقدارها " +
                                to_string(v) + " كم في الساعة.",
                            "كم ساعة استغرقت؟", values);
  d.family = "travelTime";
  d.explanation = ItemFamilies::explain(
      {"الزمن = المسافة ÷ السرعة.",
       "الزمن بالساعات = " + to_string(v * t) + " ÷ " + to_string(v) + " = " + to_string(t) + ".",
       "وللتحقق: " + to_string(v) + " × " + to_string(t) + " = " + to_string(v * t) + " كم."});
  return d;
}

// At 60 km an hour for 5 hours the answer is 300. The slips are 65, which adds the two numbers,
// 360, one hour too many, and 150, half the distance. The speed is a multiple of 10, so the half
// is whole.
ItemDraft travelDistance(Random& r) {
  const int v = 10 * r.between(4, 12);
  const int t = r.between(3, 9);  // "t ساعات" reads right from three hours up
  const auto values = ItemFamilies::numericOptions(v * t, {v + t, v * (t + 1), v * t / 2}, r);
  ItemDraft d = ItemFamilies::numeric(3, 2,
                                      "تسير سيارة بسرعة ثابتة مقدارها " + to_string(v) +
                                          " كم في الساعة مدة " + to_string(t) + " ساعات.",
                                      "ما المسافة التي تقطعها بالكيلومتر؟", values, " كم");
  d.family = "travelDistance";
  d.explanation = ItemFamilies::explain(
      {"المسافة = السرعة × الزمن.",
       "المسافة = " + to_string(v) + " × " + to_string(t) + " = " + to_string(v * t) + " كم.",
       ItemFamilies::offers(values, v + t)
           ? "أما " + to_string(v + t) +
                 " فناتج جمع السرعة والزمن، والمسافة حاصل ضربهما لا مجموعهما."
           : ""});
  return d;
}

// b is drawn above a, so the larger share is b's and the question has one answer. Ratios with a
// common factor are drawn again. With 1 : 4 and a unit of 20 the total is 100 and the answer 80.
// The slips are the smaller share 20, the equal split 50, and 100 / 4 = 25, which divides by b
// instead of by the number of parts.
ItemDraft shareInRatio(Random& r) {
  const int a = r.between(1, 7), b = r.between(a + 1, 9);
  if (std::gcd(a, b) != 1) return shareInRatio(r);
  const int unit = 10 * r.between(1, 20);
  const int total = (a + b) * unit;
  const auto values = ItemFamilies::numericOptions(b * unit, {a * unit, total / 2, total / b}, r);
  ItemDraft d =
      ItemFamilies::numeric(3, 3,
                            "وُزّع مبلغ " + ItemFamilies::counted(total, kRiyal) +
                                " بين أخوين بنسبة " + to_string(a) + " : " + to_string(b) + ".",
                            "كم ريالًا نصيب الأكبر نصيبًا؟", values);
  // As in discount(), the options are written again with the noun from the same values, which
  // keeps their order.
  d.options = ItemFamilies::countedOptions(values, kRiyal);
  d.family = "shareInRatio";
  d.explanation = ItemFamilies::explain(
      {"مجموع أجزاء النسبة = " + to_string(a) + " + " + to_string(b) + " = " + to_string(a + b) +
           "، وقيمة الجزء الواحد = " + to_string(total) + " ÷ " + to_string(a + b) + " = " +
           to_string(unit) + ".",
       "فنصيب الأكبر = " + to_string(b) + " × " + to_string(unit) + " = " + to_string(b * unit) +
           ".",
       ItemFamilies::offers(values, a * unit) ? "أما " + to_string(a * unit) + " فهو نصيب الأصغر."
                                              : ""});
  return d;
}

}  // namespace

// Each family must be named here to be used. The helpers above that return other types, such as
// fractionTexts(), are called by the families and do not belong in the list.
std::vector<ItemDraft> ArithmeticItems::generate(std::size_t count) {
  return ItemFamilies::collect(
      {orderOfOperations, bracketsFirst, productsDifference, sameDenominator, unlikeDenominators,
       fractionOfNumber, percentOf, discount, percentIncrease, proportion, travelTime,
       travelDistance, shareInRatio},
      count, 0x9c34);
}

}  // namespace zaviro::devserver
