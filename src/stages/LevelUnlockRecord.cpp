/*
 * Checks the answer to a level unlock and stores it. recordable() has to pass before record(),
 * which does not check the duration again; record() moves the answer into global data, resets the
 * level's progress there and then asks the database to store it for the signed-in profile.
 */
#include "stages/LevelUnlockRecord.h"

#include <cmath>

#include "database/DatabaseManager.h"

namespace zaviro::stages {

namespace LevelStatus = wire::Enumerations::LevelStatus;

bool LevelUnlockRecord::recordable(const wire::UnlockLevelResponse& answer) {
  if (!answer.RelationGameLevelandStageData) return false;
  const double t = answer.RelationGameLevelandStageData->TotalTime;
  // Both ends are allowed: 0 and 1440 pass, while 1440.5, NaN and infinity fail.
  return std::isfinite(t) && t >= 0 && t <= MaxTotalTime;
}

double LevelUnlockRecord::wholeMinutes(double totalTime) {
  // 90.75 becomes 90.
  return std::trunc(totalTime);
}

bool LevelUnlockRecord::record(core::Context& ctx, wire::UnlockLevelResponse answer,
                               std::int64_t relationGameLevelandStageId) {
  core::GlobalData& g = ctx.global;
  const wire::UserLoginInfo* login = g.signedInLogin();
  const std::int64_t profileId = login != nullptr ? login->UserProfileId : 0;

  g.UnlockLevelResponse = std::move(answer);
  if (g.UnlockLevelResponse->RelationGameLevelandStageData) {
    // A reference into the global copy, so the resets below change the stored answer itself before
    // the database call.
    wire::RelationGameLevelandStage& level = *g.UnlockLevelResponse->RelationGameLevelandStageData;
    level.ConsumedTimeMinutePart = 0;
    level.ConsumedTimeSecondPart = 0;
    level.TotalTime = wholeMinutes(level.TotalTime);
    level.LevelStatus = LevelStatus::AVAILABLE;
    level.AttemptedSection = 0;
  }
  // The status, the level's attributes and the exam items land together.
  return db::DatabaseManager(ctx.platform, g)
      .RecordUnlockedLevel(relationGameLevelandStageId, profileId);
}

}  // namespace zaviro::stages
