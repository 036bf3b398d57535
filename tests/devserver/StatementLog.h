#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Database.h"

namespace zaviro::devserver::test {

// Every statement the server's store runs while this lives ("BEGIN" and
// "COMMIT" too), as the store tells them, from whichever thread runs them.
class StatementLog {
 public:
  explicit StatementLog(Database& db) : db_(db) { db_.watch(&watcher_); }
  ~StatementLog() { db_.watch(nullptr); }
  StatementLog(const StatementLog&) = delete;
  StatementLog& operator=(const StatementLog&) = delete;

  // What was run since the last take.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(texts_, {});
  }

  // How many of `texts` hold `part`.
  static long count(const std::vector<std::string>& texts, std::string_view part) {
    return std::count_if(texts.begin(), texts.end(),
                         [&](const std::string& t) { return t.find(part) != std::string::npos; });
  }

 private:
  Database& db_;
  std::mutex mutex_;
  std::vector<std::string> texts_;
  const Database::Watcher watcher_{[this](std::string_view sql) {
    std::lock_guard lock(mutex_);
    texts_.emplace_back(sql);
  }};
};

}  // namespace zaviro::devserver::test
