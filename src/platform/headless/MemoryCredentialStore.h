#pragma once

#include <map>
#include <string>

#include "platform/CredentialStore.h"

namespace zaviro::platform {

// Credential storage held in memory: tests and the headless driver. Writes can
// be made to fail, as a locked or full store would.
class MemoryCredentialStore final : public CredentialStore {
 public:
  std::optional<std::string> get(const std::string& key) override;
  bool set(const std::string& key, const std::string& secret) override;
  bool remove(const std::string& key) override;

  // While set, set() and remove() change nothing and return false.
  void setFailWrites(bool fail) { failWrites_ = fail; }
  const std::map<std::string, std::string>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string> entries_;
  bool failWrites_ = false;
};

}  // namespace zaviro::platform
