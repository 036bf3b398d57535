#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Clock.h"

namespace zaviro::devserver {

// Who a request comes from. Every answer that signs a user in hands out a
// random token; later requests carry it as "Authorization: Bearer <token>".
// Kept in memory only, under a hash of the token: a restart of the server
// forgets every session and the app signs in again by itself.
class SessionStore {
 public:
  struct Session {
    std::int64_t loginId = 0;
    std::int64_t profileId = 0;
  };

  SessionStore(const Clock& clock, std::int64_t lifetimeSeconds)
      : clock_(clock), lifetimeSeconds_(lifetimeSeconds) {}

  // A fresh token for the account. An account keeps at most
  // kMaxSessionsPerLogin sessions: the oldest goes first.
  std::string issue(std::int64_t loginId, std::int64_t profileId);
  // The session of "Bearer <token>" (the whole header value), or nullopt
  // when it is missing, malformed, unknown or expired.
  std::optional<Session> fromAuthorization(std::string_view headerValue);
  void forgetAll();

  static constexpr std::size_t kMaxSessionsPerLogin = 16;

 private:
  struct Entry {
    Session session;
    std::int64_t expiresAt = 0;
    std::uint64_t order = 0;
  };
  static std::string digest(std::string_view token);

  const Clock& clock_;
  const std::int64_t lifetimeSeconds_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> byDigest_;
  std::uint64_t issued_ = 0;
};

}  // namespace zaviro::devserver
