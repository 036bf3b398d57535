#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>

namespace zaviro::devserver {

// Salted slow hashes of passwords (libsodium's Argon2id string format, with
// the interactive cost). The reduced cost exists for tests and load runs
// only. At most a few hashes run at once: each interactive one takes 64 MiB.
class PasswordHasher {
 public:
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
  std::counting_semaphore<4> slots_{4};
  std::atomic<long> checks_{0};
  std::string decoy_;
  std::once_flag decoyOnce_;
};

}  // namespace zaviro::devserver
