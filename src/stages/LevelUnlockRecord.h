#pragma once

#include <cstdint>
#include <string>

#include "core/Context.h"
#include "wire/GameRecords.h"

namespace zaviro::stages {

// What a successful unlock leaves behind, for a level of a subject and for
// the start and end stages alike: the answer becomes the exam being played,
// the user's level turns open, and the level's attributes and exam items are
// stored.
class LevelUnlockRecord {
 public:
  // Longest exam a level can have, in minutes; a longer, negative or
  // non-numeric duration is a broken answer.
  static constexpr double MaxTotalTime = 24 * 60;

  // False for a success answer that cannot be recorded: no level record, or
  // a duration that is not a plain number of minutes.
  static bool recordable(const wire::UnlockLevelResponse& answer);
  // A duration with a fraction counts its whole minutes only.
  static double wholeMinutes(double totalTime);
  // Records `answer` for the local level record `relationGameLevelandStageId`;
  // false when the database could not store it (then nothing of it is stored).
  static bool record(core::Context& ctx, wire::UnlockLevelResponse answer,
                     std::int64_t relationGameLevelandStageId);
};

}  // namespace zaviro::stages
