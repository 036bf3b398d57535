#pragma once

#include <cstdint>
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

// The key of an account's password: the database keeps it there and the
// signing reads it to renew a session.
inline std::string passwordKey(std::int64_t userLoginInfoId) {
  return "login/" + std::to_string(userLoginInfoId);
}

}  // namespace zaviro::platform
