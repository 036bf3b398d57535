#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zaviro::devserver {

// Random codes, passwords and ids from libsodium's generator, and the hashes
// codes are stored under.
class Secrets {
 public:
  static bool initialise();

  // "K7M2-Q9XD": eight symbols of an alphabet without look-alikes (about 40
  // bits); letters, digits and a hyphen, which the code screens accept.
  static std::string code();
  // Upper case, hyphens and spaces dropped: what the user types as the code.
  static std::string normaliseCode(std::string_view typed);
  // Hex of the HMAC-SHA-256 of the normalised code under the data folder's
  // key: a copied database does not let codes be tried against it.
  static std::string codeHash(std::string_view key, std::string_view normalisedCode);
  // The key in `path` (32 bytes), made with mode 0600 when missing; nullopt
  // with `error` when it cannot be read or made.
  static std::optional<std::string> loadOrMakeKey(const std::filesystem::path& path,
                                                  std::string& error);

  // A password nobody chose: for social accounts.
  static std::string randomPassword();
  // Uniform in [lo, hi].
  static std::int64_t randomId(std::int64_t lo, std::int64_t hi);
  // Hex of 16 random bytes.
  static std::string randomToken();

  static bool equalConstantTime(std::string_view a, std::string_view b);
};

}  // namespace zaviro::devserver
