#pragma once

// Hides passwords in what is written to the log or reported as a request
// event: the "p" query value of a URL, and the string values of the password
// keys of a JSON body. Everything else is left as it was.

#include <string>
#include <string_view>

#include "platform/HttpClient.h"

namespace zaviro::api {

class SecretMask {
 public:
  // What a hidden value is replaced by.
  static constexpr std::string_view kMask = "***";

  // Masks the value of every "p" parameter in the query.
  static std::string url(std::string_view url);
  // Masks the string values of the keys Password, NewPassword, OldPassword
  // and PasswordToUseForSocialLogin, at any depth. Text that is not JSON
  // passes unchanged.
  static std::string json(std::string_view body);
  // Both, on a request about to be sent.
  static platform::HttpRequestSpec request(const platform::HttpRequestSpec& spec);
};

}  // namespace zaviro::api
