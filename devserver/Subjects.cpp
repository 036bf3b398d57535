/*
 * Keeps one fixed table of subjects and answers lookups by scanning it in order. The finders
 * return pointers into that static table, so callers share its rows and must not free them, and
 * get null when no row matches.
 */
#include "Subjects.h"

#include "wire/Enumerations.h"

namespace zaviro::devserver {

namespace ids = wire::Enumerations::LafziKamiCourseIds;

const std::vector<Subject>& Subjects::all() {
  static const std::vector<Subject> subjects = {
      {6, ids::Number, "هندسة", true},
      {7, ids::Algebra, "جبر", true},
      {8, ids::Analysis_and_Statistics, "إحصاء واحتمالات", true},
      {9, ids::Math, "حساب", true},
      {10, ids::Verbalsymmetry, "التناظر اللفظي", false},
      {11, ids::CompleteSentence, "إكمال الجمل", false},
      {12, ids::Contextual_Error, "الخطأ السياقي", false},
      {13, ids::Readingcomprehension, "استيعاب المقروء", false},
      {14, ids::AbnormalSingle, "المفردة الشاذة", false},
  };
  return subjects;
}

const Subject* Subjects::byStage(std::int64_t stageId) {
  for (const auto& s : all())
    if (s.stageId == stageId) return &s;
  return nullptr;
}

const Subject* Subjects::byCourse(std::int64_t courseId) {
  for (const auto& s : all())
    if (s.courseId == courseId) return &s;
  return nullptr;
}

// Gives 6, 7, 8, 9 with the table above, in table order.
std::vector<std::int32_t> Subjects::quantitativeStages() {
  std::vector<std::int32_t> out;
  for (const auto& s : all())
    if (s.quantitative) out.push_back(s.stageId);
  return out;
}

// Takes the rows the quantitative list leaves out, here 10 to 14, so each stage falls in exactly
// one list.
std::vector<std::int32_t> Subjects::verbalStages() {
  std::vector<std::int32_t> out;
  for (const auto& s : all())
    if (!s.quantitative) out.push_back(s.stageId);
  return out;
}

}  // namespace zaviro::devserver
