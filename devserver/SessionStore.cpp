#include "SessionStore.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace zaviro::devserver {

namespace {

constexpr std::string_view kScheme = "Bearer ";
constexpr std::size_t kTokenBytes = 32;

}  // namespace

std::string SessionStore::digest(std::string_view token) {
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::string SessionStore::issue(std::int64_t loginId, std::int64_t profileId) {
  unsigned char raw[kTokenBytes];
  randombytes_buf(raw, sizeof raw);
  char hex[kTokenBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  const std::string token(hex);

  std::lock_guard lock(mutex_);
  const std::int64_t now = clock_.nowSeconds();
  // Expired sessions and the oldest beyond the cap of this account go.
  std::vector<std::pair<std::uint64_t, std::string>> own;
  for (auto it = byDigest_.begin(); it != byDigest_.end();) {
    if (it->second.expiresAt <= now) {
      it = byDigest_.erase(it);
      continue;
    }
    if (it->second.session.loginId == loginId) own.emplace_back(it->second.order, it->first);
    ++it;
  }
  if (own.size() >= kMaxSessionsPerLogin) {
    std::sort(own.begin(), own.end());
    for (std::size_t i = 0; i + kMaxSessionsPerLogin <= own.size(); ++i)
      byDigest_.erase(own[i].second);
  }
  byDigest_[digest(token)] = Entry{{loginId, profileId}, now + lifetimeSeconds_, ++issued_};
  return token;
}

std::optional<SessionStore::Session> SessionStore::fromAuthorization(std::string_view headerValue) {
  if (headerValue.size() <= kScheme.size() || headerValue.substr(0, kScheme.size()) != kScheme)
    return std::nullopt;
  const std::string_view token = headerValue.substr(kScheme.size());
  if (token.size() != kTokenBytes * 2) return std::nullopt;
  const std::string key = digest(token);
  std::lock_guard lock(mutex_);
  auto it = byDigest_.find(key);
  if (it == byDigest_.end()) return std::nullopt;
  if (it->second.expiresAt <= clock_.nowSeconds()) {
    byDigest_.erase(it);
    return std::nullopt;
  }
  return it->second.session;
}

void SessionStore::forgetAll() {
  std::lock_guard lock(mutex_);
  byDigest_.clear();
}

}  // namespace zaviro::devserver
