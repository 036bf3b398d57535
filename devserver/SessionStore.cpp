#include "SessionStore.h"

#include <sodium.h>

#include <map>
#include <mutex>

#include "Transaction.h"

namespace zaviro::devserver {

namespace {

constexpr std::string_view kScheme = "Bearer ";
constexpr std::size_t kTokenBytes = 32;

std::string hex(const unsigned char* bytes, std::size_t size) {
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

}  // namespace

std::string SessionStore::digest(std::string_view token) {
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  return hex(out, sizeof out);
}

std::optional<std::string> SessionStore::keyOf(std::string_view headerValue) {
  if (headerValue.size() <= kScheme.size() || headerValue.substr(0, kScheme.size()) != kScheme)
    return std::nullopt;
  const std::string_view token = headerValue.substr(kScheme.size());
  if (token.size() != kTokenBytes * 2) return std::nullopt;
  return digest(token);
}

std::string SessionStore::freshToken() {
  unsigned char raw[kTokenBytes];
  randombytes_buf(raw, sizeof raw);
  return hex(raw, sizeof raw);
}

const std::string& SessionStore::signInText(std::string_view account, std::size_t parameters) {
  // Made once per read: the store finds its prepared statement by the text.
  static std::mutex mutex;
  static std::map<std::string, std::string, std::less<>> texts;
  std::lock_guard lock(mutex);
  if (auto it = texts.find(account); it != texts.end()) return it->second;
  auto p = [&](std::size_t n) { return "?" + std::to_string(parameters + n); };
  // The writes of issue(), done only when the read found the account; they
  // see the table as it was before the statement, so the cap keeps one
  // fewer of the older sessions.
  std::string text =
      "WITH account AS (" + std::string(account) +
      "), expired AS (DELETE FROM Session WHERE ExpiresAt <= " + p(1) +
      " AND EXISTS (SELECT 1 FROM account)), added AS (INSERT INTO Session(Digest, UserLoginId, "
      "UserProfileId, ConversionOnly, ExpiresAt) SELECT CAST(" +
      p(2) + " AS TEXT), Id, UserProfileId, 0, CAST(" + p(3) +
      " AS BIGINT) FROM account), capped AS (DELETE FROM Session WHERE UserLoginId = (SELECT Id "
      "FROM account) AND Seq <= (SELECT Seq FROM Session WHERE UserLoginId = (SELECT Id FROM "
      "account) ORDER BY Seq DESC LIMIT 1 OFFSET " +
      p(4) + ")) SELECT * FROM account";
  return texts.emplace(std::string(account), std::move(text)).first->second;
}

std::string SessionStore::issue(std::int64_t loginId, std::int64_t profileId, bool conversionOnly) {
  const std::string token = freshToken();

  const std::int64_t now = clock_.nowSeconds();
  if (db_.kind() == Database::Kind::Postgresql) {
    // The same in one statement. Its parts see the table as it was before
    // it, so the new session is not among the newest the cap counts.
    Transaction tx(db_, Transaction::OneStatement{});
    tx.exec(
        "WITH expired AS (DELETE FROM Session WHERE ExpiresAt <= ?1), added AS (INSERT INTO "
        "Session(Digest, UserLoginId, UserProfileId, ConversionOnly, ExpiresAt) VALUES (?2, ?3, ?4, "
        "?5, ?6)) DELETE FROM Session WHERE UserLoginId = ?3 AND Seq <= (SELECT Seq FROM Session "
        "WHERE UserLoginId = ?3 ORDER BY Seq DESC LIMIT 1 OFFSET ?7)",
        now, digest(token), loginId, profileId, conversionOnly ? 1 : 0, now + lifetimeSeconds_,
        static_cast<std::int64_t>(kMaxSessionsPerLogin) - 1);
    if (!tx.commit()) return "";
    return token;
  }
  Transaction tx(db_);
  // Expired sessions go by their index; an account's oldest beyond the cap
  // go by its own.
  tx.exec("DELETE FROM Session WHERE ExpiresAt <= ?", now);
  tx.exec(
      "INSERT INTO Session(Digest, UserLoginId, UserProfileId, ConversionOnly, ExpiresAt) VALUES "
      "(?, ?, ?, ?, ?)",
      digest(token), loginId, profileId, conversionOnly ? 1 : 0, now + lifetimeSeconds_);
  tx.exec(
      "DELETE FROM Session WHERE UserLoginId = ?1 AND Seq <= (SELECT Seq FROM Session WHERE "
      "UserLoginId = ?1 ORDER BY Seq DESC LIMIT 1 OFFSET ?2)",
      loginId, static_cast<std::int64_t>(kMaxSessionsPerLogin));
  if (!tx.commit()) return "";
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
  const auto key = keyOf(headerValue);
  if (!key) return std::nullopt;
  // Every signed request asks this once: a single read, no transaction.
  Transaction tx(db_, Transaction::OneRead{});
  Statement& s = tx.query(
      "SELECT UserLoginId, UserProfileId, ConversionOnly FROM Session WHERE Digest = ? AND "
      "ExpiresAt > ?",
      *key, clock_.nowSeconds());
  if (!s.next()) {
    // A lookup that failed is not "no session": the request is answered as
    // the store's failure, never as a signed-out caller.
    if (!tx.ok()) Database::noteUnavailable();
    return std::nullopt;
  }
  Session session{s.i64(0), s.i64(1), s.i64(2) != 0};
  if (!tx.commit()) return std::nullopt;
  return session;
}

void SessionStore::revokeOthers(std::int64_t loginId, std::string_view keepAuthorization) {
  const std::string keep = keyOf(keepAuthorization).value_or(std::string());
  Transaction tx(db_, Transaction::OneStatement{});
  tx.exec("DELETE FROM Session WHERE UserLoginId = ? AND Digest <> ?", loginId, keep);
  tx.commit();
}

void SessionStore::forgetAll() {
  Transaction tx(db_, Transaction::OneStatement{});
  tx.exec("DELETE FROM Session");
  tx.commit();
}

std::size_t SessionStore::live() {
  Transaction tx(db_, Transaction::OneStatement{});
  const auto n = tx.scalar("SELECT COUNT(*) FROM Session");
  return static_cast<std::size_t>(n.value_or(0));
}

}  // namespace zaviro::devserver
