#include "content/GeometryItems.h"

#include <string>

#include "content/ArabicText.h"
#include "content/ItemFamilies.h"

namespace zaviro::devserver {

namespace {

using std::to_string;

const char* const kDegree = "°";

struct Triple {
  int a, b, c;
};
const std::vector<Triple> kTriples = {
    {3, 4, 5}, {5, 12, 13}, {8, 15, 17}, {7, 24, 25}, {20, 21, 29}};

ItemDraft thirdAngle(Random& r) {
  const int a = 5 * r.between(4, 20);
  const int b = 5 * r.between(4, 32 - a / 5);
  const int c = 180 - a - b;
  return ItemFamilies::numeric(0, 1,
                               "في المثلث أ ب ج: قياس الزاوية أ = " + to_string(a) + kDegree +
                                   "، وقياس الزاوية ب = " + to_string(b) + kDegree + ".",
                               "ما قياس الزاوية ج؟",
                               ItemFamilies::numericOptions(c, {a + b, 180 - a, c + 10, 90 - c}, r),
                               kDegree);
}

ItemDraft isoscelesBase(Random& r) {
  const int v = 10 * r.between(2, 16);
  const int base = (180 - v) / 2;
  return ItemFamilies::numeric(
      0, 2, "مثلث متطابق الضلعين، قياس زاوية رأسه " + to_string(v) + kDegree + ".",
      "ما قياس كل زاوية من زاويتي القاعدة؟",
      ItemFamilies::numericOptions(base, {180 - v, v / 2, base + 10, 90 - v / 4}, r), kDegree);
}

ItemDraft exteriorAngle(Random& r) {
  const int a = 5 * r.between(5, 16);
  const int b = 5 * r.between(5, 30 - a / 5);
  return ItemFamilies::numeric(
      0, 2,
      "في مثلث قياسا زاويتين داخليتين " + to_string(a) + kDegree + " و" + to_string(b) + kDegree +
          ".",
      "ما قياس الزاوية الخارجية المجاورة للزاوية الثالثة؟",
      ItemFamilies::numericOptions(a + b, {180 - a - b, 360 - a - b, a + b + 10}, r), kDegree);
}

ItemDraft polygonAngle(Random& r) {
  static const std::vector<int> sides = {5, 6, 8, 9, 10, 12, 15, 18, 20};
  static const std::vector<std::string> names = {"خماسي",
                                                 "سداسي",
                                                 "ثماني",
                                                 "تساعي",
                                                 "عشاري",
                                                 "ذو اثني عشر ضلعًا",
                                                 "ذو خمسة عشر ضلعًا",
                                                 "ذو ثمانية عشر ضلعًا",
                                                 "ذو عشرين ضلعًا"};
  const int i = r.between(0, static_cast<int>(sides.size()) - 1);
  const int n = sides[static_cast<std::size_t>(i)];
  const int interior = 180 * (n - 2) / n;
  const bool askSum = r.between(0, 1) == 1;
  if (askSum) {
    return ItemFamilies::numeric(
        0, 3, "مضلع " + names[static_cast<std::size_t>(i)] + ".",
        "ما مجموع قياسات زواياه الداخلية؟",
        ItemFamilies::numericOptions(180 * (n - 2), {180 * n, 360 * (n - 2), 180 * (n - 1)}, r),
        kDegree);
  }
  return ItemFamilies::numeric(
      0, 3, "مضلع منتظم " + names[static_cast<std::size_t>(i)] + ".",
      "ما قياس الزاوية الداخلية الواحدة فيه؟",
      ItemFamilies::numericOptions(interior, {360 / n, 180 - interior + 10, interior + 10}, r),
      kDegree);
}

ItemDraft rectangleArea(Random& r) {
  const int l = r.between(4, 25);
  const int w = r.between(2, l - 1);
  return ItemFamilies::numeric(
      1, 1, "مستطيل طوله " + to_string(l) + " سم وعرضه " + to_string(w) + " سم.",
      "ما مساحته بالسنتيمتر المربع؟",
      ItemFamilies::numericOptions(l * w, {2 * (l + w), l + w, l * w + l}, r), " سم²");
}

ItemDraft rectanglePerimeter(Random& r) {
  const int l = r.between(5, 40);
  const int w = r.between(2, l - 1);
  return ItemFamilies::numeric(
      1, 1, "حديقة مستطيلة الشكل طولها " + to_string(l) + " م وعرضها " + to_string(w) + " م.",
      "كم مترًا من السياج يلزم لإحاطتها كاملة؟",
      ItemFamilies::numericOptions(2 * (l + w), {l * w, l + w, 2 * l + w}, r), " م");
}

ItemDraft squareFromPerimeter(Random& r) {
  const int side = r.between(3, 30);
  const int p = 4 * side;
  return ItemFamilies::numeric(
      1, 2, "مربع محيطه " + to_string(p) + " سم.", "ما مساحته بالسنتيمتر المربع؟",
      ItemFamilies::numericOptions(side * side, {p, 2 * p, side * 2, p * side}, r), " سم²");
}

ItemDraft triangleArea(Random& r) {
  const int b = 2 * r.between(2, 15);
  const int h = r.between(3, 20);
  return ItemFamilies::numeric(
      1, 2, "مثلث طول قاعدته " + to_string(b) + " سم وارتفاعه " + to_string(h) + " سم.",
      "ما مساحته بالسنتيمتر المربع؟",
      ItemFamilies::numericOptions(b * h / 2, {b * h, b + h, b * h / 2 + b}, r), " سم²");
}

ItemDraft rectangleSideFromArea(Random& r) {
  const int w = r.between(3, 15);
  const int l = r.between(w + 1, 24);
  return ItemFamilies::numeric(
      1, 3, "مستطيل مساحته " + to_string(l * w) + " سم²، وعرضه " + to_string(w) + " سم.",
      "ما محيطه بالسنتيمتر؟", ItemFamilies::numericOptions(2 * (l + w), {l, l + w, l * w - w}, r),
      " سم");
}

std::vector<std::string> piOptions(const std::vector<std::int64_t>& values) {
  std::vector<std::string> out;
  for (auto v : values) out.push_back(ArabicText::piMultiple(v));
  return out;
}

ItemDraft circleCircumference(Random& r) {
  const int radius = r.between(2, 30);
  auto d = ItemFamilies::numeric(2, 1, "دائرة طول نصف قطرها " + to_string(radius) + " سم.",
                                 "ما محيطها؟ (ط النسبة التقريبية)", {});
  d.options =
      piOptions(ItemFamilies::numericOptions(2 * radius, {radius, radius * radius, 4 * radius}, r));
  return d;
}

ItemDraft circleArea(Random& r) {
  const int radius = r.between(2, 15);
  const int diameter = 2 * radius;
  auto d = ItemFamilies::numeric(2, 2, "دائرة طول قطرها " + to_string(diameter) + " سم.",
                                 "ما مساحتها؟ (ط النسبة التقريبية)", {});
  d.options = piOptions(ItemFamilies::numericOptions(
      radius * radius, {diameter * diameter, diameter, 2 * radius * radius}, r));
  return d;
}

ItemDraft circleFromArea(Random& r) {
  const int radius = r.between(2, 20);
  auto d = ItemFamilies::numeric(2, 3, "دائرة مساحتها " + to_string(radius * radius) + "ط سم².",
                                 "ما محيطها؟", {});
  d.options =
      piOptions(ItemFamilies::numericOptions(2 * radius, {radius, radius * radius, 4 * radius}, r));
  return d;
}

ItemDraft hypotenuse(Random& r) {
  const Triple t = r.pick(kTriples);
  const int k = r.between(1, t.c > 20 ? 2 : 5);
  const int a = t.a * k, b = t.b * k, c = t.c * k;
  return ItemFamilies::numeric(
      3, 1,
      "مثلث قائم الزاوية طولا ضلعي القائمة فيه " + to_string(a) + " سم و" + to_string(b) + " سم.",
      "ما طول الوتر؟", ItemFamilies::numericOptions(c, {a + b, c + k, b + k}, r), " سم");
}

ItemDraft missingLeg(Random& r) {
  const Triple t = r.pick(kTriples);
  const int k = r.between(1, t.c > 20 ? 2 : 5);
  const int a = t.a * k, b = t.b * k, c = t.c * k;
  return ItemFamilies::numeric(3, 2,
                               "مثلث قائم الزاوية طول وتره " + to_string(c) +
                                   " سم، وطول أحد ضلعي القائمة " + to_string(b) + " سم.",
                               "ما طول الضلع الآخر؟",
                               ItemFamilies::numericOptions(a, {c - b, c + b, a + k}, r), " سم");
}

ItemDraft rectangleDiagonal(Random& r) {
  const Triple t = r.pick(kTriples);
  const int k = r.between(1, t.c > 20 ? 2 : 4);
  const int a = t.a * k, b = t.b * k, c = t.c * k;
  return ItemFamilies::numeric(
      3, 3, "مستطيل طوله " + to_string(b) + " م وعرضه " + to_string(a) + " م.", "ما طول قطره؟",
      ItemFamilies::numericOptions(c, {a + b, 2 * (a + b), c + k}, r), " م");
}

}  // namespace

std::vector<ItemDraft> GeometryItems::generate(std::size_t count) {
  return ItemFamilies::collect(
      {thirdAngle, isoscelesBase, exteriorAngle, polygonAngle, rectangleArea, rectanglePerimeter,
       squareFromPerimeter, triangleArea, rectangleSideFromArea, circleCircumference, circleArea,
       circleFromArea, hypotenuse, missingLeg, rectangleDiagonal},
      count, 0x6e0d);
}

}  // namespace zaviro::devserver
