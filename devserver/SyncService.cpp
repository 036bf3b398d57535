/*
 * Builds a profile's state on the catalogue's levels, digests it and compares the digest and
 * device with the row stored for that profile. A match is answered with SameDevice; otherwise the
 * new device and digest are stored and the full state is sent once the commit succeeds.
 */
#include "SyncService.h"

#include <sodium.h>

#include "Answers.h"
#include "wire/JsonMapper.h"

namespace zaviro::devserver {

namespace reasons = wire::Enumerations::WebRequestReasonList;

namespace {

// Unkeyed libsodium hash as lowercase hex: 32 bytes become 64 characters, plus one for the closing
// zero.
std::string digest(std::string_view text) {
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), nullptr, 0);
  char hex[crypto_generichash_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

}  // namespace

wire::SyncDataResponse SyncService::check(const SyncQuery& query) {
  using Answer = wire::SyncDataResponse;
  // Checked before the transaction opens, so a bad query takes no connection.
  if (query.UserProfileId <= 0 || query.DeviceId.empty() || query.DeviceId.size() > 256)
    return Answers::with<Answer>(reasons::EmptyParameters);
  Transaction tx(db_);
  auto account = accounts_.accountOfProfile(tx, query.UserProfileId);
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  if (!account) return Answers::with<Answer>(reasons::Error);

  const auto states = store_.levelStates(tx, query.UserProfileId);
  std::vector<wire::UserAttempts> attempts;
  // Every level, locked ones included: the device then holds exactly the
  // server's state, also when it kept rows the server no longer knows.
  for (const auto& [levelId, level] : store_.catalogue().levels()) {
    wire::UserAttempts entry;
    entry.RelationGamelevelStageId = levelId;
    auto it = states.find(levelId);
    if (it != states.end()) {
      const auto& state = it->second;
      entry.Id = state.scopeId;
      entry.ExamScopeMainId = state.scopeId;
      entry.Status = state.syncStatus();
      // The score comes from the last finished attempt, the section and time from the latest one,
      // so a level being repeated still shows its earlier score.
      if (state.lastFinished) entry.Score = state.lastFinished->correct;
      if (state.latest) {
        entry.ExamAttemptId = state.latest->id;
        entry.AttemptedSection = state.latest->section;
        // Time is sent only for an attempt still running: 3 minutes 20 seconds goes out as 3 and
        // 20, while a finished one leaves both fields at their defaults.
        if (!state.latest->finishedAt) {
          entry.ConsumedTimeMinutePart = state.latest->minutes;
          entry.ConsumedTimeSecondPart = state.latest->seconds;
        }
      }
    }
    attempts.push_back(entry);
  }
  wire::UserData user;
  user.UserProfileId = account->profileId;
  user.AuthenticationType = account->authenticationType;
  user.SocialType = account->socialType;
  user.SocialUserId = account->socialUserId;

  const std::string sent = digest(wire::toJson(attempts) + wire::toJson(user));
  Statement& last = tx.query("SELECT DeviceId, Digest FROM SyncState WHERE UserProfileId = ?",
                             query.UserProfileId);
  // There is one row per profile, so devices A, B, A asking in turn each get the full state. No
  // row, or a failed read, also counts as changed.
  const bool unchanged = last.next() && last.text(0) == query.DeviceId && last.text(1) == sent;
  last.reset();
  if (unchanged) return Answers::with<Answer>(reasons::SameDevice);
  tx.exec(
      "INSERT INTO SyncState(UserProfileId, DeviceId, Digest) VALUES (?, ?, ?) ON "
      "CONFLICT(UserProfileId) DO UPDATE SET DeviceId = excluded.DeviceId, Digest = "
      "excluded.Digest",
      query.UserProfileId, query.DeviceId, sent);
  // Also catches a failure in the reads above, since commit() refuses a failed transaction.
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  Answer answer = Answers::success<Answer>();
  answer.UserAttempts = std::move(attempts);
  answer.UserData = user;
  return answer;
}

}  // namespace zaviro::devserver
