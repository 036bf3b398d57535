#pragma once

#include <cstdint>
#include <string>

namespace zaviro::devserver {

// What every subject's objectives share (the objectives themselves are in the
// bank files): the book they point into and the title of the subject's whole
// lesson.
class LearningObjectives {
 public:
  static std::string lessonTitle(std::int32_t stageId);
  static std::string bookReference(std::int32_t stageId);
};

}  // namespace zaviro::devserver
