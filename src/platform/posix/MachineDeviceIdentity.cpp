/*
 * Produces a UUID-shaped identifier and caches it in id_. id() tries the machine id first; an
 * empty string from there means it is unusable and leads to the data folder, where a stored value
 * is reused or a new one is made and written. The cache keeps the answer the same for the life of
 * the object even when that write fails.
 */
#include "platform/posix/MachineDeviceIdentity.h"

#include <sodium.h>

#include <array>
#include <cctype>

namespace zaviro::platform {

namespace {

// Formats 16 bytes as a version-4-shaped UUID.
std::string asUuid(std::array<unsigned char, 16> bytes) {
  // Sets the version and variant bits: AB in byte 6 becomes 4B, and FF in byte 8 becomes BF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // i counts bytes of two digits each, so the dashes land at text positions 8, 13, 18 and 23,
    // where isUuid() expects them.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[bytes[i] >> 4]);
    out.push_back(hex[bytes[i] & 0x0F]);
  }
  return out;
}

bool isUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace

const std::string& MachineDeviceIdentity::id() {
  if (id_.empty()) id_ = fromMachineId();
  if (id_.empty()) id_ = fromDataFolder();
  return id_;
}

std::string MachineDeviceIdentity::fromMachineId() {
  auto text = files_.readFile(machineIdFile_);
  if (!text) return {};
  std::string machine;
  // Line ends and dashes fall away and case is evened out, so the same id written differently
  // gives the same result.
  for (char c : *text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      machine.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  // 32 hex digits, not all zero (an unset id).
  if (machine.size() != 32 || machine.find_first_not_of('0') == std::string::npos) return {};
  if (sodium_init() < 0) return {};
  std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
  crypto_auth_hmacsha256_state state;
  // The key is the 32 characters of text, not the 16 bytes they spell; changing that, or the
  // application id, would change the identifier of existing devices.
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(machine.data()),
                              machine.size());
  const std::string app = kApplicationId;
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(app.data()),
                                app.size());
  crypto_auth_hmacsha256_final(&state, mac.data());
  std::array<unsigned char, 16> bytes{};
  // The first 16 of the 32 hash bytes are enough for a UUID.
  std::copy_n(mac.begin(), bytes.size(), bytes.begin());
  return asUuid(bytes);
}

std::string MachineDeviceIdentity::fromDataFolder() {
  const auto file = files_.dataFolder() / "device-id";
  if (auto stored = files_.readFile(file)) {
    std::string text = *stored;
    // The file is written with a line end, which would fail the length check of 36.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
      text.pop_back();
    }
    if (isUuid(text)) return text;
    log_.line("The stored device id is unreadable; a new one is made");
  }
  std::array<unsigned char, 16> bytes{};
  if (sodium_init() >= 0) randombytes_buf(bytes.data(), bytes.size());
  std::string id = asUuid(bytes);
  std::string error;
  if (!files_.writeFile(file, id + "\n", error))
    log_.warning("Could not keep the device id: " + error);
  return id;
}

}  // namespace zaviro::platform
