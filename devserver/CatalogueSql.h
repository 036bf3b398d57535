#pragma once

#include <string_view>

namespace zaviro::devserver {

// The level catalogue SQL shared with the client, embedded at build time so the
// server's level ids, question counts, sections and times are the client's.
class CatalogueSql {
 public:
  static std::string_view text();
};

}  // namespace zaviro::devserver
