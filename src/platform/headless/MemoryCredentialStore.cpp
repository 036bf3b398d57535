/*
 * Keeps secrets in a map for as long as the object lives; a read hands out a copy, and an unknown
 * key gives nullopt.
 */
#include "platform/headless/MemoryCredentialStore.h"

namespace zaviro::platform {

std::optional<std::string> MemoryCredentialStore::get(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

bool MemoryCredentialStore::set(const std::string& key, const std::string& secret) {
  if (failWrites_) return false;
  entries_[key] = secret;
  return true;
}

bool MemoryCredentialStore::remove(const std::string& key) {
  if (failWrites_) return false;
  // An absent key erases nothing and still counts as success.
  entries_.erase(key);
  return true;
}

}  // namespace zaviro::platform
