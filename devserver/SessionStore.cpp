#include "SessionStore.h"

#include <sodium.h>

#include <algorithm>

namespace zaviro::devserver {

namespace {

constexpr std::string_view kScheme = "Bearer ";
constexpr std::size_t kTokenBytes = 32;
// Expired sessions removed per call at most, so one call never pays for a
// month of them.
constexpr int kExpiredPerCall = 64;

}  // namespace

std::string SessionStore::digest(std::string_view token) {
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::optional<std::string> SessionStore::tokenOf(std::string_view headerValue) {
  if (headerValue.size() <= kScheme.size() || headerValue.substr(0, kScheme.size()) != kScheme)
    return std::nullopt;
  const std::string_view token = headerValue.substr(kScheme.size());
  if (token.size() != kTokenBytes * 2) return std::nullopt;
  return digest(token);
}

void SessionStore::eraseLocked(const std::string& key) {
  auto it = byDigest_.find(key);
  if (it == byDigest_.end()) return;
  const std::int64_t login = it->second.session.loginId;
  byExpiry_.erase(it->second.expiry);
  if (auto own = byLogin_.find(login); own != byLogin_.end()) {
    auto& list = own->second;
    list.erase(std::remove(list.begin(), list.end(), key), list.end());
    if (list.empty()) byLogin_.erase(own);
  }
  byDigest_.erase(it);
}

void SessionStore::expireLocked(std::int64_t now) {
  for (int i = 0; i < kExpiredPerCall && !byExpiry_.empty(); ++i) {
    auto first = byExpiry_.begin();
    if (first->first.first > now) return;
    const std::string key = first->second;
    eraseLocked(key);
  }
}

std::string SessionStore::issue(std::int64_t loginId, std::int64_t profileId, bool conversionOnly) {
  unsigned char raw[kTokenBytes];
  randombytes_buf(raw, sizeof raw);
  char hex[kTokenBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  const std::string token(hex);
  const std::string key = digest(token);

  std::lock_guard lock(mutex_);
  const std::int64_t now = clock_.nowSeconds();
  expireLocked(now);
  for (auto own = byLogin_.find(loginId);
       own != byLogin_.end() && own->second.size() >= kMaxSessionsPerLogin;
       own = byLogin_.find(loginId)) {
    const std::string oldest = own->second.front();
    eraseLocked(oldest);  // drops the list when it empties
  }
  const ExpiryKey expiry{now + lifetimeSeconds_, ++issued_};
  byDigest_[key] = Entry{{loginId, profileId, conversionOnly}, expiry};
  byExpiry_.emplace(expiry, key);
  byLogin_[loginId].push_back(key);
  return token;
}

std::optional<SessionStore::Session> SessionStore::fromAuthorization(std::string_view headerValue) {
  auto session = find(headerValue);
  if (session && session->conversionOnly) return std::nullopt;
  return session;
}

std::optional<SessionStore::Session> SessionStore::conversionOf(std::string_view headerValue) {
  auto session = find(headerValue);
  if (session && !session->conversionOnly) return std::nullopt;
  return session;
}

std::optional<SessionStore::Session> SessionStore::find(std::string_view headerValue) {
  const auto key = tokenOf(headerValue);
  if (!key) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto it = byDigest_.find(*key);
  if (it == byDigest_.end()) return std::nullopt;
  if (it->second.expiry.first <= clock_.nowSeconds()) {
    eraseLocked(*key);
    return std::nullopt;
  }
  return it->second.session;
}

void SessionStore::revokeOthers(std::int64_t loginId, std::string_view keepAuthorization) {
  const std::string keep = tokenOf(keepAuthorization).value_or(std::string());
  std::lock_guard lock(mutex_);
  auto own = byLogin_.find(loginId);
  if (own == byLogin_.end()) return;
  const std::deque<std::string> list = own->second;
  for (const std::string& key : list)
    if (key != keep) eraseLocked(key);
}

void SessionStore::forgetAll() {
  std::lock_guard lock(mutex_);
  byDigest_.clear();
  byLogin_.clear();
  byExpiry_.clear();
}

std::size_t SessionStore::live() {
  std::lock_guard lock(mutex_);
  return byDigest_.size();
}

}  // namespace zaviro::devserver
