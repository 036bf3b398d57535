#include "Secrets.h"

#include <sodium.h>

#include <cctype>

namespace zaviro::devserver {

namespace {
constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr std::string_view kPasswordAlphabet =
    "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";

std::string toHex(const unsigned char* bytes, std::size_t n) {
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}
}  // namespace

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

std::string Secrets::codeHash(std::string_view normalisedCode) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest,
                     reinterpret_cast<const unsigned char*>(normalisedCode.data()),
                     normalisedCode.size(), nullptr, 0);
  return toHex(digest, sizeof digest);
}

std::string Secrets::randomPassword() {
  std::string out;
  for (int i = 0; i < 20; ++i)
    out.push_back(kPasswordAlphabet[randombytes_uniform(
        static_cast<std::uint32_t>(kPasswordAlphabet.size()))]);
  return out;
}

std::int64_t Secrets::randomId(std::int64_t lo, std::int64_t hi) {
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
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zaviro::devserver
