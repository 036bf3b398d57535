/*
 * Makes the server's random values with libsodium and turns mailed codes into keyed hashes. A code
 * from code() carries a hyphen, so both it and what a user types go through normaliseCode before
 * codeHash, or the two hashes would differ. The key for codeHash comes from loadOrMakeKey and must
 * stay the same file, since a new key makes stored hashes unmatchable.
 */
#include "Secrets.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace zaviro::devserver {

namespace {
// 31 symbols, without 0, 1, I, L and O. Upper case only, because normaliseCode raises what is
// typed.
constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr std::string_view kPasswordAlphabet =
    "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// sodium_bin2hex also writes a closing NUL, so 32 bytes need 65 characters, and the last is
// dropped.
std::string toHex(const unsigned char* bytes, std::size_t n) {
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}
}  // namespace

// sodium_init gives 1 when it has already run, which counts as success too.
bool Secrets::initialise() {
  return sodium_init() >= 0;
}

std::string Secrets::code() {
  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (i == 4) out.push_back('-');
    out.push_back(
        kCodeAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kCodeAlphabet.size()))]);
  }
  return out;
}

std::string Secrets::normaliseCode(std::string_view typed) {
  std::string out;
  for (char c : typed) {
    if (c == '-' || c == ' ' || c == '\t') continue;
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

std::string Secrets::codeHash(std::string_view key, std::string_view normalisedCode) {
  unsigned char digest[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                              key.size());
  crypto_auth_hmacsha256_update(
      &state, reinterpret_cast<const unsigned char*>(normalisedCode.data()), normalisedCode.size());
  crypto_auth_hmacsha256_final(&state, digest);
  return toHex(digest, sizeof digest);
}

std::optional<std::string> Secrets::loadOrMakeKey(const std::filesystem::path& path,
                                                  std::string& error) {
  constexpr std::size_t kBytes = crypto_auth_hmacsha256_KEYBYTES;
  std::string key(kBytes, '\0');
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      randombytes_buf(key.data(), kBytes);
      const bool written =
          ::write(fd, key.data(), kBytes) == static_cast<ssize_t>(kBytes) && ::fsync(fd) == 0;
      ::close(fd);
      if (written) return key;
      ::unlink(path.c_str());
      error = "cannot write the key " + path.string();
      return std::nullopt;
    }
  }
  if (fd < 0) {
    error = "cannot open the key " + path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  ::fchmod(fd, 0600);
  const ssize_t n = ::read(fd, key.data(), kBytes);
  // One more byte is asked for to prove the file ends there: 31 bytes and 33 bytes are both
  // refused.
  char extra = 0;
  const bool whole = n == static_cast<ssize_t>(kBytes) && ::read(fd, &extra, 1) == 0;
  ::close(fd);
  if (!whole) {
    error = "the key " + path.string() + " is damaged (it must hold " + std::to_string(kBytes) +
            " bytes)";
    return std::nullopt;
  }
  return key;
}

std::string Secrets::randomPassword() {
  std::string out;
  for (int i = 0; i < 20; ++i)
    out.push_back(kPasswordAlphabet[randombytes_uniform(
        static_cast<std::uint32_t>(kPasswordAlphabet.size()))]);
  return out;
}

std::int64_t Secrets::randomId(std::int64_t lo, std::int64_t hi) {
  // Needs lo <= hi and a difference that fits in 64 signed bits. For 1 to 6 the span is 6 and
  // limit is UINT64_MAX - 3, a multiple of 6, so each remainder is equally likely.
  const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
  std::uint64_t r = 0;
  // rejection sampling keeps the draw uniform
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  do {
    randombytes_buf(&r, sizeof r);
  } while (r >= limit);
  return lo + static_cast<std::int64_t>(r % span);
}

std::string Secrets::randomToken() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  return toHex(bytes, sizeof bytes);
}

bool Secrets::equalConstantTime(std::string_view a, std::string_view b) {
  // sodium_memcmp compares equal lengths only; the early return reveals the length, not the
  // content.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zaviro::devserver
