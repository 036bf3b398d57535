#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zaviro::devserver {

// A generated exam as stored: its items in order, each with the course it
// counts for. Immutable once made.
struct ExamPlan {
  struct Item {
    std::int64_t itemId = 0;
    std::int64_t courseScopeId = 0;  // ExamScopeCourseId
    std::int32_t courseId = 0;       // LafziKamiCourseIds
  };
  struct Course {
    std::int64_t courseScopeId = 0;
    std::int32_t courseId = 0;
  };

  std::int64_t scopeId = 0;
  std::int64_t ownerId = 0;  // UserProfileId
  std::int64_t levelId = 0;
  std::vector<Item> items;
  std::vector<Course> courses;                             // in the order they first appear
  std::unordered_map<std::int64_t, std::size_t> position;  // item id -> index

  // -1 when the item is not in the exam.
  int indexOf(std::int64_t itemId) const {
    auto it = position.find(itemId);
    return it == position.end() ? -1 : static_cast<int>(it->second);
  }
  bool hasCourseScope(std::int64_t courseScopeId) const {
    for (const auto& c : courses)
      if (c.courseScopeId == courseScopeId) return true;
    return false;
  }
};

}  // namespace zaviro::devserver
