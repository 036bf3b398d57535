#include "platform/posix/FileCredentialStore.h"

#include <sys/stat.h>

#include <boost/json.hpp>
#include <system_error>

#include "platform/posix/AtomicFile.h"

namespace zaviro::platform {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readWhole(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string content;
  char buffer[16 * 1024];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return content;
}

}  // namespace

FileCredentialStore::FileCredentialStore(const fs::path& dataFolder, Log& log)
    : path_(dataFolder / FileName), log_(log) {
  load();
}

void FileCredentialStore::load() {
  std::error_code ec;
  if (!fs::exists(path_, ec)) return;
  // A file someone widened is narrowed again before anything is read from it.
  struct stat info {};
  if (::stat(path_.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
    ::chmod(path_.c_str(), S_IRUSR | S_IWUSR);
  }
  auto content = readWhole(path_);
  if (!content) {
    log_.warning("Credential file cannot be read; starting with no stored passwords");
    return;
  }
  boost::system::error_code parseError;
  boost::json::value parsed = boost::json::parse(*content, parseError);
  const boost::json::object* object = parseError ? nullptr : parsed.if_object();
  if (object == nullptr) {
    log_.warning("Credential file is damaged; starting with no stored passwords");
    return;
  }
  std::map<std::string, std::string> entries;
  for (const auto& [key, value] : *object) {
    const boost::json::string* secret = value.if_string();
    if (secret == nullptr) {
      log_.warning("Credential file is damaged; starting with no stored passwords");
      return;
    }
    entries.emplace(std::string(key), std::string(*secret));
  }
  entries_ = std::move(entries);
}

bool FileCredentialStore::save(const std::map<std::string, std::string>& entries) {
  boost::json::object object;
  for (const auto& [key, secret] : entries) object[key] = secret;
  std::string error;
  if (!AtomicFile::replace(path_, boost::json::serialize(object), error)) {
    log_.warning("Credential file cannot be written: " + error);
    return false;
  }
  return true;
}

std::optional<std::string> FileCredentialStore::get(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

bool FileCredentialStore::set(const std::string& key, const std::string& secret) {
  auto next = entries_;
  next[key] = secret;
  if (!save(next)) return false;
  entries_ = std::move(next);
  return true;
}

bool FileCredentialStore::remove(const std::string& key) {
  if (entries_.find(key) == entries_.end()) return true;
  auto next = entries_;
  next.erase(key);
  if (!save(next)) return false;
  entries_ = std::move(next);
  return true;
}

}  // namespace zaviro::platform
