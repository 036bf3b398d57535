#include "content/AlgebraItems.h"

#include <string>

#include "content/ArabicText.h"
#include "content/ItemFamilies.h"

namespace zaviro::devserver {

namespace {

using std::to_string;

std::string coefficient(int a) {
  return a == 1 ? std::string("س") : to_string(a) + "س";
}

ItemDraft linear(Random& r) {
  const int x = r.between(1, 20);
  const int a = r.between(2, 9);
  const int b = r.between(1, 30);
  const int c = a * x + b;
  const std::int64_t slip = (c + b) % a == 0 ? (c + b) / a : c - b;
  return ItemFamilies::numeric(
      0, 1, "إذا كان " + coefficient(a) + " + " + to_string(b) + " = " + to_string(c) + ".",
      "فما قيمة س؟", ItemFamilies::numericOptions(x, {slip, x + 1, c - b}, r));
}

ItemDraft bracketed(Random& r) {
  const int x = r.between(1, 15);
  const int a = r.between(2, 8);
  const int b = r.between(1, 12);
  const int c = a * (x + b);
  return ItemFamilies::numeric(
      0, 2, "إذا كان " + to_string(a) + "(س + " + to_string(b) + ") = " + to_string(c) + ".",
      "فما قيمة س؟", ItemFamilies::numericOptions(x, {c / a, c - b, x + b}, r));
}

ItemDraft divided(Random& r) {
  const int a = r.between(2, 9);
  const int q = r.between(1, 12);
  const int x = a * q;
  const int b = r.between(1, 20);
  const int c = q + b;
  return ItemFamilies::numeric(
      0, 3, "إذا كان س ÷ " + to_string(a) + " + " + to_string(b) + " = " + to_string(c) + ".",
      "فما قيمة س؟", ItemFamilies::numericOptions(x, {c - b, a * c, x + a}, r));
}

ItemDraft evaluate(Random& r) {
  const int k = r.between(2, 12);
  const int a = r.between(2, 9);
  const int b = r.between(1, 25);
  return ItemFamilies::numeric(
      1, 1, "إذا كانت س = " + to_string(k) + ".",
      "فما قيمة " + coefficient(a) + " + " + to_string(b) + "؟",
      ItemFamilies::numericOptions(a * k + b, {a + k + b, a * (k + b), a * k}, r));
}

ItemDraft evaluateSquare(Random& r) {
  const int k = r.between(2, 10);
  const int a = r.between(1, 9);
  return ItemFamilies::numeric(
      1, 2, "إذا كانت س = " + to_string(k) + ".",
      "فما قيمة س<sup>2</sup> + " + coefficient(a) + "؟",
      ItemFamilies::numericOptions(k * k + a * k, {2 * k + a * k, k * k + a, (k + a) * (k + a)},
                                   r));
}

ItemDraft collectTerms(Random& r) {
  const int a = r.between(1, 9), b = r.between(1, 15), c = r.between(1, 9), d = r.between(1, 15);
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
  return item;
}

ItemDraft productExponent(Random& r) {
  const int base = r.between(2, 7);
  const int m = r.between(2, 9), n = r.between(2, 9);
  return ItemFamilies::numeric(
      2, 1,
      to_string(base) + "<sup>" + to_string(m) + "</sup> × " + to_string(base) + "<sup>" +
          to_string(n) + "</sup> = " + to_string(base) + "<sup>ن</sup>",
      "ما قيمة ن؟",
      ItemFamilies::numericOptions(m + n, {m * n, m + n + 1, m > n ? m - n : n - m}, r));
}

ItemDraft powerOfPower(Random& r) {
  const int base = r.between(2, 7);
  const int m = r.between(2, 6), n = r.between(2, 6);
  return ItemFamilies::numeric(2, 2,
                               "(" + to_string(base) + "<sup>" + to_string(m) + "</sup>)<sup>" +
                                   to_string(n) + "</sup> = " + to_string(base) + "<sup>ن</sup>",
                               "ما قيمة ن؟",
                               ItemFamilies::numericOptions(m * n, {m + n, m * n + 1, m * m}, r));
}

ItemDraft squareRoot(Random& r) {
  const int n = r.between(4, 30);
  return ItemFamilies::numeric(2, 2, "√" + to_string(n * n), "ما قيمة الجذر التربيعي السابق؟",
                               ItemFamilies::numericOptions(n, {n * n / 2, 2 * n, n + 1}, r));
}

ItemDraft quotientExponent(Random& r) {
  const int base = r.between(2, 9);
  const int n = r.between(2, 8);
  const int m = n + r.between(2, 9);
  return ItemFamilies::numeric(
      2, 3,
      to_string(base) + "<sup>" + to_string(m) + "</sup> ÷ " + to_string(base) + "<sup>" +
          to_string(n) + "</sup> = " + to_string(base) + "<sup>ن</sup>",
      "ما قيمة ن؟", ItemFamilies::numericOptions(m - n, {m + n, m / n, m - n + 1}, r));
}

ItemDraft sumAndDifference(Random& r) {
  const int y = r.between(1, 20);
  const int x = y + r.between(1, 20);
  return ItemFamilies::numeric(
      3, 2, "إذا كان س + ص = " + to_string(x + y) + "، وكان س − ص = " + to_string(x - y) + ".",
      "فما قيمة س؟", ItemFamilies::numericOptions(x, {y, x + y, x - y}, r));
}

ItemDraft elimination(Random& r) {
  const int x = r.between(1, 15), y = r.between(1, 15);
  return ItemFamilies::numeric(
      3, 3, "إذا كان 2س + ص = " + to_string(2 * x + y) + "، وكان س + ص = " + to_string(x + y) + ".",
      "فما قيمة ص؟", ItemFamilies::numericOptions(y, {x, x + y, 2 * x}, r));
}

ItemDraft inequality(Random& r) {
  const int a = r.between(2, 9);
  const int b = r.between(1, 20);
  const int bound = r.between(1, 15);
  const int c = a * bound + b;  // a*x + b > c  <=>  x > bound
  return ItemFamilies::numeric(
      3, 3, "المتباينة: " + coefficient(a) + " + " + to_string(b) + " > " + to_string(c),
      "ما أصغر عدد صحيح يحققها؟",
      ItemFamilies::numericOptions(bound + 1, {bound, bound + 2, c - b}, r));
}

}  // namespace

std::vector<ItemDraft> AlgebraItems::generate(std::size_t count) {
  return ItemFamilies::collect(
      {linear, bracketed, divided, evaluate, evaluateSquare, collectTerms, productExponent,
       powerOfPower, squareRoot, quotientExponent, sumAndDifference, elimination, inequality},
      count, 0x7a16);
}

}  // namespace zaviro::devserver
