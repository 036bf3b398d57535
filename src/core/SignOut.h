#pragma once

#include "core/Context.h"

namespace zaviro::core {

// Signing out: remember-me off, nobody signed in, then "zaviroLogin". The
// screens that sign out differ in what else they clear; each passes its form.
// Local account records, stored passwords, the last-login mark and the
// fill-login preference stay, so the sign-in form can still be filled.
class SignOut {
 public:
  enum class Open { Directly, LoaderWhenPresent, None };
  struct Form {
    bool resetResultDisplay = false;
    bool googleSignOut = false;
    bool facebookLogOut = false;
    Open open = Open::Directly;
  };

  static void run(Context& ctx, const Form& form);
};

}  // namespace zaviro::core
