/*
 * Builds multiple-choice questions on statistics and probability, in Arabic, from random numbers.
 * Each maker draws its numbers, computes the answer, passes it with typical slips to be turned
 * into options, and then writes an explanation from the same variables, so the text and the answer
 * cannot drift apart. Whole-number questions get their options from ItemFamilies::numericOptions,
 * while probability questions choose fractions here and set the option texts afterwards. A slip is
 * explained only when it is among the options offered. The makers keep no state of their own and
 * meet only in the list that generate passes on.
 */
#include "content/StatisticsItems.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "content/ArabicText.h"
#include "content/ItemFamilies.h"

namespace zaviro::devserver {

namespace {

using std::to_string;
using Fraction = std::pair<int, int>;

// Joins the values with the separator between them. {3, 5} gives "3، 5" for a question and, with "
// + ", "3 + 5" for a sum in an explanation. An empty list gives an empty string.
std::string list(const std::vector<int>& values, const char* separator = "، ") {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += separator;
    out += to_string(values[i]);
  }
  return out;
}

// Values whose sum is a multiple of n, so the mean is a whole number.
std::vector<int> withWholeMean(Random& r, int n, int lo, int hi) {
  std::vector<int> v;
  // Only n - 1 values are drawn freely, because the last one has to bring the sum to a multiple of
  // n.
  for (int i = 0; i < n - 1; ++i) v.push_back(r.between(lo, hi));
  const int partial = std::accumulate(v.begin(), v.end(), 0);
  // The last value starts inside the range and climbs by at most n - 1, so it can end above hi.
  // With n = 5, a partial sum of 61 and a draw of 40, it climbs to 44 and the sum is 105.
  int last = r.between(lo, hi);
  while ((partial + last) % n != 0) ++last;
  v.push_back(last);
  // Without the shuffle the adjusted value would stand at the end of every list.
  r.shuffle(v);
  return v;
}

// Five values with a whole mean, so sum / 5 loses nothing. For 4, 10, 7, 20, 9 the sum is 50 and
// the mean 10; the slips are the median 9, the undivided sum 50 and the near miss 11.
ItemDraft mean(Random& r) {
  const auto v = withWholeMean(r, 5, 2, 40);
  const int sum = std::accumulate(v.begin(), v.end(), 0);
  // A copy is sorted to find the median; the question must go on showing v in its shuffled order.
  auto sorted = v;
  std::sort(sorted.begin(), sorted.end());
  const auto values = ItemFamilies::numericOptions(sum / 5, {sorted[2], sum, sum / 5 + 1}, r);
  ItemDraft d =
      ItemFamilies::numeric(0, 1, "القيم: " + list(v) + ".", "ما متوسطها الحسابي؟", values);
  d.family = "mean";
  // The remark on the median becomes an empty string when the median is not among the options, so
  // the student is never told about a number that is not on the screen.
  d.explanation = ItemFamilies::explain(
      {"المتوسط الحسابي = مجموع القيم ÷ عددها.",
       "المجموع = " + list(v, " + ") + " = " + to_string(sum) +
           "، وعدد القيم 5، فالمتوسط = " + to_string(sum) + " ÷ 5 = " + to_string(sum / 5) + ".",
       ItemFamilies::offers(values, sorted[2])
           ? "أما " + to_string(sorted[2]) +
                 " فهو الوسيط (القيمة الوسطى بعد الترتيب)، وليس المتوسط الحسابي."
           : ""});
  return d;
}

// Works back from a mean to the one value not given: the total is 4 * m, and what the three known
// values leave of it is the answer. With m = 30 and 28, 33, 31 the known sum is 92, so the fourth
// is 28.
ItemDraft missingValue(Random& r) {
  const int m = r.between(25, 60);  // at least 25: the fourth value stays positive
  std::vector<int> three;
  // Each value lies within 8 of the mean, so the three add up to at most 3 * m + 24. The fourth is
  // then at least m - 24, which is 1 for the smallest mean, 25.
  for (int i = 0; i < 3; ++i) three.push_back(m + r.between(-8, 8));
  const int known = std::accumulate(three.begin(), three.end(), 0);
  const int fourth = 4 * m - known;
  // The slips are the mean itself, a result 4 too high, and three times the mean less the answer:
  // 30, 32 and 62 for m = 30 and an answer of 28.
  const auto values = ItemFamilies::numericOptions(fourth, {m, fourth + 4, 3 * m - fourth}, r);
  ItemDraft d = ItemFamilies::numeric(0, 2,
                                      "المتوسط الحسابي لأربعة أعداد يساوي " + to_string(m) +
                                          "، وثلاثة منها هي: " + list(three) + ".",
                                      "ما العدد الرابع؟", values);
  d.family = "missingValue";
  d.explanation = ItemFamilies::explain(
      {"مجموع الأعداد الأربعة = المتوسط × عددها = " + to_string(m) + " × 4 = " + to_string(4 * m) +
           ".",
       "ومجموع الأعداد الثلاثة المعلومة = " + list(three, " + ") + " = " + to_string(known) + ".",
       "فالعدد الرابع = " + to_string(4 * m) + " − " + to_string(known) + " = " +
           to_string(fourth) + ".",
       ItemFamilies::offers(values, m)
           ? "ولا يلزم أن يساوي العدد الرابع المتوسط " + to_string(m) +
                 "؛ فذلك لا يكون إلا إذا كان مجموع الثلاثة الأخرى ثلاثة أمثال المتوسط."
           : ""});
  return d;
}

// Finds the added value as the difference of two totals. Four values with mean 10 that become five
// with mean 12 go from 40 to 60, so 20 was added; the slips are 12, 2 and 10.
ItemDraft meanAfterAdding(Random& r) {
  const int n = r.between(4, 9);
  const int m = r.between(10, 30);
  const int newMean = m + r.between(1, 5);
  // This equals newMean + n * (newMean - m). The mean rises by at least 1 and n is at least 4, so
  // the answer is at least 4 above newMean and that slip can never be correct.
  const int added = newMean * (n + 1) - m * n;
  const auto values = ItemFamilies::numericOptions(added, {newMean, newMean - m, added - m}, r);
  ItemDraft d =
      ItemFamilies::numeric(0, 3,
                            "المتوسط الحسابي لـ " + to_string(n) + " أعداد يساوي " + to_string(m) +
                                "، وأضيف إليها عدد فأصبح المتوسط " + to_string(newMean) + ".",
                            "ما العدد المضاف؟", values);
  d.family = "meanAfterAdding";
  d.explanation = ItemFamilies::explain(
      {"مجموع الأعداد قبل الإضافة = " + to_string(n) + " × " + to_string(m) + " = " +
           to_string(n * m) + ".",
       "وبعد الإضافة صار عددها " + to_string(n + 1) + " ومجموعها = " + to_string(n + 1) + " × " +
           to_string(newMean) + " = " + to_string((n + 1) * newMean) + ".",
       "فالعدد المضاف = " + to_string((n + 1) * newMean) + " − " + to_string(n * m) + " = " +
           to_string(added) + ".",
       ItemFamilies::offers(values, newMean)
           ? "أما " + to_string(newMean) + " فهو المتوسط الجديد، لا العدد المضاف."
           : ""});
  return d;
}

// Seven distinct values, so the median is the one at index 3 after sorting. The slips are the
// value at index 3 before sorting and the two sorted neighbours of the median.
ItemDraft medianOdd(Random& r) {
  std::vector<int> v;
  // A repeated value is drawn again. The loop ends because 60 candidates are more than enough for
  // seven places, and distinct values keep the two neighbours different from the median.
  while (v.size() < 7) {
    const int x = r.between(1, 60);
    if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
  }
  auto sorted = v;
  std::sort(sorted.begin(), sorted.end());
  // The unsorted middle v[3] depends on the order of drawing, so it can coincide with the median
  // or with one of the neighbours passed beside it.
  const auto values = ItemFamilies::numericOptions(sorted[3], {v[3], sorted[2], sorted[4]}, r);
  ItemDraft d = ItemFamilies::numeric(1, 1, "القيم: " + list(v) + ".", "ما الوسيط؟", values);
  d.family = "medianOdd";
  d.explanation = ItemFamilies::explain(
      {"نرتب القيم تصاعديًا: " + list(sorted) + ".",
       "عدد القيم 7 وهو فردي، فالوسيط هو القيمة الرابعة في الترتيب: " + to_string(sorted[3]) + ".",
       ItemFamilies::offers(values, v[3])
           ? "أما " + to_string(v[3]) +
                 " فهي القيمة الوسطى في القائمة قبل ترتيبها، والوسيط لا يؤخذ إلا بعد الترتيب."
           : ""});
  return d;
}

// Six distinct values whose two middle ones must have an even sum, so that the median is whole. In
// 3, 8, 10, 13, 20, 31 the middle sum 23 is odd, so 13 becomes 14 and the median is 12.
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
    // The same change is made in v and in sorted, because the question lists one and the
    // explanation the other. The values are distinct, so just one entry of v matches.
    for (auto& x : v)
      if (x == old) x = old + 1;
    sorted[3] = old + 1;
    // The raised value can meet its upper neighbour: with 13 and 14 side by side, 13 becomes a
    // second 14. Such a set is thrown away and a new one drawn.
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end() ||
        !std::is_sorted(sorted.begin(), sorted.end()))
      return medianEven(r);
  }
  const int median = (sorted[2] + sorted[3]) / 2;
  // The last slip averages the middle pair of the unsorted list; its integer division drops a
  // half.
  const auto values =
      ItemFamilies::numericOptions(median, {sorted[2], sorted[3], (v[2] + v[3]) / 2}, r);
  ItemDraft d = ItemFamilies::numeric(1, 2, "القيم: " + list(v) + ".", "ما الوسيط؟", values);
  d.family = "medianEven";
  d.explanation = ItemFamilies::explain(
      {"نرتب القيم تصاعديًا: " + list(sorted) + ".",
       "عدد القيم 6 وهو زوجي، فالوسيط متوسط القيمتين الثالثة والرابعة: (" + to_string(sorted[2]) +
           " + " + to_string(sorted[3]) + ") ÷ 2 = " + to_string(median) + ".",
       ItemFamilies::offers(values, sorted[2])
           ? "أما " + to_string(sorted[2]) + " فهي إحدى القيمتين الوسطيين وحدها، والوسيط متوسطهما."
           : ""});
  return d;
}

// One value stands three times among eight and the other five stand once each, so the mode is
// unique.
ItemDraft mode(Random& r) {
  const int repeated = r.between(2, 30);
  std::vector<int> v = {repeated, repeated, repeated};
  // The count covers the whole list, so neither the repeated value nor an earlier single one can
  // enter again.
  while (v.size() < 8) {
    const int x = r.between(1, 30);
    if (std::count(v.begin(), v.end(), x) == 0) v.push_back(x);
  }
  r.shuffle(v);
  // Collected after the shuffle, in list order. There are five entries, so the two read below
  // exist.
  std::vector<int> others;
  for (int x : v)
    if (x != repeated) others.push_back(x);
  // The slip 3 is how often the mode occurs, mistaken for the mode itself.
  const auto values = ItemFamilies::numericOptions(repeated, {others[0], others[1], 3}, r);
  ItemDraft d = ItemFamilies::numeric(1, 1, "القيم: " + list(v) + ".", "ما المنوال؟", values);
  d.family = "mode";
  // The remark about 3 also requires that 3 is not in the list; otherwise 3 would be one of the
  // values, or even the mode, and the remark would be false.
  d.explanation = ItemFamilies::explain(
      {"المنوال هو القيمة الأكثر تكرارًا بين القيم.",
       "القيمة " + to_string(repeated) + " تكررت 3 مرات، وكل قيمة غيرها ظهرت مرة واحدة، فالمنوال " +
           to_string(repeated) + ".",
       ItemFamilies::offers(values, 3) && std::count(v.begin(), v.end(), 3) == 0
           ? "أما 3 فهو عدد مرات التكرار، لا القيمة المتكررة."
           : ""});
  return d;
}

// Divides both parts by their greatest common divisor, so {6, 36} becomes {1, 6}. At least one
// part must be non-zero, or the divisor is 0.
Fraction reduced(Fraction f) {
  const int g = std::gcd(f.first, f.second);
  return {f.first / g, f.second / g};
}

// The answer and up to three slips, distinct once reduced; filled with
// made-up fractions when the slips run short.
std::vector<Fraction> chooseFractions(Fraction answer, const std::vector<Fraction>& slips) {
  // The answer goes in first and stays at index 0; offersFraction relies on that place.
  std::vector<Fraction> chosen = {answer};
  // Fractions are compared in reduced form, so 3/6 and 1/2 count as one, but they are stored as
  // they were given.
  auto isNew = [&](Fraction s) {
    for (auto c : chosen)
      if (reduced(c) == reduced(s)) return false;
    return true;
  };
  for (auto s : slips) {
    if (chosen.size() == 4) break;
    // A slip without two positive parts is dropped before it is ever reduced.
    if (s.first <= 0 || s.second <= 0) continue;
    if (isNew(s)) chosen.push_back(s);
  }
  // For a denominator of 6 the fillers are 1/7, 2/8, 3/9 and so on. They keep growing, so no two
  // are equal, only a few can clash with a chosen fraction, and the loop ends.
  for (int extra = 1; chosen.size() < 4; ++extra) {
    const Fraction s{extra, answer.second + extra};
    if (isNew(s)) chosen.push_back(s);
  }
  return chosen;
}

// Keeps the order of the values, so the text of the answer stays first in the options.
std::vector<std::string> fractionOptions(const std::vector<Fraction>& values) {
  std::vector<std::string> out;
  for (auto [n, d] : values) out.push_back(ArabicText::reducedFraction(n, d));
  return out;
}

// Starts at index 1 to skip the answer: a slip that equals it in reduced form must not be
// explained as wrong.
bool offersFraction(const std::vector<Fraction>& chosen, Fraction f) {
  for (std::size_t i = 1; i < chosen.size(); ++i)
    if (reduced(chosen[i]) == reduced(f)) return true;
  return false;
}

std::string ratio(Fraction f) {
  return ItemFamilies::ratio(f.first, f.second);
}

// The chance of drawing red is red over the total. With 3 red, 5 blue and 4 green it is 3/12, and
// the slips taken are 3/5, 5/12 and 1/12; 3/13 is reached only when an earlier slip falls out.
ItemDraft bag(Random& r) {
  // Red and blue are at least 1, so the answer lies strictly between 0 and 1 and red over blue has
  // no zero denominator. Green may be 0 and is then not mentioned.
  const int red = r.between(1, 12), blue = r.between(1, 12), green = r.between(0, 8);
  const int total = red + blue + green;
  std::string stem =
      "كيس فيه كرات ملونة: عدد الحمراء " + to_string(red) + "، وعدد الزرقاء " + to_string(blue);
  if (green > 0) stem += "، وعدد الخضراء " + to_string(green);
  stem += ". سُحبت منه كرة واحدة عشوائيًا.";
  // The options are left empty here because they are texts of fractions, not whole numbers; they
  // are set below.
  auto d = ItemFamilies::numeric(2, 1, stem, "ما احتمال أن تكون الكرة حمراء؟", {});
  const auto chosen =
      chooseFractions({red, total}, {{red, blue}, {blue, total}, {1, total}, {red, total + 1}});
  d.options = fractionOptions(chosen);
  d.family = "bag";
  // Drops green under the same condition as the question, so the sum shows no "+ 0".
  const std::string sum = to_string(red) + " + " + to_string(blue) +
                          (green > 0 ? " + " + to_string(green) : std::string());
  d.explanation = ItemFamilies::explain(
      {"الاحتمال = عدد النتائج المطلوبة ÷ عدد النتائج الممكنة.",
       "عدد الكرات كلها = " + sum + " = " + to_string(total) + "، والحمراء منها " + to_string(red) +
           "، فالاحتمال = " + ratio({red, total}) + ".",
       offersFraction(chosen, {red, blue})
           ? "أما " + ratio({red, blue}) +
                 " فهي نسبة الحمراء إلى الزرقاء، والاحتمال يُحسب بالقسمة على عدد الكرات كلها."
           : ""});
  return d;
}

// With k from 1 to 5, between five and one faces are higher, so the event is neither impossible
// nor certain.
ItemDraft die(Random& r) {
  const int k = r.between(1, 5);
  auto d = ItemFamilies::numeric(2, 2, "أُلقي حجر نرد منتظم مرقّم من 1 إلى 6 مرة واحدة.",
                                 "ما احتمال ظهور عدد أكبر من " + to_string(k) + "؟", {});
  // For k = 3 the answer is 3/6. The slip k/6 is then the same fraction and falls out, and 4/6,
  // 1/6 and 3/5 fill the options.
  const auto chosen = chooseFractions({6 - k, 6}, {{k, 6}, {6 - k + 1, 6}, {1, 6}, {6 - k, 5}});
  d.options = fractionOptions(chosen);
  d.family = "die";
  std::vector<int> above;
  for (int face = k + 1; face <= 6; ++face) above.push_back(face);
  // For k = 5 only the face 6 is left, and the sentence takes its singular form instead of a list
  // with a count.
  d.explanation = ItemFamilies::explain(
      {"للنرد 6 نتائج ممكنة متساوية الفرص.",
       std::string(above.size() == 1 ? "العدد الأكبر من " + to_string(k) + " هو 6 وحده"
                                     : "الأعداد الأكبر من " + to_string(k) + " هي " + list(above) +
                                           "، وعددها " + to_string(above.size())) +
           "، فالاحتمال = " + to_string(above.size()) + " ÷ 6 = " + ratio({6 - k, 6}) + ".",
       offersFraction(chosen, {k, 6})
           ? "أما " + ratio({k, 6}) + " فهو احتمال ظهور عدد لا يزيد على " + to_string(k) +
                 "، أي عكس المطلوب."
           : ""});
  return d;
}

// Sums 2 and 12 are left out because one pair alone makes each. From 3 to 11 there are at least
// two pairs, which the last sentence of the explanation needs to compare the first with the last.
ItemDraft twoDice(Random& r) {
  const int sum = r.between(3, 11);
  std::vector<std::string> pairs;
  // Counts ordered pairs, so (1، 2) and (2، 1) are two outcomes of the 36. As the first die rises,
  // the last pair is the mirror image of the first.
  for (int a = 1; a <= 6; ++a)
    for (int b = 1; b <= 6; ++b)
      if (a + b == sum) pairs.push_back("(" + to_string(a) + "، " + to_string(b) + ")");
  const int ways = static_cast<int>(pairs.size());
  auto d =
      ItemFamilies::numeric(2, 3, "أُلقي حجرا نرد منتظمان معًا مرة واحدة.",
                            "ما احتمال أن يكون مجموع العددين الظاهرين " + to_string(sum) + "؟", {});
  // For a sum of 4 there are 3 ways. The slips 3/12 and 1/4 are equal, so the second one falls
  // out, and 4/36 and 3/6 complete the four options.
  const auto chosen =
      chooseFractions({ways, 36}, {{ways, 12}, {1, sum}, {ways + 1, 36}, {ways, 6}});
  d.options = fractionOptions(chosen);
  d.family = "twoDice";
  std::string listed;
  for (std::size_t i = 0; i < pairs.size(); ++i) listed += (i ? " و" : "") + pairs[i];
  d.explanation = ItemFamilies::explain(
      {"لإلقاء حجري نرد 6 × 6 = 36 نتيجة ممكنة متساوية الفرص.",
       "النتائج التي مجموعها " + to_string(sum) + " هي " + listed + "، وعددها " + to_string(ways) +
           "، فالاحتمال = " + to_string(ways) + " ÷ 36 = " + ratio({ways, 36}) + ".",
       "والنتيجتان " + pairs.front() + " و" + pairs.back() +
           " مختلفتان لأن الحجرين مختلفان، فتُعدّ كل واحدة منهما."});
  return d;
}

// Largest value less smallest. Repeated values are allowed here, since they do not affect the
// range.
ItemDraft range(Random& r) {
  std::vector<int> v;
  for (int i = 0; i < 6; ++i) v.push_back(r.between(3, 90));
  // lo and hi are iterators into v, so v must not be changed or reordered while they are in use.
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  const auto values =
      ItemFamilies::numericOptions(*hi - *lo, {*hi, *hi + *lo, v.back() - v.front()}, r);
  ItemDraft d = ItemFamilies::numeric(3, 1, "القيم: " + list(v) + ".", "ما المدى؟", values);
  d.family = "range";
  // If the smallest value comes first and the largest last, their difference is the range itself.
  // The second condition then drops the remark, which would call the correct answer a slip.
  d.explanation = ItemFamilies::explain(
      {"المدى = أكبر قيمة − أصغر قيمة.",
       "أكبر القيم " + to_string(*hi) + " وأصغرها " + to_string(*lo) + "، فالمدى = " +
           to_string(*hi) + " − " + to_string(*lo) + " = " + to_string(*hi - *lo) + ".",
       ItemFamilies::offers(values, v.back() - v.front()) && v.back() - v.front() != *hi - *lo
           ? "أما " + to_string(v.back() - v.front()) +
                 " فهو الفرق بين آخر قيمة في القائمة وأولها، والمدى يؤخذ من أكبر القيم وأصغرها."
           : ""});
  return d;
}

// Turns the range formula round: smallest value plus range. For 12 and 20 the answer is 32, with
// the slips 8, 20 and 12. The first slip is zero or negative when the range does not exceed the
// smallest value.
ItemDraft maxFromRange(Random& r) {
  const int lo = r.between(5, 40);
  const int width = r.between(5, 50);
  const auto values = ItemFamilies::numericOptions(lo + width, {width - lo, width, lo}, r);
  ItemDraft d = ItemFamilies::numeric(
      3, 2,
      "مدى مجموعة من القيم يساوي " + to_string(width) + "، وأصغر قيمة فيها " + to_string(lo) + ".",
      "ما أكبر قيمة فيها؟", values);
  d.family = "maxFromRange";
  d.explanation = ItemFamilies::explain(
      {"المدى = أكبر قيمة − أصغر قيمة، فأكبر قيمة = المدى + أصغر قيمة.",
       "أكبر قيمة = " + to_string(width) + " + " + to_string(lo) + " = " + to_string(lo + width) +
           ".",
       ItemFamilies::offers(values, width - lo)
           ? "أما " + to_string(width - lo) + " فناتج طرح أصغر قيمة من المدى بدل جمعها إليه."
           : ""});
  return d;
}

}  // namespace

// A maker takes part only when it is in this list, and it must take a Random reference and return
// an ItemDraft.
std::vector<ItemDraft> StatisticsItems::generate(std::size_t count) {
  return ItemFamilies::collect({mean, missingValue, meanAfterAdding, medianOdd, medianEven, mode,
                                bag, die, twoDice, range, maxFromRange},
                               count, 0x8b25);
}

}  // namespace zaviro::devserver
