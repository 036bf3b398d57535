#pragma once

// What a reason code of a server answer means to the user: the message text
// screens generally show for it. A screen that tells only some codes, or
// shows something else for one, names them in the second form (the
// forgotten-password screens show InvalidEmail for code 6 and InvalidCode for
// 11, e-mail verification Invalid_Verification_Code for 11).

#include <cstdint>
#include <initializer_list>
#include <string>

namespace zaviro::core {

class ReasonCodes {
 public:
  // The message text for `reason`, or nullptr when the screen shows nothing
  // (Success, SameDevice, codes no screen handles, unknown codes such as 0).
  static const std::string* messageFor(std::int32_t reason);

  // A screen's own text for a code; nullptr: the screen shows nothing for it.
  struct Own {
    std::int32_t reason;
    const std::string* text;
  };
  // The text a screen shows for `reason`: its own when it has one, the
  // table's when the code is among those it tells, otherwise nullptr.
  static const std::string* messageFor(std::int32_t reason,
                                       std::initializer_list<std::int32_t> told,
                                       std::initializer_list<Own> own = {});
};

}  // namespace zaviro::core
