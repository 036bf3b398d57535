/*
 * Makes geometry questions whose answers come out as whole numbers. Each family function draws its
 * measures from the Random it is given, computes the answer, has numericOptions list the values
 * with the answer first, and builds the texts through numeric and explain. The explanation closes
 * with a sentence about one typical slip, added only when offers finds that slip among the wrong
 * options. GeometryItems::generate hands the families to ItemFamilies::collect with a fixed seed.
 * They share one generator there, so a change to the draws in one family can also change the items
 * the others make.
 */
#include "content/GeometryItems.h"

#include <string>

#include "content/ArabicText.h"
#include "content/ItemFamilies.h"

namespace zaviro::devserver {

namespace {

using std::to_string;

const char* const kDegree = "°";

// Sides of a right triangle in whole numbers, with c the hypotenuse and a the shorter leg.
// rectangleDiagonal relies on a < b when it calls b the length and a the width.
struct Triple {
  int a, b, c;
};
// Every entry must satisfy a² + b² = c² exactly, because the families print the squares and the
// root as equalities: 8² + 15² = 64 + 225 = 289 = 17². A multiple k of an entry keeps the
// property.
const std::vector<Triple> kTriples = {
    {3, 4, 5}, {5, 12, 13}, {8, 15, 17}, {7, 24, 25}, {20, 21, 29}};

// Leaves the digits ASCII; numeric and explain convert them together with the surrounding
// sentence.
std::string deg(std::int64_t v) {
  return to_string(v) + kDegree;
}

// Both given angles are multiples of 5 and at least 20. The upper bound of b depends on a so that
// a + b never passes 160 and the answer is at least 20: for a = 100, b stops at 5 × (32 − 20) =
// 60.
ItemDraft thirdAngle(Random& r) {
  const int a = 5 * r.between(4, 20);
  const int b = 5 * r.between(4, 32 - a / 5);
  const int c = 180 - a - b;
  // The fourth candidate matters only when an earlier one drops out. With a = 50 and b = 80, c is
  // 50 and both a + b and 180 − a are 130, so the options become 50, 130, 60, 40. For c of 90 or
  // more, 90 − c is not positive and is refused.
  const auto values = ItemFamilies::numericOptions(c, {a + b, 180 - a, c + 10, 90 - c}, r);
  ItemDraft d = ItemFamilies::numeric(
      0, 1, "في المثلث أ ب ج: قياس الزاوية أ = " + deg(a) + "، وقياس الزاوية ب = " + deg(b) + ".",
      "ما قياس الزاوية ج؟", values, kDegree);
  d.family = "thirdAngle";
  d.explanation = ItemFamilies::explain(
      {"مجموع قياسات زوايا المثلث " + deg(180) + ".",
       "إذن قياس الزاوية ج = 180 − " + to_string(a) + " − " + to_string(b) + " = " + deg(c) + ".",
       ItemFamilies::offers(values, a + b)
           ? "أما " + deg(a + b) + " فهو مجموع الزاويتين المعلومتين، لا قياس الزاوية الثالثة."
           : ""});
  return d;
}

// The apex angle is a multiple of 10 from 20 to 160, so 180 − v is even and halves exactly: v = 50
// gives 65.
ItemDraft isoscelesBase(Random& r) {
  const int v = 10 * r.between(2, 16);
  const int base = (180 - v) / 2;
  // At v = 90 the slip v / 2 equals the answer 45 and is skipped, which lets 90 − v / 4 in: 45,
  // 90, 55, 68. That last division truncates, which is harmless because the value is only a
  // distractor.
  const auto values =
      ItemFamilies::numericOptions(base, {180 - v, v / 2, base + 10, 90 - v / 4}, r);
  ItemDraft d = ItemFamilies::numeric(0, 2, "مثلث متطابق الضلعين، قياس زاوية رأسه " + deg(v) + ".",
                                      "ما قياس كل زاوية من زاويتي القاعدة؟", values, kDegree);
  d.family = "isoscelesBase";
  d.explanation = ItemFamilies::explain(
      {"زاويتا القاعدة في المثلث المتطابق الضلعين متساويتان، ومجموع زوايا المثلث " + deg(180) + ".",
       "فمجموع زاويتي القاعدة = 180 − " + to_string(v) + " = " + deg(180 - v) +
           "، وقياس كل واحدة منهما = " + to_string(180 - v) + " ÷ 2 = " + deg(base) + ".",
       ItemFamilies::offers(values, 180 - v)
           ? "أما " + deg(180 - v) + " فهو مجموع الزاويتين معًا، ولا بد من قسمته على ٢."
           : ""});
  return d;
}

// Here a runs from 25 to 80 and a + b is at most 150, which leaves the third angle at least 30.
// The answer is a + b, and the explanation reaches it by two routes: 180 − third, then the sum of
// the two remote angles.
ItemDraft exteriorAngle(Random& r) {
  const int a = 5 * r.between(5, 16);
  const int b = 5 * r.between(5, 30 - a / 5);
  const int third = 180 - a - b;
  // When a + b is 90, the third angle equals the exterior one and cannot be a wrong option. For 40
  // and 50 the list starts 90, 270, 100, numericOptions adds 89 or 91, and the sentence about the
  // interior angle is left out.
  const auto values = ItemFamilies::numericOptions(a + b, {third, 360 - a - b, a + b + 10}, r);
  ItemDraft d =
      ItemFamilies::numeric(0, 2, "في مثلث قياسا زاويتين داخليتين " + deg(a) + " و" + deg(b) + ".",
                            "ما قياس الزاوية الخارجية المجاورة للزاوية الثالثة؟", values, kDegree);
  d.family = "exteriorAngle";
  d.explanation = ItemFamilies::explain(
      {"الزاوية الداخلية الثالثة = 180 − " + to_string(a) + " − " + to_string(b) + " = " +
           deg(third) + ".",
       "والزاوية الخارجية تكمّل الزاوية المجاورة لها إلى " + deg(180) + "، فقياسها = 180 − " +
           to_string(third) + " = " + deg(a + b) + ".",
       "وهذا يوافق القاعدة: الزاوية الخارجية تساوي مجموع الزاويتين الداخليتين البعيدتين " +
           to_string(a) + " + " + to_string(b) + ".",
       ItemFamilies::offers(values, third)
           ? "أما " + deg(third) + " فهي الزاوية الداخلية الثالثة نفسها، لا الخارجية."
           : ""});
  return d;
}

struct Polygon {
  int sides;
  const char* name;
};
// Each side count divides 360, so regular interior angles are whole numbers. A 7-sided entry would
// break polygonInteriorAngle, where 900 / 7 would be cut to 128 and shown as exact.
const std::vector<Polygon> kPolygons = {{5, "خماسي"},
                                        {6, "سداسي"},
                                        {8, "ثماني"},
                                        {9, "تساعي"},
                                        {10, "عشاري"},
                                        {12, "ذو اثني عشر ضلعًا"},
                                        {15, "ذو خمسة عشر ضلعًا"},
                                        {18, "ذو ثمانية عشر ضلعًا"},
                                        {20, "ذو عشرين ضلعًا"}};

// The polygon is the only thing drawn, so this family has just as many distinct items as kPolygons
// has entries; after that, collect counts its repeats as misses until it drops the family.
ItemDraft polygonAngleSum(Random& r) {
  const Polygon p = r.pick(kPolygons);
  const int n = p.sides;
  const int sum = 180 * (n - 2);
  // For n = 5 the options are 540, 900, 1080, 720. The three slips differ from the answer and from
  // each other for every side count in the table; at n = 4, 180n and 360(n − 2) would coincide.
  const auto values = ItemFamilies::numericOptions(sum, {180 * n, 360 * (n - 2), 180 * (n - 1)}, r);
  ItemDraft d = ItemFamilies::numeric(0, 3, std::string("مضلع ") + p.name + ".",
                                      "ما مجموع قياسات زواياه الداخلية؟", values, kDegree);
  d.family = "polygonAngleSum";
  d.explanation = ItemFamilies::explain(
      {"عدد أضلاع هذا المضلع " + to_string(n) +
           "، والأقطار الخارجة من أحد رؤوسه تقسمه إلى مثلثات عددها " + to_string(n) +
           " − 2 = " + to_string(n - 2) + ".",
       "ومجموع زوايا كل مثلث " + deg(180) + "، فمجموع الزوايا الداخلية = " + to_string(n - 2) +
           " × 180 = " + deg(sum) + ".",
       ItemFamilies::offers(values, 180 * n)
           ? "أما " + deg(180 * n) + " فناتج ضرب 180 في عدد الأضلاع نفسه، وهو يزيد على الصواب " +
                 deg(360) + "."
           : ""});
  return d;
}

// Like polygonAngleSum, it yields one item for each table entry.
ItemDraft polygonInteriorAngle(Random& r) {
  const Polygon p = r.pick(kPolygons);
  const int n = p.sides;
  // Multiplying before dividing keeps the result exact: for n = 8, 180 × 6 / 8 = 135, with 45, 55
  // and 145 as distractors.
  const int interior = 180 * (n - 2) / n;
  const auto values =
      ItemFamilies::numericOptions(interior, {360 / n, 180 - interior + 10, interior + 10}, r);
  ItemDraft d = ItemFamilies::numeric(0, 3, std::string("مضلع منتظم ") + p.name + ".",
                                      "ما قياس الزاوية الداخلية الواحدة فيه؟", values, kDegree);
  d.family = "polygonInteriorAngle";
  d.explanation = ItemFamilies::explain(
      {"مجموع الزوايا الداخلية لمضلع عدد أضلاعه " + to_string(n) + " = (" + to_string(n) +
           " − 2) × 180 = " + deg(180 * (n - 2)) + ".",
       "والمضلع منتظم فزواياه متساوية، وقياس الواحدة = " + to_string(180 * (n - 2)) + " ÷ " +
           to_string(n) + " = " + deg(interior) + ".",
       ItemFamilies::offers(values, 360 / n)
           ? "أما " + deg(360 / n) + " فهو قياس الزاوية الخارجية، وهي مكمّلة الداخلية: 180 − " +
                 to_string(interior) + " = " + to_string(360 / n) + "."
           : ""});
  return d;
}

// The width is always below the length, so the stem never describes a square or swaps the two
// names.
ItemDraft rectangleArea(Random& r) {
  const int l = r.between(4, 25);
  const int w = r.between(2, l - 1);
  // Area and perimeter can coincide: 6 by 3 gives 18 for both. The perimeter is then refused as a
  // duplicate, a neighbour of 18 fills the gap, and offers suppresses the sentence that would call
  // 18 wrong.
  const auto values = ItemFamilies::numericOptions(l * w, {2 * (l + w), l + w, l * w + l}, r);
  ItemDraft d = ItemFamilies::numeric(
      1, 1, "مستطيل طوله " + to_string(l) + " سم وعرضه " + to_string(w) + " سم.",
      "ما مساحته بالسنتيمتر المربع؟", values, " سم²");
  d.family = "rectangleArea";
  d.explanation = ItemFamilies::explain(
      {"مساحة المستطيل = الطول × العرض.",
       "إذن المساحة = " + to_string(l) + " × " + to_string(w) + " = " + to_string(l * w) + " سم².",
       ItemFamilies::offers(values, 2 * (l + w))
           ? "أما " + to_string(2 * (l + w)) + " فهو المحيط 2 × (" + to_string(l) + " + " +
                 to_string(w) + ")، والمحيط طول الحد الخارجي للشكل لا ما يغطيه من سطح."
           : ""});
  return d;
}

ItemDraft rectanglePerimeter(Random& r) {
  const int l = r.between(5, 40);
  const int w = r.between(2, l - 1);
  // The area is the first slip here, and for 6 by 3 it drops out because it equals the perimeter,
  // 18.
  const auto values = ItemFamilies::numericOptions(2 * (l + w), {l * w, l + w, 2 * l + w}, r);
  ItemDraft d = ItemFamilies::numeric(
      1, 1, "حديقة مستطيلة الشكل طولها " + to_string(l) + " م وعرضها " + to_string(w) + " م.",
      "كم مترًا من السياج يلزم لإحاطتها كاملة؟", values, " م");
  d.family = "rectanglePerimeter";
  d.explanation = ItemFamilies::explain(
      {"السياج يدور حول الحديقة كلها، فطوله هو محيط المستطيل.",
       "المحيط = 2 × (الطول + العرض) = 2 × (" + to_string(l) + " + " + to_string(w) +
           ") = " + to_string(2 * (l + w)) + " م.",
       ItemFamilies::offers(values, l + w)
           ? "أما " + to_string(l + w) + " فهو مجموع الطول والعرض مرة واحدة، أي نصف المحيط فقط."
           : ""});
  return d;
}

// The side is drawn and the perimeter derived from it, so dividing by 4 in the explanation leaves
// no remainder.
ItemDraft squareFromPerimeter(Random& r) {
  const int side = r.between(3, 30);
  const int p = 4 * side;
  // The fourth candidate is needed at two sides. For side 4 the perimeter 16 equals the area,
  // giving 16, 32, 8, 64; for side 8 twice the perimeter does, giving 64, 32, 16, 256.
  const auto values = ItemFamilies::numericOptions(side * side, {p, 2 * p, side * 2, p * side}, r);
  ItemDraft d = ItemFamilies::numeric(1, 2, "مربع محيطه " + to_string(p) + " سم.",
                                      "ما مساحته بالسنتيمتر المربع؟", values, " سم²");
  d.family = "squareFromPerimeter";
  d.explanation = ItemFamilies::explain(
      {"أضلاع المربع الأربعة متساوية، فطول الضلع = " + to_string(p) + " ÷ 4 = " + to_string(side) +
           " سم.",
       "والمساحة = الضلع × الضلع = " + to_string(side) + " × " + to_string(side) + " = " +
           to_string(side * side) + " سم².",
       ItemFamilies::offers(values, p)
           ? "أما " + to_string(p) + " فهو المحيط المعطى نفسه؛ فالمساحة تحتاج إلى طول الضلع أولًا."
           : ""});
  return d;
}

ItemDraft triangleArea(Random& r) {
  // An even base makes b × h / 2 exact for any height: base 6 and height 5 give 15, with 30, 11
  // and 21 as distractors.
  const int b = 2 * r.between(2, 15);
  const int h = r.between(3, 20);
  const auto values = ItemFamilies::numericOptions(b * h / 2, {b * h, b + h, b * h / 2 + b}, r);
  ItemDraft d = ItemFamilies::numeric(
      1, 2, "مثلث طول قاعدته " + to_string(b) + " سم وارتفاعه " + to_string(h) + " سم.",
      "ما مساحته بالسنتيمتر المربع؟", values, " سم²");
  d.family = "triangleArea";
  d.explanation = ItemFamilies::explain(
      {"مساحة المثلث = (القاعدة × الارتفاع) ÷ 2.",
       "إذن المساحة = (" + to_string(b) + " × " + to_string(h) + ") ÷ 2 = " + to_string(b * h) +
           " ÷ 2 = " + to_string(b * h / 2) + " سم².",
       ItemFamilies::offers(values, b * h)
           ? "أما " + to_string(b * h) +
                 " فهو الناتج قبل القسمة على ٢، أي مساحة مستطيل له القاعدة والارتفاع أنفسهما."
           : ""});
  return d;
}

// Two steps are asked for: the stem shows area and width, and the solver must find the length
// before the perimeter. With w = 5 and l = 8 it shows 40 and 5, and the answer is 26. Since l
// starts at w + 1, the width given is always the shorter side.
ItemDraft rectangleSideFromArea(Random& r) {
  const int w = r.between(3, 15);
  const int l = r.between(w + 1, 24);
  const auto values = ItemFamilies::numericOptions(2 * (l + w), {l, l + w, l * w - w}, r);
  ItemDraft d = ItemFamilies::numeric(
      1, 3, "مستطيل مساحته " + to_string(l * w) + " سم²، وعرضه " + to_string(w) + " سم.",
      "ما محيطه بالسنتيمتر؟", values, " سم");
  d.family = "rectangleSideFromArea";
  d.explanation = ItemFamilies::explain(
      {"مساحة المستطيل = الطول × العرض، فالطول = " + to_string(l * w) + " ÷ " + to_string(w) +
           " = " + to_string(l) + " سم.",
       "ثم المحيط = 2 × (" + to_string(l) + " + " + to_string(w) + ") = " + to_string(2 * (l + w)) +
           " سم.",
       ItemFamilies::offers(values, l) ? "أما " + to_string(l) + " فهو الطول وحده، والمطلوب المحيط."
                                       : ""});
  return d;
}

// Keeps the order of the values, so the answer stays first among the options.
std::vector<std::string> piOptions(const std::vector<std::int64_t>& values) {
  std::vector<std::string> out;
  for (auto v : values) out.push_back(ArabicText::piMultiple(v));
  return out;
}

// A coefficient of 1 is not written. Digits stay ASCII for explain to convert.
std::string pi(std::int64_t k) {
  return k == 1 ? std::string("ط") : to_string(k) + "ط";
}

// numeric gets no values because it would print plain numbers; the options are set afterwards as
// multiples of ط. The other circle families do the same.
ItemDraft circleCircumference(Random& r) {
  const int radius = r.between(2, 30);
  auto d = ItemFamilies::numeric(2, 1, "دائرة طول نصف قطرها " + to_string(radius) + " سم.",
                                 "ما محيطها؟ (ط النسبة التقريبية)", {});
  // For radius 2 the area slip, 4, equals the answer and is refused; for radius 4, both r² and 4r
  // are 16 and one is kept. Either way a value next to the answer completes the four.
  const auto values =
      ItemFamilies::numericOptions(2 * radius, {radius, radius * radius, 4 * radius}, r);
  d.options = piOptions(values);
  d.family = "circleCircumference";
  d.explanation = ItemFamilies::explain(
      {"محيط الدائرة = 2 × ط × نصف القطر.",
       "إذن المحيط = 2 × ط × " + to_string(radius) + " = " + pi(2 * radius) + " سم.",
       ItemFamilies::offers(values, radius * radius)
           ? "أما " + pi(radius * radius) +
                 " فهي مساحة الدائرة (ط × نصف القطر × نصف القطر)، لا محيطها."
           : ""});
  return d;
}

// The stem gives the diameter, always even, so the radius is whole. Radius 6 shows 12 and offers
// 36, 144, 12 and 72 as coefficients of ط, where 144 comes from squaring the diameter.
ItemDraft circleArea(Random& r) {
  const int radius = r.between(2, 15);
  const int diameter = 2 * radius;
  auto d = ItemFamilies::numeric(2, 2, "دائرة طول قطرها " + to_string(diameter) + " سم.",
                                 "ما مساحتها؟ (ط النسبة التقريبية)", {});
  const auto values = ItemFamilies::numericOptions(
      radius * radius, {diameter * diameter, diameter, 2 * radius * radius}, r);
  d.options = piOptions(values);
  d.family = "circleArea";
  d.explanation = ItemFamilies::explain(
      {"نصف القطر = " + to_string(diameter) + " ÷ 2 = " + to_string(radius) + " سم.",
       "ومساحة الدائرة = ط × نصف القطر × نصف القطر = ط × " + to_string(radius) + " × " +
           to_string(radius) + " = " + pi(radius * radius) + " سم².",
       ItemFamilies::offers(values, diameter * diameter)
           ? "أما " + pi(diameter * diameter) +
                 " فناتج التعويض بالقطر بدل نصف القطر، وهو أربعة أمثال المساحة."
           : ""});
  return d;
}

// The area is built as radius², so its root is whole: an area of 49ط leads back to radius 7 and
// the circumference 14ط.
ItemDraft circleFromArea(Random& r) {
  const int radius = r.between(2, 20);
  auto d = ItemFamilies::numeric(2, 3, "دائرة مساحتها " + to_string(radius * radius) + "ط سم².",
                                 "ما محيطها؟", {});
  const auto values =
      ItemFamilies::numericOptions(2 * radius, {radius, radius * radius, 4 * radius}, r);
  d.options = piOptions(values);
  d.family = "circleFromArea";
  d.explanation = ItemFamilies::explain(
      {"المساحة = ط × نصف القطر × نصف القطر، فنصف القطر مضروبًا في نفسه = " +
           to_string(radius * radius) + "، أي نصف القطر = " + to_string(radius) + " سم.",
       "ثم المحيط = 2 × ط × " + to_string(radius) + " = " + pi(2 * radius) + " سم.",
       ItemFamilies::offers(values, radius * radius)
           ? "أما " + pi(radius * radius) + " فهي المساحة المعطاة نفسها، والمطلوب المحيط."
           : ""});
  return d;
}

ItemDraft hypotenuse(Random& r) {
  const Triple t = r.pick(kTriples);
  // Triples with a hypotenuse above 20 are scaled by at most 2, which keeps the squares in the
  // explanation small enough to work with; the longest hypotenuse is 17 × 5 = 85.
  const int k = r.between(1, t.c > 20 ? 2 : 5);
  const int a = t.a * k, b = t.b * k, c = t.c * k;
  // In triples where c = b + 1, such as 3, 4, 5, the slip b + k equals c after scaling and is
  // refused. For 6, 8, 10 the list starts 10, 14, 12 and is completed with 9 or 11.
  const auto values = ItemFamilies::numericOptions(c, {a + b, c + k, b + k}, r);
  ItemDraft d = ItemFamilies::numeric(
      3, 1,
      "مثلث قائم الزاوية طولا ضلعي القائمة فيه " + to_string(a) + " سم و" + to_string(b) + " سم.",
      "ما طول الوتر؟", values, " سم");
  d.family = "hypotenuse";
  d.explanation = ItemFamilies::explain(
      {"في المثلث القائم الزاوية مربع الوتر يساوي مجموع مربعي ضلعي القائمة.",
       "مربع الوتر = " + to_string(a) + "² + " + to_string(b) + "² = " + to_string(a * a) + " + " +
           to_string(b * b) + " = " + to_string(c * c) + "، فالوتر = √" + to_string(c * c) + " = " +
           to_string(c) + " سم.",
       ItemFamilies::offers(values, a + b)
           ? "أما " + to_string(a + b) +
                 " فمجموع الضلعين، والوتر أقصر دائمًا من مجموع الضلعين الآخرين."
           : ""});
  return d;
}

// The unknown is always the shorter leg a, with b and c given. From 5, 12, 13 and k = 3 the stem
// shows 39 and 36, the answer is 15, and the distractors are 3, 75 and 18.
ItemDraft missingLeg(Random& r) {
  const Triple t = r.pick(kTriples);
  const int k = r.between(1, t.c > 20 ? 2 : 5);
  const int a = t.a * k, b = t.b * k, c = t.c * k;
  const auto values = ItemFamilies::numericOptions(a, {c - b, c + b, a + k}, r);
  ItemDraft d = ItemFamilies::numeric(3, 2,
                                      "مثلث قائم الزاوية طول وتره " + to_string(c) +
                                          " سم، وطول أحد ضلعي القائمة " + to_string(b) + " سم.",
                                      "ما طول الضلع الآخر؟", values, " سم");
  d.family = "missingLeg";
  d.explanation = ItemFamilies::explain(
      {"من نظرية فيثاغورس: مربع الضلع المجهول = مربع الوتر − مربع الضلع المعلوم.",
       "مربع الضلع = " + to_string(c) + "² − " + to_string(b) + "² = " + to_string(c * c) + " − " +
           to_string(b * b) + " = " + to_string(a * a) + "، فالضلع = √" + to_string(a * a) + " = " +
           to_string(a) + " سم.",
       ItemFamilies::offers(values, c - b)
           ? "أما " + to_string(c - b) +
                 " فناتج طرح الطولين دون تربيعهما، والطرح يكون بين المربعات."
           : ""});
  return d;
}

// The sides are the legs of a scaled triple, so the diagonal is its hypotenuse: 12 by 9 gives 15,
// with 21, 42 and 18 as distractors.
ItemDraft rectangleDiagonal(Random& r) {
  const Triple t = r.pick(kTriples);
  const int k = r.between(1, t.c > 20 ? 2 : 4);
  const int a = t.a * k, b = t.b * k, c = t.c * k;
  const auto values = ItemFamilies::numericOptions(c, {a + b, 2 * (a + b), c + k}, r);
  ItemDraft d = ItemFamilies::numeric(
      3, 3, "مستطيل طوله " + to_string(b) + " م وعرضه " + to_string(a) + " م.", "ما طول قطره؟",
      values, " م");
  d.family = "rectangleDiagonal";
  d.explanation = ItemFamilies::explain(
      {"القطر يقسم المستطيل إلى مثلثين قائمين، ضلعا القائمة فيهما الطول والعرض والوتر هو القطر.",
       "مربع القطر = " + to_string(b) + "² + " + to_string(a) + "² = " + to_string(b * b) + " + " +
           to_string(a * a) + " = " + to_string(c * c) + "، فالقطر = √" + to_string(c * c) + " = " +
           to_string(c) + " م.",
       ItemFamilies::offers(values, a + b)
           ? "أما " + to_string(a + b) + " فمجموع الطول والعرض، وهو أطول من القطر دائمًا."
           : ""});
  return d;
}

}  // namespace

// The order of this list is the order in which families take turns on the shared generator, so
// reordering, adding or removing one changes the items produced. The result can be shorter than
// count if every family runs out of new questions.
std::vector<ItemDraft> GeometryItems::generate(std::size_t count) {
  return ItemFamilies::collect(
      {thirdAngle, isoscelesBase, exteriorAngle, polygonAngleSum, polygonInteriorAngle,
       rectangleArea, rectanglePerimeter, squareFromPerimeter, triangleArea, rectangleSideFromArea,
       circleCircumference, circleArea, circleFromArea, hypotenuse, missingLeg, rectangleDiagonal},
      count, 0x6e0d);
}

}  // namespace zaviro::devserver
