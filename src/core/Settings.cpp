/*
 * Reads JSON settings files into GlobalData and writes string values back to one. load runs apply
 * on the packaged file and then on the user's, so the later file overrides the earlier one key by
 * key. extra and store work on the raw JSON object instead, which lets them handle keys that
 * SettingsFile does not list.
 */
#include "core/Settings.h"

#include <fstream>
#include <sstream>

#include "platform/posix/AtomicFile.h"
#include "wire/JsonMapper.h"

namespace zaviro::core {

namespace {

// The defaults, empty text and 0, stand for "not given": apply skips them.
struct SettingsFile {
  std::string WebApiServerURL;
  std::string VideoServerPath;
  std::string webClientId;
  std::string FacebookPlaceholderEmailDomain;
  std::string DefaultSocialLoginPassword;
  std::string ContentAccessCode;
  std::int32_t APIServerRequestWaitTime = 0;
};
BOOST_DESCRIBE_STRUCT(SettingsFile, (),
                      (WebApiServerURL, VideoServerPath, webClientId,
                       FacebookPlaceholderEmailDomain, DefaultSocialLoginPassword,
                       ContentAccessCode, APIServerRequestWaitTime))

std::optional<std::string> readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

bool Settings::apply(GlobalData& g, const std::filesystem::path& file, platform::Log& log) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return true;
  auto text = readAll(file);
  auto parsed = text ? wire::fromJson<SettingsFile>(*text) : std::nullopt;
  if (!parsed) {
    log.line("The settings file " + file.string() + " cannot be read; its values are ignored");
    return false;
  }
  // An empty value keeps what an earlier file set, so the user's file cannot blank out a shipped
  // setting.
  auto take = [](std::string& member, const std::string& value) {
    if (!value.empty()) member = value;
  };
  take(g.WebApiServerURL, parsed->WebApiServerURL);
  // Checks the merged value, even when this file gave no URL: "host/api" becomes "host/api/", and
  // one that already ends in a slash stays as it is.
  if (!g.WebApiServerURL.empty() && g.WebApiServerURL.back() != '/') g.WebApiServerURL += '/';
  take(g.VideoServerPath, parsed->VideoServerPath);
  take(g.webClientId, parsed->webClientId);
  take(g.FacebookPlaceholderEmailDomain, parsed->FacebookPlaceholderEmailDomain);
  if (!parsed->DefaultSocialLoginPassword.empty()) {
    g.ConfiguredSocialLoginPassword = parsed->DefaultSocialLoginPassword;
    g.DefaultSocialLoginPassword = parsed->DefaultSocialLoginPassword;
  }
  take(g.ContentAccessCode, parsed->ContentAccessCode);
  // Zero or a negative number keeps the earlier wait time.
  if (parsed->APIServerRequestWaitTime > 0)
    g.APIServerRequestWaitTime = parsed->APIServerRequestWaitTime;
  return true;
}

void Settings::load(GlobalData& g, const std::filesystem::path& assetsFolder,
                    const std::optional<std::filesystem::path>& userFile, platform::Log& log) {
  // Both results are ignored: a broken file is logged by apply and the values set before it
  // remain.
  apply(g, assetsFolder / "settings.json", log);
  if (userFile) apply(g, *userFile, log);
}

// Looks in the given file only. An unreadable file, invalid JSON, an absent key or a value that is
// not a string, such as 5, all give nullopt.
std::optional<std::string> Settings::extra(const std::filesystem::path& file,
                                           const std::string& key) {
  auto text = readAll(file);
  if (!text) return std::nullopt;
  boost::system::error_code ec;
  auto value = boost::json::parse(*text, ec);
  if (ec || !value.is_object()) return std::nullopt;
  const auto* found = value.get_object().if_contains(key);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return std::string(found->get_string());
}

bool Settings::store(const std::filesystem::path& file,
                     const std::vector<std::pair<std::string, std::string>>& values,
                     std::string& error) {
  boost::json::object object;
  std::error_code exists;
  if (std::filesystem::exists(file, exists)) {
    auto text = readAll(file);
    boost::system::error_code ec;
    auto value = text ? boost::json::parse(*text, ec) : boost::json::value{};
    if (!text || ec || !value.is_object()) {
      error = "the settings file " + file.string() + " is not a JSON object; it was left as it is";
      return false;
    }
    // Starting from the existing object is what preserves the keys not named in values; for a key
    // given twice, the last value wins.
    object = std::move(value.get_object());
  }
  for (const auto& [key, value] : values) object[key] = value;
  std::error_code ec;
  // A folder that already exists is not an error here, so this also covers every later save.
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    error = "cannot make " + file.parent_path().string() + ": " + ec.message();
    return false;
  }
  return platform::AtomicFile::replace(file, boost::json::serialize(object) + "\n", error);
}

}  // namespace zaviro::core
