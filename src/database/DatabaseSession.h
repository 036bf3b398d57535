#pragma once

#include <cstdint>
#include <optional>

#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"

namespace zaviro::db {

// The few values of the running session the database reads or settles: the
// signed-in account, the level just opened, how this sign-in was made, and
// what is kept of the social networks' own sessions.
class DatabaseSession {
 public:
  virtual ~DatabaseSession() = default;
  // nullptr when nobody is signed in; the synchronisation corrects it.
  virtual wire::UserLoginInfo* signedInLogin() = 0;
  virtual const std::optional<wire::UnlockLevelResponse>& openedLevel() const = 0;
  virtual std::int32_t signInKind() const = 0;
  // The Google account the session holds, if any.
  virtual bool hasGoogleUser() const = 0;
  // The networks' sessions ended: forget the Google account (when `google`)
  // and the Facebook answer.
  virtual void forgetSocialUsers(bool google) = 0;
};

}  // namespace zaviro::db
