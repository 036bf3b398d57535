#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zaviro::devserver {

// The nine Qudrat subjects: game stage, course id of the results, title.
struct Subject {
  std::int32_t stageId;
  std::int32_t courseId;  // LafziKamiCourseIds
  std::string_view title;
  bool quantitative;
};

class Subjects {
 public:
  static const std::vector<Subject>& all();
  // Null for a stage that is not a subject (start and end stages).
  static const Subject* byStage(std::int64_t stageId);
  static const Subject* byCourse(std::int64_t courseId);
  static std::vector<std::int32_t> quantitativeStages();
  static std::vector<std::int32_t> verbalStages();

  static constexpr std::int32_t kStartStage = 2;
  static constexpr std::int32_t kEndStage = 5;
  static constexpr std::int32_t kReadingStage = 13;
  static constexpr std::int64_t kStartLevelId = 1;
  static constexpr std::int64_t kEndLevelId = 902;
  static constexpr std::int32_t kQudratModule = 2;
};

}  // namespace zaviro::devserver
