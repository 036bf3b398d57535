#include "PasswordHasher.h"

#include <sodium.h>

#include <mutex>

#include "Secrets.h"

namespace zaviro::devserver {

namespace {

struct Slot {
  explicit Slot(std::counting_semaphore<4>& s) : s_(s) { s_.acquire(); }
  ~Slot() { s_.release(); }
  std::counting_semaphore<4>& s_;
};

}  // namespace

std::optional<std::string> PasswordHasher::hash(std::string_view password) {
  Slot slot(slots_);
  char out[crypto_pwhash_STRBYTES];
  const auto ops = reducedCost_ ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const auto mem = reducedCost_ ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (crypto_pwhash_str(out, password.data(), password.size(), ops, mem) != 0) return std::nullopt;
  return std::string(out);
}

bool PasswordHasher::verify(const std::string& hash, std::string_view password) {
  ++checks_;
  if (hash.empty()) return false;
  Slot slot(slots_);
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

const std::string& PasswordHasher::decoyHash() {
  std::call_once(decoyOnce_,
                 [this] { decoy_ = hash(Secrets::randomPassword()).value_or(std::string()); });
  return decoy_;
}

}  // namespace zaviro::devserver
