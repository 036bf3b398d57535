#include "content/StatisticsItems.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "content/ArabicText.h"
#include "content/ItemFamilies.h"

namespace zaviro::devserver {

namespace {

using std::to_string;

std::string list(const std::vector<int>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += "، ";
    out += to_string(values[i]);
  }
  return out;
}

// Values whose sum is a multiple of n, so the mean is a whole number.
std::vector<int> withWholeMean(Random& r, int n, int lo, int hi) {
  std::vector<int> v;
  for (int i = 0; i < n - 1; ++i) v.push_back(r.between(lo, hi));
  const int partial = std::accumulate(v.begin(), v.end(), 0);
  int last = r.between(lo, hi);
  while ((partial + last) % n != 0) ++last;
  v.push_back(last);
  r.shuffle(v);
  return v;
}

ItemDraft mean(Random& r) {
  const auto v = withWholeMean(r, 5, 2, 40);
  const int sum = std::accumulate(v.begin(), v.end(), 0);
  auto sorted = v;
  std::sort(sorted.begin(), sorted.end());
  return ItemFamilies::numeric(
      0, 1, "القيم: " + list(v) + ".", "ما متوسطها الحسابي؟",
      ItemFamilies::numericOptions(sum / 5, {sorted[2], sum, sum / 5 + 1}, r));
}

ItemDraft missingValue(Random& r) {
  const int m = r.between(25, 60);  // at least 25: the fourth value stays positive
  std::vector<int> three;
  for (int i = 0; i < 3; ++i) three.push_back(m + r.between(-8, 8));
  const int fourth = 4 * m - std::accumulate(three.begin(), three.end(), 0);
  return ItemFamilies::numeric(
      0, 2,
      "المتوسط الحسابي لأربعة أعداد يساوي " + to_string(m) + "، وثلاثة منها هي: " + list(three) +
          ".",
      "ما العدد الرابع؟", ItemFamilies::numericOptions(fourth, {m, fourth + 4, 3 * m - fourth}, r));
}

ItemDraft meanAfterAdding(Random& r) {
  const int n = r.between(4, 9);
  const int m = r.between(10, 30);
  const int newMean = m + r.between(1, 5);
  const int added = newMean * (n + 1) - m * n;
  return ItemFamilies::numeric(
      0, 3,
      "المتوسط الحسابي لـ " + to_string(n) + " أعداد يساوي " + to_string(m) +
          "، وأضيف إليها عدد فأصبح المتوسط " + to_string(newMean) + ".",
      "ما العدد المضاف؟",
      ItemFamilies::numericOptions(added, {newMean, newMean - m, added - m}, r));
}

ItemDraft medianOdd(Random& r) {
  std::vector<int> v;
  while (v.size() < 7) {
    const int x = r.between(1, 60);
    if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
  }
  auto sorted = v;
  std::sort(sorted.begin(), sorted.end());
  return ItemFamilies::numeric(
      1, 1, "القيم: " + list(v) + ".", "ما الوسيط؟",
      ItemFamilies::numericOptions(sorted[3], {v[3], sorted[2], sorted[4]}, r));
}

ItemDraft medianEven(Random& r) {
  std::vector<int> v;
  while (v.size() < 6) {
    const int x = r.between(1, 50);
    if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
  }
  auto sorted = v;
  std::sort(sorted.begin(), sorted.end());
  if ((sorted[2] + sorted[3]) % 2 != 0) {
    // keep the median whole: move the upper middle value up by one
    const int old = sorted[3];
    for (auto& x : v)
      if (x == old) x = old + 1;
    sorted[3] = old + 1;
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end() ||
        !std::is_sorted(sorted.begin(), sorted.end()))
      return medianEven(r);
  }
  const int median = (sorted[2] + sorted[3]) / 2;
  return ItemFamilies::numeric(
      1, 2, "القيم: " + list(v) + ".", "ما الوسيط؟",
      ItemFamilies::numericOptions(median, {sorted[2], sorted[3], (v[2] + v[3]) / 2}, r));
}

ItemDraft mode(Random& r) {
  const int repeated = r.between(2, 30);
  std::vector<int> v = {repeated, repeated, repeated};
  while (v.size() < 8) {
    const int x = r.between(1, 30);
    if (std::count(v.begin(), v.end(), x) == 0) v.push_back(x);
  }
  r.shuffle(v);
  std::vector<int> others;
  for (int x : v)
    if (x != repeated) others.push_back(x);
  return ItemFamilies::numeric(
      1, 1, "القيم: " + list(v) + ".", "ما المنوال؟",
      ItemFamilies::numericOptions(repeated, {others[0], others[1], 3}, r));
}

std::vector<std::string> fractionOptions(const std::vector<std::pair<int, int>>& values) {
  std::vector<std::string> out;
  for (auto [n, d] : values) out.push_back(ArabicText::reducedFraction(n, d));
  return out;
}

// Options as fractions, distinct once reduced.
ItemDraft withFractions(ItemDraft draft, std::pair<int, int> answer,
                        std::vector<std::pair<int, int>> slips) {
  std::vector<std::pair<int, int>> chosen = {answer};
  auto key = [](std::pair<int, int> f) {
    const int g = std::gcd(f.first, f.second);
    return std::pair<int, int>{f.first / g, f.second / g};
  };
  for (auto s : slips) {
    if (chosen.size() == 4) break;
    if (s.first <= 0 || s.second <= 0) continue;
    bool dup = false;
    for (auto c : chosen) dup = dup || key(c) == key(s);
    if (!dup) chosen.push_back(s);
  }
  for (int extra = 1; chosen.size() < 4; ++extra) {
    std::pair<int, int> s{extra, answer.second + extra};
    bool dup = false;
    for (auto c : chosen) dup = dup || key(c) == key(s);
    if (!dup) chosen.push_back(s);
  }
  draft.options = fractionOptions(chosen);
  return draft;
}

ItemDraft bag(Random& r) {
  const int red = r.between(1, 12), blue = r.between(1, 12), green = r.between(0, 8);
  const int total = red + blue + green;
  std::string stem =
      "كيس فيه كرات ملونة: عدد الحمراء " + to_string(red) + "، وعدد الزرقاء " + to_string(blue);
  if (green > 0) stem += "، وعدد الخضراء " + to_string(green);
  stem += ". سُحبت منه كرة واحدة عشوائيًا.";
  auto d = ItemFamilies::numeric(2, 1, stem, "ما احتمال أن تكون الكرة حمراء؟", {});
  return withFractions(d, {red, total}, {{red, blue}, {blue, total}, {1, total}, {red, total + 1}});
}

ItemDraft die(Random& r) {
  const int k = r.between(1, 5);
  auto d = ItemFamilies::numeric(2, 2, "أُلقي حجر نرد منتظم مرقّم من 1 إلى 6 مرة واحدة.",
                                 "ما احتمال ظهور عدد أكبر من " + to_string(k) + "؟", {});
  return withFractions(d, {6 - k, 6}, {{k, 6}, {6 - k + 1, 6}, {1, 6}, {6 - k, 5}});
}

ItemDraft twoDice(Random& r) {
  const int sum = r.between(3, 11);
  int ways = 0;
  for (int a = 1; a <= 6; ++a)
    for (int b = 1; b <= 6; ++b) ways += a + b == sum;
  auto d =
      ItemFamilies::numeric(2, 3, "أُلقي حجرا نرد منتظمان معًا مرة واحدة.",
                            "ما احتمال أن يكون مجموع العددين الظاهرين " + to_string(sum) + "؟", {});
  return withFractions(d, {ways, 36}, {{ways, 12}, {1, sum}, {ways + 1, 36}, {ways, 6}});
}

ItemDraft range(Random& r) {
  std::vector<int> v;
  for (int i = 0; i < 6; ++i) v.push_back(r.between(3, 90));
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return ItemFamilies::numeric(
      3, 1, "القيم: " + list(v) + ".", "ما المدى؟",
      ItemFamilies::numericOptions(*hi - *lo, {*hi, *hi + *lo, v.back() - v.front()}, r));
}

ItemDraft maxFromRange(Random& r) {
  const int lo = r.between(5, 40);
  const int width = r.between(5, 50);
  return ItemFamilies::numeric(
      3, 2,
      "مدى مجموعة من القيم يساوي " + to_string(width) + "، وأصغر قيمة فيها " + to_string(lo) + ".",
      "ما أكبر قيمة فيها؟", ItemFamilies::numericOptions(lo + width, {width - lo, width, lo}, r));
}

}  // namespace

std::vector<ItemDraft> StatisticsItems::generate(std::size_t count) {
  return ItemFamilies::collect({mean, missingValue, meanAfterAdding, medianOdd, medianEven, mode,
                                bag, die, twoDice, range, maxFromRange},
                               count, 0x8b25);
}

}  // namespace zaviro::devserver
