#pragma once

#include "api/SignedHttpClient.h"
#include "core/Application.h"

namespace zaviro::core {

// A session the server no longer accepts and this device cannot renew (no
// password is kept where it is not protected): the student is signed out and
// meets the sign-in screen with the e-mail filled in and one sentence saying
// why, instead of every later request failing without a word. The screen
// changes at the start of the next frame, never inside a request's check.
class SessionEnd {
 public:
  static void watch(api::SignedHttpClient& http, Application& app);
};

}  // namespace zaviro::core
