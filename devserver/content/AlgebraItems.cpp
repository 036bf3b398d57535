/*
 * Builds algebra questions with random numbers and computed answers. The family functions draw the
 * solution or the coefficients first and derive the printed numbers from them, which keeps the
 * answers whole. Apart from collectTerms(), which writes its own options, a family passes the
 * answer and three typical slips to numericOptions(), builds the draft with numeric(), and
 * explains a slip only when offers() finds it among the options. For some draws two slips are
 * equal, or one equals the answer, so these lists are not distinct by themselves. generate() hands
 * the families to collect().
 */
#include "content/AlgebraItems.h"

#include <string>

#include "content/ArabicText.h"
#include "content/ItemFamilies.h"

namespace zaviro::devserver {

namespace {

using std::to_string;

// A coefficient of 1 is left unwritten, as in ordinary notation: 1 gives the bare letter, 3 gives
// the digit 3 followed by it. Zero and negative values have no special form, so callers pass 1 or
// more.
std::string coefficient(int a) {
  return a == 1 ? std::string("س") : to_string(a) + "س";
}

// The solution x is drawn before the equation, so c - b divides by a exactly. Moving or adding a
// draw changes the values that every later draw gets from the same generator.
ItemDraft linear(Random& r) {
  const int x = r.between(1, 20);
  const int a = r.between(2, 9);
  const int b = r.between(1, 30);
  const int c = a * x + b;
  // The first slip adds b to both sides instead of subtracting it, and is used only when the
  // result is whole. With x = 5, a = 4, b = 6, c is 26 and (26 + 6) / 4 = 8. With x = 5, a = 3, b
  // = 4, c is 19 and 23 is not divisible by 3, so the slip becomes c - b = 15, the value before
  // the division.
  const bool addedSlip = (c + b) % a == 0;
  const std::int64_t slip = addedSlip ? (c + b) / a : c - b;
  const auto values = ItemFamilies::numericOptions(x, {slip, x + 1, c - b}, r);
  ItemDraft d = ItemFamilies::numeric(
      0, 1, "إذا كان " + coefficient(a) + " + " + to_string(b) + " = " + to_string(c) + ".",
      "فما قيمة س؟", values);
  d.family = "linear";
  std::string slipNote;
  // The note must fit the number it explains: the wrong-sign text belongs to the whole-number slip
  // only. If that slip was not offered, the undivided value c - b is tried, and if neither is
  // offered the note stays empty.
  if (addedSlip && ItemFamilies::offers(values, slip)) {
    slipNote =
        "أما " + to_string(slip) + " فينتج من جمع " + to_string(b) + " إلى الطرفين بدل طرحه منهما.";
  } else if (ItemFamilies::offers(values, c - b)) {
    slipNote =
        "أما " + to_string(c - b) + " فهو قيمة " + coefficient(a) + " قبل القسمة، لا قيمة س.";
  }
  d.explanation = ItemFamilies::explain(
      {"نطرح " + to_string(b) + " من الطرفين: " + coefficient(a) + " = " + to_string(c) + " − " +
           to_string(b) + " = " + to_string(c - b) + ".",
       "ثم نقسم الطرفين على " + to_string(a) + ": س = " + to_string(c - b) + " ÷ " + to_string(a) +
           " = " + to_string(x) + ".",
       "وللتحقق: " + to_string(a) + " × " + to_string(x) + " + " + to_string(b) + " = " +
           to_string(c) + ".",
       slipNote});
  return d;
}

// c is built as a multiple of a, so dividing first gives a whole number. With x = 4, a = 3, b = 2,
// c is 18. The slips are 18 / 3 = 6, which stops at the value of the bracket, and 18 - 2 = 16,
// which subtracts before dividing. The explanation covers the first of these, as x + b.
ItemDraft bracketed(Random& r) {
  const int x = r.between(1, 15);
  const int a = r.between(2, 8);
  const int b = r.between(1, 12);
  const int c = a * (x + b);
  const auto values = ItemFamilies::numericOptions(x, {c / a, c - b, x + b}, r);
  ItemDraft d = ItemFamilies::numeric(
      0, 2, "إذا كان " + to_string(a) + "(س + " + to_string(b) + ") = " + to_string(c) + ".",
      "فما قيمة س؟", values);
  d.family = "bracketed";
  d.explanation = ItemFamilies::explain(
      {"نقسم الطرفين على " + to_string(a) + ": س + " + to_string(b) + " = " + to_string(c) + " ÷ " +
           to_string(a) + " = " + to_string(x + b) + ".",
       "ثم نطرح " + to_string(b) + " من الطرفين: س = " + to_string(x + b) + " − " + to_string(b) +
           " = " + to_string(x) + ".",
       ItemFamilies::offers(values, x + b)
           ? "أما " + to_string(x + b) + " فهو قيمة ما بين القوسين (س + " + to_string(b) +
                 ")، لا قيمة س."
           : ""});
  return d;
}

// x is made from the quotient q, so x ÷ a has no remainder. With a = 4, q = 3, b = 5, x is 12 and
// c is 8. The slips are 8 - 5 = 3, which forgets to multiply back, 4 × 8 = 32, which multiplies
// before subtracting, and 12 + 4 = 16. The note tests for q, which is the same number as c - b.
ItemDraft divided(Random& r) {
  const int a = r.between(2, 9);
  const int q = r.between(1, 12);
  const int x = a * q;
  const int b = r.between(1, 20);
  const int c = q + b;
  const auto values = ItemFamilies::numericOptions(x, {c - b, a * c, x + a}, r);
  ItemDraft d = ItemFamilies::numeric(
      0, 3, "إذا كان س ÷ " + to_string(a) + " + " + to_string(b) + " = " + to_string(c) + ".",
      "فما قيمة س؟", values);
  d.family = "divided";
  d.explanation = ItemFamilies::explain(
      {"نطرح " + to_string(b) + " من الطرفين: س ÷ " + to_string(a) + " = " + to_string(c) + " − " +
           to_string(b) + " = " + to_string(q) + ".",
       "ثم نضرب الطرفين في " + to_string(a) + ": س = " + to_string(q) + " × " + to_string(a) +
           " = " + to_string(x) + ".",
       ItemFamilies::offers(values, q)
           ? "أما " + to_string(q) + " فهو ناتج قسمة س على " + to_string(a) + "، لا قيمة س نفسها."
           : ""});
  return d;
}

// The slips follow misreadings of the expression. With k = 5, a = 3, b = 4 the answer is 3 × 5 + 4
// = 19. Adding the coefficient instead of multiplying gives 12, multiplying the sum of k and b
// gives 27, and leaving out b gives 15. Only the first of these has a note.
ItemDraft evaluate(Random& r) {
  const int k = r.between(2, 12);
  const int a = r.between(2, 9);
  const int b = r.between(1, 25);
  const auto values = ItemFamilies::numericOptions(a * k + b, {a + k + b, a * (k + b), a * k}, r);
  ItemDraft d =
      ItemFamilies::numeric(1, 1, "إذا كانت س = " + to_string(k) + ".",
                            "فما قيمة " + coefficient(a) + " + " + to_string(b) + "؟", values);
  d.family = "evaluate";
  d.explanation = ItemFamilies::explain(
      {"نعوّض عن س بالعدد " + to_string(k) + "، و" + coefficient(a) + " تعني " + to_string(a) +
           " × س = " + to_string(a) + " × " + to_string(k) + " = " + to_string(a * k) + ".",
       "ثم نجمع: " + to_string(a * k) + " + " + to_string(b) + " = " + to_string(a * k + b) + ".",
       ItemFamilies::offers(values, a + k + b)
           ? "أما " + to_string(a + k + b) + " فينتج من جمع " + to_string(a) + " و" + to_string(k) +
                 " بدل ضربهما؛ فالمعامل الملاصق للرمز س يُضرب في قيمته."
           : ""});
  return d;
}

// With k = 4 and a = 3 the answer is 16 + 12 = 28. The slips are 20, which doubles k instead of
// squaring it, 19, which adds a without multiplying by k, and 49, the square of k + a. Here a may
// be 1, and coefficient() then prints the second term as the bare letter.
ItemDraft evaluateSquare(Random& r) {
  const int k = r.between(2, 10);
  const int a = r.between(1, 9);
  const auto values =
      ItemFamilies::numericOptions(k * k + a * k, {2 * k + a * k, k * k + a, (k + a) * (k + a)}, r);
  ItemDraft d = ItemFamilies::numeric(1, 2, "إذا كانت س = " + to_string(k) + ".",
                                      "فما قيمة س<sup>2</sup> + " + coefficient(a) + "؟", values);
  d.family = "evaluateSquare";
  d.explanation = ItemFamilies::explain(
      {"نعوّض س = " + to_string(k) + ": مربع س = " + to_string(k) + " × " + to_string(k) + " = " +
           to_string(k * k) + "، والحد " + coefficient(a) + " = " + to_string(a) + " × " +
           to_string(k) + " = " + to_string(a * k) + ".",
       "فالقيمة = " + to_string(k * k) + " + " + to_string(a * k) + " = " +
           to_string(k * k + a * k) + ".",
       ItemFamilies::offers(values, 2 * k + a * k)
           ? "أما " + to_string(2 * k + a * k) +
                 " فينتج من حساب مربع س على أنه 2 × س، والتربيع ضرب العدد في نفسه."
           : ""});
  return d;
}

// The answer is an expression and not a number, so numeric() gets an empty option list and the
// four texts are set afterwards. The int d takes the name the draft has in the other families,
// hence item here.
ItemDraft collectTerms(Random& r) {
  const int a = r.between(1, 9), b = r.between(1, 15), c = r.between(1, 9), d = r.between(1, 15);
  // These texts are put into Arabic-Indic digits here, since they do not come from a list of
  // numbers given to numeric(). indic() leaves the letter and the plus sign as they are.
  auto expr = [](int coef, int constant) {
    return ArabicText::indic(coefficient(coef) + " + " + to_string(constant));
  };
  ItemDraft item = ItemFamilies::numeric(1, 2,
                                         "(" + coefficient(a) + " + " + to_string(b) + ") + (" +
                                             coefficient(c) + " + " + to_string(d) + ")",
                                         "ما ناتج تبسيط المقدار السابق؟", {});
  // Distinct by construction: the slips change the coefficient, the constant
  // or drop the constant.
  item.options = {expr(a + c, b + d), expr(a + c + 1, b + d),
                  expr(a + c, b != d ? (b > d ? b - d : d - b) : b + d + 2),
                  ArabicText::indic(coefficient(a + b + c + d))};
  item.family = "collectTerms";
  item.explanation = ItemFamilies::explain(
      {"نجمع الحدود المتشابهة: حدود س معًا، والأعداد معًا.",
       "حدود س: " + coefficient(a) + " + " + coefficient(c) + " = " + coefficient(a + c) +
           "، والأعداد: " + to_string(b) + " + " + to_string(d) + " = " + to_string(b + d) +
           "، فالناتج " + coefficient(a + c) + " + " + to_string(b + d) + ".",
       "ولا يُجمع العدد مع حد فيه س، فالخيار " + coefficient(a + b + c + d) +
           " خطأ لأنه جمع الأعداد مع المعاملات."});
  return item;
}

// The base is only printed; the answer depends on the exponents alone. With m = 3 and n = 5 it is
// 8, and the slips are the product 15, the near miss 9 and the difference 2. The difference is
// taken larger minus smaller, so it is not negative, though it is 0 when m = n.
ItemDraft productExponent(Random& r) {
  const int base = r.between(2, 7);
  const int m = r.between(2, 9), n = r.between(2, 9);
  const auto values =
      ItemFamilies::numericOptions(m + n, {m * n, m + n + 1, m > n ? m - n : n - m}, r);
  ItemDraft d = ItemFamilies::numeric(2, 1,
                                      to_string(base) + "<sup>" + to_string(m) + "</sup> × " +
                                          to_string(base) + "<sup>" + to_string(n) +
                                          "</sup> = " + to_string(base) + "<sup>ن</sup>",
                                      "ما قيمة ن؟", values);
  d.family = "productExponent";
  d.explanation = ItemFamilies::explain(
      {"عند ضرب قوتين لهما الأساس نفسه " + to_string(base) + " يبقى الأساس ونجمع الأسّين.",
       "إذن ن = " + to_string(m) + " + " + to_string(n) + " = " + to_string(m + n) + ".",
       ItemFamilies::offers(values, m * n)
           ? "أما " + to_string(m * n) +
                 " فناتج ضرب الأسّين، والضرب يكون عند رفع قوة إلى قوة لا عند ضرب قوتين."
           : ""});
  return d;
}

// The counterpart of productExponent(): here the product is right and the sum is the slip that
// gets the note. With m = 3 and n = 4 the answer is 12 and the slips are 7, 13 and 9. Keep the
// rules in the two explanations in step, as each refers to the other's case.
ItemDraft powerOfPower(Random& r) {
  const int base = r.between(2, 7);
  const int m = r.between(2, 6), n = r.between(2, 6);
  const auto values = ItemFamilies::numericOptions(m * n, {m + n, m * n + 1, m * m}, r);
  ItemDraft d =
      ItemFamilies::numeric(2, 2,
                            "(" + to_string(base) + "<sup>" + to_string(m) + "</sup>)<sup>" +
                                to_string(n) + "</sup> = " + to_string(base) + "<sup>ن</sup>",
                            "ما قيمة ن؟", values);
  d.family = "powerOfPower";
  d.explanation = ItemFamilies::explain(
      {"عند رفع قوة إلى قوة يبقى الأساس " + to_string(base) + " ونضرب الأسّين.",
       "الأس الداخلي " + to_string(m) + " والخارجي " + to_string(n) + "، فـ ن = " + to_string(m) +
           " × " + to_string(n) + " = " + to_string(m * n) + ".",
       ItemFamilies::offers(values, m + n)
           ? "أما " + to_string(m + n) +
                 " فناتج جمع الأسّين، والجمع قاعدة ضرب قوتين لهما الأساس نفسه."
           : ""});
  return d;
}

// The number under the root is made by squaring n, so the root is whole. With n = 12 it is 144,
// and the slips are half of it, 72, then 24 and 13. From n = 4 up, half the square is larger than
// n, so that slip cannot equal the answer.
ItemDraft squareRoot(Random& r) {
  const int n = r.between(4, 30);
  const auto values = ItemFamilies::numericOptions(n, {n * n / 2, 2 * n, n + 1}, r);
  ItemDraft d =
      ItemFamilies::numeric(2, 2, "√" + to_string(n * n), "ما قيمة الجذر التربيعي السابق؟", values);
  d.family = "squareRoot";
  d.explanation = ItemFamilies::explain(
      {"الجذر التربيعي لعدد هو العدد الموجب الذي إذا ضُرب في نفسه أعطاه.",
       "وبما أن " + to_string(n) + " × " + to_string(n) + " = " + to_string(n * n) + " فإن √" +
           to_string(n * n) + " = " + to_string(n) + ".",
       n % 2 == 0 && ItemFamilies::offers(values, n * n / 2)
           ? "أما " + to_string(n * n / 2) + " فهو نصف العدد، والجذر ليس قسمة على ٢."
           : ""});
  return d;
}

// m is built above n by at least 2, so the answer m - n is at least 2 and no zero or negative
// exponent is asked for. With n = 3 and m = 12 the answer is 9, and the slips are 15, 12 / 3 = 4
// and 10. m / n drops its remainder when the division is not exact.
ItemDraft quotientExponent(Random& r) {
  const int base = r.between(2, 9);
  const int n = r.between(2, 8);
  const int m = n + r.between(2, 9);
  const auto values = ItemFamilies::numericOptions(m - n, {m + n, m / n, m - n + 1}, r);
  ItemDraft d = ItemFamilies::numeric(2, 3,
                                      to_string(base) + "<sup>" + to_string(m) + "</sup> ÷ " +
                                          to_string(base) + "<sup>" + to_string(n) +
                                          "</sup> = " + to_string(base) + "<sup>ن</sup>",
                                      "ما قيمة ن؟", values);
  d.family = "quotientExponent";
  d.explanation = ItemFamilies::explain(
      {"عند قسمة قوتين لهما الأساس نفسه " + to_string(base) +
           " نطرح أسّ المقسوم عليه من أسّ المقسوم.",
       "إذن ن = " + to_string(m) + " − " + to_string(n) + " = " + to_string(m - n) + ".",
       ItemFamilies::offers(values, m + n)
           ? "أما " + to_string(m + n) + " فناتج جمع الأسّين، والجمع قاعدة الضرب لا القسمة."
           : ""});
  return d;
}

// x is drawn above y, so the printed difference is positive. With y = 4 and x = 11 the question
// shows 15 and 7, and adding the two equations gives 22 = 2 × 11. The slips are y itself, the sum
// and the difference, all numbers met on the way to the answer.
ItemDraft sumAndDifference(Random& r) {
  const int y = r.between(1, 20);
  const int x = y + r.between(1, 20);
  const auto values = ItemFamilies::numericOptions(x, {y, x + y, x - y}, r);
  ItemDraft d = ItemFamilies::numeric(
      3, 2, "إذا كان س + ص = " + to_string(x + y) + "، وكان س − ص = " + to_string(x - y) + ".",
      "فما قيمة س؟", values);
  d.family = "sumAndDifference";
  d.explanation =
      ItemFamilies::explain({"نجمع المعادلتين فتختفي ص: 2س = " + to_string(x + y) + " + " +
                                 to_string(x - y) + " = " + to_string(2 * x) + ".",
                             "إذن س = " + to_string(2 * x) + " ÷ 2 = " + to_string(x) + ".",
                             ItemFamilies::offers(values, y)
                                 ? "أما " + to_string(y) + " فهي قيمة ص: " + to_string(x + y) +
                                       " − " + to_string(x) + " = " + to_string(y) + "، والمطلوب س."
                                 : ""});
  return d;
}

// The equations differ by exactly one x, so subtracting them gives x at once and y follows. With x
// = 6 and y = 4 they show 16 and 10: 16 - 10 = 6, then 10 - 6 = 4. The question asks for y, so x
// is the first slip, followed by 10 and 12.
ItemDraft elimination(Random& r) {
  const int x = r.between(1, 15), y = r.between(1, 15);
  const auto values = ItemFamilies::numericOptions(y, {x, x + y, 2 * x}, r);
  ItemDraft d = ItemFamilies::numeric(
      3, 3, "إذا كان 2س + ص = " + to_string(2 * x + y) + "، وكان س + ص = " + to_string(x + y) + ".",
      "فما قيمة ص؟", values);
  d.family = "elimination";
  d.explanation = ItemFamilies::explain(
      {"نطرح المعادلة الثانية من الأولى فتختفي ص: س = " + to_string(2 * x + y) + " − " +
           to_string(x + y) + " = " + to_string(x) + ".",
       "ثم نعوّض في الثانية: ص = " + to_string(x + y) + " − " + to_string(x) + " = " + to_string(y) +
           ".",
       ItemFamilies::offers(values, x) ? "أما " + to_string(x) + " فهي قيمة س، والمطلوب ص." : ""});
  return d;
}

// c is chosen so that x = bound makes both sides equal, which puts the smallest whole solution one
// above it. With a = 3, b = 4, bound = 5, c is 19: x = 5 gives exactly 19 and fails the strict
// sign, x = 6 gives 22. The slips are 5, 7 and the undivided 15. a must stay positive, or the sign
// would turn round.
ItemDraft inequality(Random& r) {
  const int a = r.between(2, 9);
  const int b = r.between(1, 20);
  const int bound = r.between(1, 15);
  const int c = a * bound + b;  // a*x + b > c  <=>  x > bound
  const auto values = ItemFamilies::numericOptions(bound + 1, {bound, bound + 2, c - b}, r);
  ItemDraft d = ItemFamilies::numeric(
      3, 3, "المتباينة: " + coefficient(a) + " + " + to_string(b) + " > " + to_string(c),
      "ما أصغر عدد صحيح يحققها؟", values);
  d.family = "inequality";
  d.explanation = ItemFamilies::explain(
      {"نطرح " + to_string(b) + " من الطرفين: " + coefficient(a) + " > " + to_string(c - b) +
           "، ثم نقسم على " + to_string(a) + " وهو موجب فلا تنقلب الإشارة: س > " +
           to_string(bound) + ".",
       "فأصغر عدد صحيح أكبر من " + to_string(bound) + " هو " + to_string(bound + 1) + ".",
       ItemFamilies::offers(values, bound)
           ? "أما " + to_string(bound) + " فيجعل الطرفين متساويين، والإشارة > لا تقبل التساوي."
           : ""});
  return d;
}

}  // namespace

// A family function is used only if it stands in this list, so a new one must be added here as
// well as defined above.
std::vector<ItemDraft> AlgebraItems::generate(std::size_t count) {
  return ItemFamilies::collect(
      {linear, bracketed, divided, evaluate, evaluateSquare, collectTerms, productExponent,
       powerOfPower, squareRoot, quotientExponent, sumAndDifference, elimination, inequality},
      count, 0x7a16);
}

}  // namespace zaviro::devserver
