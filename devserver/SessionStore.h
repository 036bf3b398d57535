#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Clock.h"

namespace zaviro::devserver {

// Who a request comes from. Every answer that signs a user in hands out a
// random token; later requests carry it as "Authorization: Bearer <token>".
// Kept in memory only, under a hash of the token: a restart of the server
// forgets every session and the app signs in again by itself.
//
// Issuing and checking cost O(log n) in live sessions: each account keeps its
// own short list, and expiry walks the sessions in the order they end.
class SessionStore {
 public:
  struct Session {
    std::int64_t loginId = 0;
    std::int64_t profileId = 0;
    // Opened by a pending conversion password: good for nothing but the
    // conversion's own verification.
    bool conversionOnly = false;
  };

  SessionStore(const Clock& clock, std::int64_t lifetimeSeconds)
      : clock_(clock), lifetimeSeconds_(lifetimeSeconds) {}

  // A fresh token for the account. An account keeps at most
  // kMaxSessionsPerLogin sessions: the oldest goes first.
  std::string issue(std::int64_t loginId, std::int64_t profileId, bool conversionOnly = false);
  // The session of "Bearer <token>" (the whole header value), or nullopt
  // when it is missing, malformed, unknown, expired or only a conversion's.
  std::optional<Session> fromAuthorization(std::string_view headerValue);
  // The same for a conversion-only session alone.
  std::optional<Session> conversionOf(std::string_view headerValue);
  // Ends every session of the account but the one `keepAuthorization` (a
  // whole header value, may be empty) names: after a password change, a reset
  // or a conversion nobody stays signed in with what was known before.
  void revokeOthers(std::int64_t loginId, std::string_view keepAuthorization = {});
  void forgetAll();
  std::size_t live();

  static constexpr std::size_t kMaxSessionsPerLogin = 16;

 private:
  using ExpiryKey = std::pair<std::int64_t, std::uint64_t>;  // expiry, issue order
  struct Entry {
    Session session;
    ExpiryKey expiry;
  };
  static std::string digest(std::string_view token);
  static std::optional<std::string> tokenOf(std::string_view headerValue);
  void eraseLocked(const std::string& key);
  void expireLocked(std::int64_t now);
  std::optional<Session> find(std::string_view headerValue);

  const Clock& clock_;
  const std::int64_t lifetimeSeconds_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> byDigest_;
  std::unordered_map<std::int64_t, std::deque<std::string>> byLogin_;  // oldest first
  std::map<ExpiryKey, std::string> byExpiry_;
  std::uint64_t issued_ = 0;
};

}  // namespace zaviro::devserver
