#include "stages/LevelUnlockRecord.h"

#include <cmath>

#include "database/DatabaseManager.h"

namespace zaviro::stages {

namespace LevelStatus = wire::Enumerations::LevelStatus;

bool LevelUnlockRecord::recordable(const wire::UnlockLevelResponse& answer) {
  if (!answer.RelationGameLevelandStageData) return false;
  const double t = answer.RelationGameLevelandStageData->TotalTime;
  return std::isfinite(t) && t >= 0 && t <= MaxTotalTime;
}

double LevelUnlockRecord::wholeMinutes(double totalTime) {
  return std::trunc(totalTime);
}

void LevelUnlockRecord::record(core::Context& ctx, wire::UnlockLevelResponse answer,
                               std::int64_t relationGameLevelandStageId) {
  core::GlobalData& g = ctx.global;
  const wire::UserLoginInfo* login = g.signedInLogin();
  const std::int64_t profileId = login != nullptr ? login->UserProfileId : 0;
  db::DatabaseManager dm(ctx.platform, g);

  g.UnlockLevelResponse = std::move(answer);
  dm.UpdateLevelStatusById(relationGameLevelandStageId, LevelStatus::AVAILABLE, profileId);
  if (g.UnlockLevelResponse->RelationGameLevelandStageData) {
    wire::RelationGameLevelandStage& level = *g.UnlockLevelResponse->RelationGameLevelandStageData;
    level.ConsumedTimeMinutePart = 0;
    level.ConsumedTimeSecondPart = 0;
    level.TotalTime = wholeMinutes(level.TotalTime);
    level.LevelStatus = LevelStatus::AVAILABLE;
    level.AttemptedSection = 0;
  }
  dm.UpdateRelationGameLevelandStageAttributes();
  dm.DumpExamAttemptData(*g.UnlockLevelResponse);
}

}  // namespace zaviro::stages
