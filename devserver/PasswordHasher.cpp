/*
 * Hashes and checks passwords while a Slot, held for the length of one call, limits how many run
 * or wait.
 */
#include "PasswordHasher.h"

#include <sodium.h>

#include <mutex>

#include "Secrets.h"

namespace zaviro::devserver {

struct Slot {
  explicit Slot(PasswordHasher& h) : h_(h) {
    // Twelve calls fit, four running and eight waiting; the thirteenth reads 12 and throws. It
    // takes back its count here, as no destructor runs after a throwing constructor.
    if (h_.wanted_.fetch_add(1) >= PasswordHasher::kSlots + PasswordHasher::kQueued) {
      h_.wanted_.fetch_sub(1);
      throw PasswordHasher::Busy();
    }
    h_.slots_.acquire();
  }
  ~Slot() {
    h_.slots_.release();
    h_.wanted_.fetch_sub(1);
  }
  PasswordHasher& h_;
};

std::optional<std::string> PasswordHasher::hash(std::string_view password) {
  Slot slot(*this);
  char out[crypto_pwhash_STRBYTES];
  const auto ops = reducedCost_ ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const auto mem = reducedCost_ ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (crypto_pwhash_str(out, password.data(), password.size(), ops, mem) != 0) return std::nullopt;
  return std::string(out);
}

bool PasswordHasher::verify(const std::string& hash, std::string_view password) {
  ++checks_;
  // An empty hash, which decoyHash() gives when hashing failed, matches nothing.
  if (hash.empty()) return false;
  Slot slot(*this);
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

const std::string& PasswordHasher::decoyHash() {
  // If hash() throws Busy, the flag stays unset and the next call tries again.
  std::call_once(decoyOnce_,
                 [this] { decoy_ = hash(Secrets::randomPassword()).value_or(std::string()); });
  return decoy_;
}

}  // namespace zaviro::devserver
