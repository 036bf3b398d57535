/*
 * Reads the level table into a map keyed by Id, then answers lookups and titles from memory.
 * level() finds nothing until load() has run; title() works without it, from the record passed in
 * and the Subjects lookup.
 */
#include "Catalogue.h"

#include "Subjects.h"
#include "Transaction.h"

namespace zaviro::devserver {

bool Catalogue::load(Database& db, std::string& error) {
  Transaction tx(db);
  auto& s = tx.query(
      "SELECT Id, CatGameStageId, CatGameLevelId, TotalNoofQuestion, NoofSection, "
      "TimeforSection, TotalTime, IsCustomize, RelationCourseandsemesterId "
      "FROM RelationGameLevelandStage ORDER BY Id");
  while (s.next()) {
    wire::RelationGameLevelandStage level;
    level.Id = s.i64(0);
    level.CatGameStageId = s.i64(1);
    level.CatGameLevelId = s.i64(2);
    level.TotalNoofQuestion = static_cast<std::int32_t>(s.i64(3));
    level.NoofSection = static_cast<std::int32_t>(s.i64(4));
    level.TimeforSection = s.f64(5);
    level.TotalTime = s.f64(6);
    level.IsCustomize = s.i64(7) != 0;
    level.RelationCourseandsemesterId = s.i64(8);
    levels_[level.Id] = level;
  }
  // A failed query also ends the loop, so the transaction is checked before the map: a database
  // error is then reported as itself and not as an empty catalogue.
  if (!tx.ok()) {
    error = tx.error();
    return false;
  }
  if (levels_.empty()) {
    error = "the level catalogue is empty";
    return false;
  }
  return true;
}

std::optional<wire::RelationGameLevelandStage> Catalogue::level(std::int64_t id) const {
  auto it = levels_.find(id);
  if (it == levels_.end()) return std::nullopt;
  return it->second;
}

std::string Catalogue::title(const wire::RelationGameLevelandStage& level) {
  if (level.CatGameStageId == Subjects::kStartStage) return "اختبار نقطة البداية";
  if (level.CatGameStageId == Subjects::kEndStage) return "اختبار نقطة النهاية";
  // A stage with no subject still gets a title: a generic word stands in for the subject, followed
  // by the level number.
  const Subject* subject = Subjects::byStage(level.CatGameStageId);
  std::string name = subject != nullptr ? std::string(subject->title) : "مستوى";
  return name + " - المستوى " + std::to_string(level.CatGameLevelId);
}

}  // namespace zaviro::devserver
