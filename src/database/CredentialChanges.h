#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/CredentialStore.h"

namespace zaviro::db {

// Password changes of one database operation, held back until its statements
// have all succeeded and applied just before the commit, so that a failed
// operation leaves the stored passwords as they were. When the commit itself
// fails, undo() puts back what apply() replaced.
class CredentialChanges {
 public:
  explicit CredentialChanges(platform::CredentialStore& store) : store_(store) {}

  void set(std::string key, std::string secret);
  void remove(std::string key);
  bool empty() const { return pending_.empty(); }

  // Applies the changes in order. On the first failure undoes those already
  // applied and returns false with `error` set (never naming a secret).
  bool apply(std::string& error);
  void undo();

 private:
  struct Change {
    std::string key;
    std::optional<std::string> secret;  // nullopt: remove the entry
  };

  platform::CredentialStore& store_;
  std::vector<Change> pending_;
  std::vector<Change> previous_;  // what apply() replaced, in application order
};

}  // namespace zaviro::db
