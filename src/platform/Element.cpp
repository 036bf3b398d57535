/*
 * Turns an element's loosely typed properties into typed values. The getters read through the
 * virtual get() and fall back to a default when the variant holds another type.
 */
#include "platform/Element.h"

#include <cstdio>

namespace zaviro::platform {

std::string Color::toHex() const {
  // Nine characters and the closing null.
  char buffer[10];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", r, g, b, a);
  return buffer;
}

std::optional<Color> Color::fromHex(std::string_view text) {
  // The length check comes first, so the fixed offsets below stay in range.
  if (text.size() != 9 || text[0] != '#') return std::nullopt;
  auto hex = [&](std::size_t i) -> int {
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int hi = digit(text[i]), lo = digit(text[i + 1]);
    return (hi < 0 || lo < 0) ? -1 : hi * 16 + lo;
  };
  // "#FF800040" gives 255, 128, 0 and 64; -1 marks a bad pair, as no byte is negative.
  int r = hex(1), g = hex(3), b = hex(5), a = hex(7);
  if (r < 0 || g < 0 || b < 0 || a < 0) return std::nullopt;
  return Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
               static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)};
}

std::string Element::text() const {
  auto v = get(prop::text);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

bool Element::visible() const {
  auto v = get(prop::visible);
  if (auto* b = std::get_if<bool>(&v)) return *b;
  // Unset counts as shown.
  return true;
}

std::string Element::image() const {
  auto v = get(prop::image);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

std::optional<Color> Element::color() const {
  auto v = get(prop::color);
  if (auto* s = std::get_if<std::string>(&v)) return Color::fromHex(*s);
  return std::nullopt;
}

double Element::number(std::string_view property) const {
  auto v = get(property);
  if (auto* d = std::get_if<double>(&v)) return *d;
  // A bool reads as 1 or 0; text, even "0.5", reads as 0.
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
  return 0.0;
}

}  // namespace zaviro::platform
