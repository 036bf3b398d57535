/*
 * Runs a screen's actions by name with string arguments, and reads those arguments without failing
 * on a missing one.
 */
#include "core/Controller.h"

#include <charconv>

namespace zaviro::core {

bool Controller::invoke(const std::string& action, const Args& args) {
  auto it = actions_.find(action);
  if (it == actions_.end()) return false;
  auto handler = it->second;  // the action may rebind itself
  handler(args);
  return true;
}

long long argAsInteger(const Controller::Args& args, std::size_t index, long long fallback) {
  if (index >= args.size()) return fallback;
  long long value = 0;
  const auto& s = args[index];
  auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole string must be the number: "12" gives 12, while "12a", "+5", an empty string or an
  // overflowing value gives the fallback.
  if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return fallback;
  return value;
}

std::string argAsString(const Controller::Args& args, std::size_t index) {
  return index < args.size() ? args[index] : std::string();
}

}  // namespace zaviro::core
