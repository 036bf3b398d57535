#pragma once

#include <optional>

namespace zaviro::wire {

// A key a record gained later: written only when it holds a value, so a peer
// that never sends it and one that has nothing to send look alike. Read like
// std::optional (absent or null: empty).
template <typename T>
struct OptionalKey : std::optional<T> {
  using std::optional<T>::optional;
  using std::optional<T>::operator=;
};

}  // namespace zaviro::wire
