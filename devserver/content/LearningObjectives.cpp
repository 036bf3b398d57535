/*
 * Builds two Arabic texts for a stage from the subject looked up by its id.
 */
#include "content/LearningObjectives.h"

#include "Subjects.h"

namespace zaviro::devserver {

std::string LearningObjectives::lessonTitle(std::int32_t stageId) {
  const Subject* subject = Subjects::byStage(stageId);
  if (subject == nullptr) return {};
  return "درس " + std::string(subject->title) + " كاملًا";
}

std::string LearningObjectives::bookReference(std::int32_t stageId) {
  const Subject* subject = Subjects::byStage(stageId);
  // A stage without a subject gets the verbal section here, while lessonTitle returns an empty
  // string.
  if (subject != nullptr && subject->quantitative) return "دليل القدرات: القسم الكمي";
  return "دليل القدرات: القسم اللفظي";
}

}  // namespace zaviro::devserver
