#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RequestTarget.h"

namespace zaviro::devserver {

// Endpoint paths matched segment by segment, literally: "Game/UL/{ULR}" is
// that text, braces included. A "*" segment takes any one value. Matching is
// exact in letter case, so a misspelt path is caught, not guessed.
class Router {
 public:
  struct Request {
    std::string method;
    RequestTarget target;
    std::vector<std::string> values;  // the "*" segments, decoded
    const std::string* body = nullptr;
    std::string client;          // remote address
    std::string device;          // the device mark from the request's cookie, or empty
    std::string authorization;   // the "Authorization" header, "" when none
    std::string providerToken;   // "X-Provider-Token": a social network's proof
    std::string originalTarget;  // "X-Original-URI": a front's request being checked
  };
  struct Route {
    std::string method;
    std::vector<std::string> pattern;
    std::string logPattern;     // the path as it may appear in the log
    bool secretValues = false;  // the "*" values are codes or passwords
    std::size_t handler = 0;
  };

  // `pattern` without a leading slash; one trailing slash is ignored.
  std::size_t add(std::string method, std::string_view pattern, bool secretValues);
  // The matching route and its values, or nullopt. `methodAllowed` is set to
  // false when the path exists for another method only.
  std::optional<std::pair<const Route*, std::vector<std::string>>> match(
      std::string_view method, const std::vector<std::string>& segments, bool& methodAllowed) const;

 private:
  std::vector<Route> routes_;
};

}  // namespace zaviro::devserver
