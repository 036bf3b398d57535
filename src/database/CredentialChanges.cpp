/*
 * Queues password writes and removals, runs them against the credential store in order, and
 * records each prior value so the run can be reversed.
 */
#include "database/CredentialChanges.h"

namespace zaviro::db {

void CredentialChanges::set(std::string key, std::string secret) {
  pending_.push_back(Change{std::move(key), std::move(secret)});
}

void CredentialChanges::remove(std::string key) {
  pending_.push_back(Change{std::move(key), std::nullopt});
}

bool CredentialChanges::apply(std::string& error) {
  previous_.clear();
  for (const auto& change : pending_) {
    // Read before the write, since afterwards the old value is gone; nullopt records that no entry
    // existed.
    std::optional<std::string> before = store_.get(change.key);
    bool ok = change.secret ? store_.set(change.key, *change.secret) : store_.remove(change.key);
    if (!ok) {
      error = "the stored password of " + change.key + " cannot be " +
              (change.secret ? "written" : "removed");
      undo();
      return false;
    }
    previous_.push_back(Change{change.key, std::move(before)});
  }
  return true;
}

void CredentialChanges::undo() {
  // Reversed so that a key changed twice ends at its oldest value.
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
    if (it->secret) {
      store_.set(it->key, *it->secret);
    } else {
      store_.remove(it->key);
    }
  }
  previous_.clear();
}

}  // namespace zaviro::db
