#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Database.h"
#include "wire/GameRecords.h"

namespace zaviro::devserver {

// The level catalogue as read from the shared SQL at start-up. Immutable
// afterwards, so request threads read it without a lock.
class Catalogue {
 public:
  bool load(Database& db, std::string& error);

  // The level's catalogue record (user fields at their defaults), or nullopt.
  std::optional<wire::RelationGameLevelandStage> level(std::int64_t id) const;
  const std::map<std::int64_t, wire::RelationGameLevelandStage>& levels() const { return levels_; }

  // "جبر - المستوى 3", or the start and end stage titles.
  static std::string title(const wire::RelationGameLevelandStage& level);

 private:
  std::map<std::int64_t, wire::RelationGameLevelandStage> levels_;
};

}  // namespace zaviro::devserver
