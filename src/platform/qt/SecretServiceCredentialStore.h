#pragma once

#include <memory>
#include <string>

#include "platform/CredentialStore.h"
#include "platform/Log.h"

namespace zaviro::platform {

// Account passwords in the desktop session's Secret Service (the keyring),
// through libsecret. Only available when the session offers the service.
class SecretServiceCredentialStore final : public CredentialStore {
 public:
  // The store, or nullptr (with a log line) when the session has no Secret
  // Service to talk to.
  static std::unique_ptr<SecretServiceCredentialStore> connect(Log& log);

  std::optional<std::string> get(const std::string& key) override;
  bool set(const std::string& key, const std::string& secret) override;
  bool remove(const std::string& key) override;

 private:
  explicit SecretServiceCredentialStore(Log& log) : log_(log) {}

  Log& log_;
};

}  // namespace zaviro::platform
