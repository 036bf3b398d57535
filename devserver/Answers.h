#pragma once

#include <cstdint>

#include "wire/Enumerations.h"

namespace zaviro::devserver {

// Status and Reason of an answer: success is Status 1 with Reason 2, every
// refusal Status 0 with its reason. SameDevice is not a failure.
class Answers {
 public:
  template <typename T>
  static T with(std::int32_t reason) {
    namespace reasons = wire::Enumerations::WebRequestReasonList;
    namespace status = wire::Enumerations::WebRequestStatusList;
    T answer{};
    answer.Reason = reason;
    answer.Status = reason == reasons::Success || reason == reasons::SameDevice ? status::Success
                                                                                : status::Error;
    return answer;
  }

  template <typename T>
  static T success() {
    return with<T>(wire::Enumerations::WebRequestReasonList::Success);
  }
};

}  // namespace zaviro::devserver
