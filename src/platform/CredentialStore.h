#pragma once

#include <optional>
#include <string>

namespace zaviro::platform {

// Protected storage for account passwords, one entry per key. Never the
// database file, never a log.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual std::optional<std::string> get(const std::string& key) = 0;
  virtual bool set(const std::string& key, const std::string& secret) = 0;
  virtual bool remove(const std::string& key) = 0;
};

}  // namespace zaviro::platform
