#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Context.h"
#include "core/Task.h"

namespace zaviro::core {

// Asks the server whether the signed-in user's progress on this device is
// current and stores what it sends. The loading screen runs it silently; the
// sign-in screens show its failures and go on to the user's module screen.
class SyncDataVerification {
 public:
  enum class Variant { Loading, SignIn };

  // The device as the server knows it: the device's identifier and the
  // installation id of the local database, so that a database made afresh
  // is a new installation and gets the whole progress sent again.
  static std::string deviceIdentity(core::Context& ctx);

  // Starts the check as a task of the calling screen for `userProfileId`.
  // The sign-in variant calls `navigate` (the next screen by module) after a
  // stored synchronisation or when the device is already current.
  static void start(core::Context& ctx, std::int64_t userProfileId, Variant variant,
                    std::function<void()> navigate = {});
  static core::Task<> ProcessSyncDataVerification(core::Context& ctx,
                                                  std::string ServerURLToProcess, Variant variant,
                                                  std::function<void()> navigate);
};

}  // namespace zaviro::core
