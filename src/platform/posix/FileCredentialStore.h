#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/CredentialStore.h"
#include "platform/Log.h"

namespace zaviro::platform {

// Account passwords in one file of the data folder, readable by the user only
// (mode 0600 from the moment it exists). Every change rewrites the whole file
// atomically, so a crash leaves the previous set of entries. A file that
// cannot be read as a credential file is logged and treated as empty; it is
// replaced on the next change.
//
// A plain file is not a secret store: given `keeps`, only the entries it
// accepts (session tokens) are written; any other secret (an account
// password) is kept nowhere, and one found in an older file is removed from
// it at once.
class FileCredentialStore final : public CredentialStore {
 public:
  static constexpr const char* FileName = "credentials.json";
  using KeyFilter = std::function<bool(const std::string& key)>;

  FileCredentialStore(const std::filesystem::path& dataFolder, Log& log, KeyFilter keeps = {});

  std::optional<std::string> get(const std::string& key) override;
  bool set(const std::string& key, const std::string& secret) override;
  bool remove(const std::string& key) override;

  const std::filesystem::path& path() const { return path_; }

 private:
  void load();
  bool save(const std::map<std::string, std::string>& entries);

  std::filesystem::path path_;
  Log& log_;
  KeyFilter keeps_;
  std::map<std::string, std::string> entries_;
};

}  // namespace zaviro::platform
