/*
 * Keeps the entries in memory and mirrors them to one JSON object on disk. The constructor loads
 * the file once and drops what keeps_ rejects; from then on get() answers from entries_ alone, so
 * a change made to the file by someone else is not seen and the next save overwrites it. set() and
 * remove() change a copy, save it, and adopt it only when the write succeeded, so that memory does
 * not run ahead of the file.
 */
#include "platform/posix/FileCredentialStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <boost/json.hpp>
#include <system_error>

#include "platform/posix/AtomicFile.h"

namespace zaviro::platform {

namespace fs = std::filesystem;

namespace {

// Reads the whole of an open file.
std::optional<std::string> readWhole(int fd) {
  std::string content;
  char buffer[16 * 1024];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return content;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

FileCredentialStore::FileCredentialStore(const fs::path& dataFolder, Log& log, KeyFilter keeps)
    : path_(dataFolder / FileName), log_(log), keeps_(std::move(keeps)) {
  load();
  if (!keeps_) return;
  const auto before = entries_.size();
  std::erase_if(entries_, [&](const auto& entry) { return !keeps_(entry.first); });
  // The file is rewritten only when the filter dropped something.
  if (entries_.size() != before && save(entries_)) {
    log_.line("Passwords removed from the credential file; only session tokens are kept there");
  }
}

void FileCredentialStore::load() {
  // The file itself, never what a link in its place points to (whose mode
  // would be changed and whose content taken for passwords); a FIFO in its
  // place must not hold the start-up either.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // No file yet is the normal first start and is not worth a warning. ELOOP is what O_NOFOLLOW
    // gives for a link.
    if (errno == ENOENT) return;
    log_.warning(errno == ELOOP
                     ? "Credential file is a symbolic link, which is not followed; starting with "
                       "no stored passwords"
                     : "Credential file cannot be read; starting with no stored passwords");
    return;
  }
  struct stat info {};
  // The open descriptor is examined, not the path, so what is checked is the very file that is
  // read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    log_.warning("Credential file is not a regular file; starting with no stored passwords");
    return;
  }
  // A file someone widened is narrowed again before anything is read from it.
  if ((info.st_mode & 077) != 0) ::fchmod(fd, S_IRUSR | S_IWUSR);
  auto content = readWhole(fd);
  ::close(fd);
  if (!content) {
    log_.warning("Credential file cannot be read; starting with no stored passwords");
    return;
  }
  boost::system::error_code parseError;
  boost::json::value parsed = boost::json::parse(*content, parseError);
  // Broken JSON and valid JSON of another kind, such as [1], both end as a null pointer and are
  // treated alike.
  const boost::json::object* object = parseError ? nullptr : parsed.if_object();
  if (object == nullptr) {
    log_.warning("Credential file is damaged; starting with no stored passwords");
    return;
  }
  // Filled separately and moved in at the end: {"a":"x","b":1} is rejected at b and leaves
  // entries_ empty, not holding a.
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
  // True from this branch means that no entry remains under the key, not that the secret was
  // stored.
  if (keeps_ && !keeps_(key)) return remove(key);  // kept nowhere, not even an old copy
  auto next = entries_;
  next[key] = secret;
  if (!save(next)) return false;
  entries_ = std::move(next);
  return true;
}

bool FileCredentialStore::remove(const std::string& key) {
  // An absent key is already the wanted result, so the file is not rewritten.
  if (entries_.find(key) == entries_.end()) return true;
  auto next = entries_;
  next.erase(key);
  if (!save(next)) return false;
  entries_ = std::move(next);
  return true;
}

}  // namespace zaviro::platform
