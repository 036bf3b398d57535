#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "content/ContentBank.h"
#include "wire/GameRecords.h"

namespace zaviro::devserver {

// Chooses the items of a level's exam: as many as the catalogue says, in its
// sections; a subject level from its subject, the start and end stages from
// both halves (quantitative and verbal sections in turn, a mixed last section
// when their number is odd). A reading passage always brings its questions
// together and never straddles a section. Items the user has met least and of
// the level's difficulty come first.
class ExamGenerator {
 public:
  explicit ExamGenerator(const ContentBank& bank) : bank_(bank) {}

  struct Pick {
    std::int64_t itemId = 0;
    std::int32_t stageId = 0;
  };

  // `seen`: how often the user already met each item.
  std::vector<Pick> generate(const wire::RelationGameLevelandStage& level,
                             const std::unordered_map<std::int64_t, int>& seen,
                             std::uint64_t seed) const;

  // The section sizes of an exam, as the exam engine numbers them (all but
  // the last hold the whole-number quotient rounded up).
  static std::vector<int> sectionSizes(int questions, int sections);

 private:
  const ContentBank& bank_;
};

}  // namespace zaviro::devserver
