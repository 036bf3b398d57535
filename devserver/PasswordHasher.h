#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zaviro::devserver {

// Salted slow hashes of passwords (libsodium's Argon2id string format, with
// the interactive cost). The reduced cost exists for tests and load runs
// only. At most a few hashes run at once (each interactive one takes 64 MiB)
// and only a short queue waits for them: beyond it hash() and verify() throw
// Busy at once, which the routes answer with 503, so a flood of hashes holds
// no request threads.
class PasswordHasher {
 public:
  struct Busy : std::runtime_error {
    Busy() : std::runtime_error("every password hash slot is taken") {}
  };
  static constexpr int kSlots = 4;
  static constexpr int kQueued = 8;

  explicit PasswordHasher(bool reducedCost) : reducedCost_(reducedCost) {}

  std::optional<std::string> hash(std::string_view password);
  bool verify(const std::string& hash, std::string_view password);
  // A hash of nothing anybody knows: checked against when an e-mail is
  // unknown, so the answer takes as long as for a known one.
  const std::string& decoyHash();
  // Checks run so far (verify calls).
  long checks() const { return checks_.load(); }

 private:
  bool reducedCost_;
  friend struct Slot;
  std::counting_semaphore<kSlots> slots_{kSlots};
  std::atomic<int> wanted_{0};  // running and waiting
  std::atomic<long> checks_{0};
  std::string decoy_;
  std::once_flag decoyOnce_;
};

}  // namespace zaviro::devserver
