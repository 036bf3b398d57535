#include "content/LearningObjectives.h"

#include "Subjects.h"

namespace zaviro::devserver {

std::vector<LearningObjectives::Objective> LearningObjectives::forStage(std::int32_t stageId) {
  switch (stageId) {
    case 6:
      return {{"الزوايا والمثلثات", 12},
              {"المحيط والمساحة", 18},
              {"الدائرة", 24},
              {"نظرية فيثاغورس", 30}};
    case 7:
      return {{"المعادلات الخطية", 40},
              {"المقادير الجبرية", 46},
              {"الأسس والجذور", 52},
              {"المعادلات الآنية والمتباينات", 58}};
    case 8:
      return {{"المتوسط الحسابي", 68}, {"الوسيط والمنوال", 72}, {"الاحتمال", 78}, {"المدى", 84}};
    case 9:
      return {{"العمليات على الأعداد وأولوياتها", 4},
              {"الكسور", 7},
              {"النسبة المئوية", 9},
              {"النسبة والتناسب", 10}};
    case 10:
      return {{"علاقة الأداة بالاستخدام", 10},
              {"علاقة الجزء بالكل", 14},
              {"علاقتا التضاد والترادف", 18},
              {"علاقات السبب والنتيجة والمكان", 22}};
    case 11:
      return {{"الإكمال بمفردة واحدة", 30}, {"الإكمال بمفردتين", 35}, {"أدوات الربط", 40}};
    case 12:
      return {{"الكلمة المناقضة للمعنى", 48},
              {"الكلمة غير الملائمة للسياق", 52},
              {"اختلال العلاقة بين السبب والنتيجة", 56}};
    case 13:
      return {{"الفكرة الرئيسة", 64}, {"المعنى من السياق", 70}, {"التفاصيل والاستنتاج", 76}};
    case 14:
      return {{"المجال الدلالي", 86}, {"الترادف والتضاد", 90}, {"نوع الكلمة والقياس", 94}};
    default:
      return {};
  }
}

std::string LearningObjectives::lessonTitle(std::int32_t stageId) {
  const Subject* subject = Subjects::byStage(stageId);
  if (subject == nullptr) return {};
  return "درس " + std::string(subject->title) + " كاملًا";
}

std::string LearningObjectives::bookReference(std::int32_t stageId) {
  const Subject* subject = Subjects::byStage(stageId);
  if (subject != nullptr && subject->quantitative) return "دليل القدرات: القسم الكمي";
  return "دليل القدرات: القسم اللفظي";
}

}  // namespace zaviro::devserver
