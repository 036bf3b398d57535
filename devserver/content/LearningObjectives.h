#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zaviro::devserver {

// The learning objectives of each subject (in the order the item authors and
// generators number them) and the title of the subject's whole lesson.
class LearningObjectives {
 public:
  struct Objective {
    std::string title;
    std::int64_t pageNo;
  };

  static std::vector<Objective> forStage(std::int32_t stageId);
  static std::string lessonTitle(std::int32_t stageId);
  static std::string bookReference(std::int32_t stageId);
};

}  // namespace zaviro::devserver
