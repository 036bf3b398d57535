#include "content/ArithmeticItems.h"

#include <numeric>
#include <string>

#include "content/ArabicText.h"
#include "content/ItemFamilies.h"

namespace zaviro::devserver {

namespace {

using std::to_string;

ItemDraft orderOfOperations(Random& r) {
  const int a = r.between(2, 40), b = r.between(2, 12), c = r.between(2, 12);
  return ItemFamilies::numeric(
      0, 1, to_string(a) + " + " + to_string(b) + " × " + to_string(c), "ما ناتج العملية السابقة؟",
      ItemFamilies::numericOptions(a + b * c, {(a + b) * c, a * b + c, a + b + c}, r));
}

ItemDraft bracketsFirst(Random& r) {
  const int c = r.between(2, 9);
  const int q = r.between(2, 15);
  const int a = r.between(1, c * q - 1);
  const int b = c * q - a;
  const std::int64_t slip = b % c == 0 ? a + b / c : a + b;
  return ItemFamilies::numeric(
      0, 2, "(" + to_string(a) + " + " + to_string(b) + ") ÷ " + to_string(c),
      "ما ناتج العملية السابقة؟", ItemFamilies::numericOptions(q, {slip, a + b, q + c}, r));
}

ItemDraft productsDifference(Random& r) {
  const int c = r.between(2, 9), d = r.between(2, 9);
  const int a = r.between(2, 12);
  const int b = r.between(2, 15);
  const int value = a * b - c * d;
  if (value <= 0) return productsDifference(r);
  return ItemFamilies::numeric(
      0, 2, to_string(a) + " × " + to_string(b) + " − " + to_string(c) + " × " + to_string(d),
      "ما ناتج العملية السابقة؟",
      ItemFamilies::numericOptions(value, {(a * b - c) * d, a * (b - c) * d, value + d}, r));
}

std::vector<std::string> fractionTexts(
    const std::vector<std::pair<std::int64_t, std::int64_t>>& f) {
  std::vector<std::string> out;
  for (auto [n, d] : f) out.push_back(ArabicText::reducedFraction(n, d));
  return out;
}

bool sameValue(std::pair<std::int64_t, std::int64_t> x, std::pair<std::int64_t, std::int64_t> y) {
  return x.first * y.second == y.first * x.second;
}

// The answer and three slips, distinct in value.
std::vector<std::string> distinctFractions(
    std::pair<std::int64_t, std::int64_t> answer,
    std::vector<std::pair<std::int64_t, std::int64_t>> slips) {
  std::vector<std::pair<std::int64_t, std::int64_t>> chosen{answer};
  for (auto s : slips) {
    if (chosen.size() == 4) break;
    if (s.first <= 0 || s.second <= 0) continue;
    bool dup = false;
    for (auto c : chosen) dup = dup || sameValue(c, s);
    if (!dup) chosen.push_back(s);
  }
  for (std::int64_t k = 1; chosen.size() < 4; ++k) {
    std::pair<std::int64_t, std::int64_t> s{answer.first + k, answer.second};
    bool dup = false;
    for (auto c : chosen) dup = dup || sameValue(c, s);
    if (!dup) chosen.push_back(s);
  }
  return fractionTexts(chosen);
}

ItemDraft sameDenominator(Random& r) {
  const int d = r.between(3, 15);
  const int a = r.between(1, d - 1), b = r.between(1, d - 1);
  auto item = ItemFamilies::numeric(1, 1, "", "ما ناتج جمع الكسرين؟", {});
  item.stem = ArabicText::fraction(a, d) + " + " + ArabicText::fraction(b, d);
  item.options = distinctFractions({a + b, d}, {{a + b, 2 * d}, {a * b, d}, {a + b, d + d / 2}});
  return item;
}

ItemDraft unlikeDenominators(Random& r) {
  const int b = r.between(2, 9), d = r.between(2, 9);
  if (b == d) return unlikeDenominators(r);
  const int a = r.between(1, b - 1 > 0 ? b - 1 : 1), c = r.between(1, d - 1 > 0 ? d - 1 : 1);
  auto item = ItemFamilies::numeric(1, 2, "", "ما ناتج جمع الكسرين؟", {});
  item.stem = ArabicText::fraction(a, b) + " + " + ArabicText::fraction(c, d);
  item.options = distinctFractions({a * d + c * b, b * d},
                                   {{a + c, b + d}, {a * c, b * d}, {a * d + c * b, b + d}});
  return item;
}

ItemDraft fractionOfNumber(Random& r) {
  const int d = r.between(2, 10);
  const int n = r.between(1, d - 1);
  if (std::gcd(n, d) != 1) return fractionOfNumber(r);
  const int whole = d * r.between(2, 15);
  auto item =
      ItemFamilies::numeric(1, 2, "", "ما قيمة الكسر السابق من العدد " + to_string(whole) + "؟",
                            ItemFamilies::numericOptions(
                                whole / d * n, {whole / n, whole - whole / d * n, whole / d}, r));
  item.stem = ArabicText::fraction(n, d) + " × " + ArabicText::number(whole);
  return item;
}

ItemDraft percentOf(Random& r) {
  static const std::vector<int> percents = {5, 10, 15, 20, 25, 30, 40, 50, 60, 75, 80};
  const int p = r.pick(percents);
  const int n = 20 * r.between(1, 30);
  return ItemFamilies::numeric(
      2, 1, "ما قيمة " + to_string(p) + "% من العدد " + to_string(n) + "؟", "اختر الإجابة الصحيحة:",
      ItemFamilies::numericOptions(p * n / 100, {n - p * n / 100, p * n / 10, p + n / 10}, r));
}

ItemDraft discount(Random& r) {
  static const std::vector<int> percents = {10, 15, 20, 25, 30, 40, 50};
  const int p = r.pick(percents);
  const int price = 20 * r.between(2, 40);
  const int after = price * (100 - p) / 100;
  return ItemFamilies::numeric(
      2, 2, "سعر جهاز " + to_string(price) + " ريالًا، وعليه خصم " + to_string(p) + "%.",
      "كم ريالًا يدفع المشتري بعد الخصم؟",
      ItemFamilies::numericOptions(after, {price * p / 100, price - p, price + price * p / 100}, r),
      " ريالًا");
}

ItemDraft percentIncrease(Random& r) {
  static const std::vector<int> percents = {10, 20, 25, 40, 50, 60, 75, 100};
  const int p = r.pick(percents);
  const int a = 20 * r.between(1, 20);
  const int b = a + a * p / 100;
  return ItemFamilies::numeric(
      2, 3, "ارتفع عدد طلاب نادٍ من " + to_string(a) + " طالبًا إلى " + to_string(b) + " طالبًا.",
      "ما النسبة المئوية للزيادة؟",
      ItemFamilies::numericOptions(p, {b - a, (b - a) * 100 / b, p + 10}, r), "%");
}

ItemDraft proportion(Random& r) {
  const int a = r.between(2, 12), b = r.between(2, 12);
  const int k = r.between(2, 9);
  const int c = a * k;
  return ItemFamilies::numeric(3, 1,
                               "إذا كانت النسبة " + to_string(a) + " : " + to_string(b) +
                                   " تساوي النسبة " + to_string(c) + " : س.",
                               "فما قيمة س؟",
                               ItemFamilies::numericOptions(b * k, {c + b - a, c * b, b + k}, r));
}

ItemDraft distance(Random& r) {
  const int v = 10 * r.between(4, 12);
  const int t = r.between(2, 9);
  const bool askTime = r.between(0, 1) == 1;
  if (askTime) {
    return ItemFamilies::numeric(
        3, 2,
        "قطعت سيارة مسافة " + to_string(v * t) + " كم بسرعة ثابتة مقدارها " + to_string(v) +
            " كم في الساعة.",
        "كم ساعة استغرقت؟", ItemFamilies::numericOptions(t, {t + 1, v / 10, t + 2}, r), " ساعات");
  }
  return ItemFamilies::numeric(
      3, 2,
      "تسير سيارة بسرعة ثابتة مقدارها " + to_string(v) + " كم في الساعة مدة " + to_string(t) +
          " ساعات.",
      "ما المسافة التي تقطعها بالكيلومتر؟",
      ItemFamilies::numericOptions(v * t, {v + t, v * (t + 1), v * t / 2}, r), " كم");
}

ItemDraft shareInRatio(Random& r) {
  const int a = r.between(1, 7), b = r.between(a + 1, 9);
  if (std::gcd(a, b) != 1) return shareInRatio(r);
  const int unit = 10 * r.between(1, 20);
  const int total = (a + b) * unit;
  return ItemFamilies::numeric(
      3, 3,
      "وُزّع مبلغ " + to_string(total) + " ريالًا بين أخوين بنسبة " + to_string(a) + " : " +
          to_string(b) + ".",
      "كم ريالًا نصيب الأكبر نصيبًا؟",
      ItemFamilies::numericOptions(b * unit, {a * unit, total / 2, total / b}, r), " ريالًا");
}

}  // namespace

std::vector<ItemDraft> ArithmeticItems::generate(std::size_t count) {
  return ItemFamilies::collect(
      {orderOfOperations, bracketsFirst, productsDifference, sameDenominator, unlikeDenominators,
       fractionOfNumber, percentOf, discount, percentIncrease, proportion, distance, shareInRatio},
      count, 0x9c34);
}

}  // namespace zaviro::devserver
