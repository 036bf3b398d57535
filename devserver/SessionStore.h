#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Clock.h"
#include "Database.h"
#include "Transaction.h"

namespace zaviro::devserver {

// Who a request comes from. Every answer that signs a user in hands out a
// random token; later requests carry it as "Authorization: Bearer <token>".
// Kept in the database (table Session) under a hash of the token only, so
// every server process on the database honours it and a restart keeps it.
//
// Issuing and checking are lookups by index: by the token's hash, by account
// (its sessions in the order issued) and by expiry.
class SessionStore {
 public:
  struct Session {
    std::int64_t loginId = 0;
    std::int64_t profileId = 0;
    // Opened by a pending conversion password: good for nothing but the
    // conversion's own verification.
    bool conversionOnly = false;
  };

  SessionStore(Database& db, const Clock& clock, std::int64_t lifetimeSeconds)
      : db_(db), clock_(clock), lifetimeSeconds_(lifetimeSeconds) {}

  // A fresh token for the account ("" when it could not be stored). An
  // account keeps at most kMaxSessionsPerLogin sessions: the oldest goes
  // first.
  std::string issue(std::int64_t loginId, std::int64_t profileId, bool conversionOnly = false);
  // A sign-in by a read that finds its account: `account` reads one row at
  // most, its first two columns the login's Id and its UserProfileId, its
  // parameters written ?. The row goes to `row`, the account gets a session.
  // On PostgreSQL the read and the session's writes are one statement, one
  // round trip; on SQLite the read runs, then issue().
  struct SignedIn {
    bool ok = false;     // false: the store failed, nothing was issued
    bool found = false;  // the read found the account
    std::string token;   // its session (set whenever `found`)
  };
  template <typename Row, typename... Args>
  SignedIn signIn(std::string_view account, Row&& row, const Args&... args);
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
  // Sessions stored and not yet dropped.
  std::size_t live();

  static constexpr std::size_t kMaxSessionsPerLogin = 16;

  // The key a session of "Bearer <token>" is stored under (Digest), read
  // from nothing but the header; nullopt when it is missing or malformed. A
  // write that checks the session itself is handed this.
  static std::optional<std::string> keyOf(std::string_view headerValue);

 private:
  static std::string digest(std::string_view token);
  static std::string freshToken();
  // The text of signIn()'s one statement on PostgreSQL, for a read of
  // `parameters` parameters.
  static const std::string& signInText(std::string_view account, std::size_t parameters);
  std::optional<Session> find(std::string_view headerValue);

  Database& db_;
  const Clock& clock_;
  const std::int64_t lifetimeSeconds_;
};

template <typename Row, typename... Args>
SessionStore::SignedIn SessionStore::signIn(std::string_view account, Row&& row,
                                            const Args&... args) {
  SignedIn out;
  if (db_.kind() == Database::Kind::Postgresql) {
    const std::string token = freshToken();
    const std::int64_t now = clock_.nowSeconds();
    Transaction tx(db_, Transaction::OneStatement{});
    Statement& s =
        tx.query(signInText(account, sizeof...(Args)), args..., now, digest(token),
                 now + lifetimeSeconds_, static_cast<std::int64_t>(kMaxSessionsPerLogin) - 1);
    out.found = s.next();
    if (out.found) row(s);
    out.ok = tx.commit();
    if (!out.ok) out.found = false;
    if (out.found) out.token = token;
    return out;
  }
  std::int64_t loginId = 0, profileId = 0;
  {
    Transaction tx(db_, Transaction::OneStatement{});
    Statement& s = tx.query(account, args...);
    out.found = s.next();
    if (out.found) {
      loginId = s.i64(0);
      profileId = s.i64(1);
      row(s);
    }
    out.ok = tx.commit();
    if (!out.ok) out.found = false;
  }
  if (out.found) out.token = issue(loginId, profileId);
  // A session that could not be stored is a failed sign-in, as on PostgreSQL.
  if (out.found && out.token.empty()) out.ok = out.found = false;
  return out;
}

}  // namespace zaviro::devserver
