#pragma once

// What a reason code of a server answer means to the user: the message text
// screens generally show for it. Screens that show something else for a
// code say so themselves (the forgotten-password screens show InvalidEmail
// for code 6 and InvalidCode for 11, e-mail verification
// Invalid_Verification_Code for 11).

#include <cstdint>
#include <string>

namespace zaviro::server {

class ReasonCodes {
 public:
  // The message text for `reason`, or nullptr when the screen shows nothing
  // (Success, SameDevice, codes no screen handles, unknown codes such as 0).
  static const std::string* messageFor(std::int32_t reason);
};

}  // namespace zaviro::server
