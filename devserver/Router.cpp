/*
 * Keeps the routes in the order they were added and finds one by a linear scan, so the first that
 * fits both path and method wins. The index add returns is the route's place in that list and is
 * stored in it as handler.
 */
#include "Router.h"

namespace zaviro::devserver {

std::size_t Router::add(std::string method, std::string_view pattern, bool secretValues) {
  Route route;
  route.method = std::move(method);
  route.logPattern = "/" + std::string(pattern);
  route.pattern = RequestTarget::parse(pattern).segments();
  route.secretValues = secretValues;
  route.handler = routes_.size();
  routes_.push_back(std::move(route));
  return routes_.back().handler;
}

std::optional<std::pair<const Router::Route*, std::vector<std::string>>> Router::match(
    std::string_view method, const std::vector<std::string>& segments, bool& methodAllowed) const {
  methodAllowed = true;
  bool otherMethod = false;
  for (const Route& route : routes_) {
    if (route.pattern.size() != segments.size()) continue;
    std::vector<std::string> values;
    bool same = true;
    for (std::size_t i = 0; i < segments.size() && same; ++i) {
      if (route.pattern[i] == "*") {
        values.push_back(segments[i]);
      } else {
        same = route.pattern[i] == segments[i];
      }
    }
    if (!same) continue;
    // A GET route also answers HEAD. On a wrong method the scan goes on, since a later route may
    // share the path.
    if (route.method != method && !(method == "HEAD" && route.method == "GET")) {
      otherMethod = true;
      continue;
    }
    return std::make_pair(&route, std::move(values));
  }
  methodAllowed = !otherMethod;
  return std::nullopt;
}

}  // namespace zaviro::devserver
