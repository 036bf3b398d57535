/*
 * Walks UTF-8 text to drop Arabic diacritics and to write ASCII digits as Arabic-Indic ones. The
 * shaper makes two passes: the first decides whether the text is to be left alone, the second
 * builds the output and copies whatever it does not change byte for byte. The digit routine for
 * unshaped figures works on bytes alone and skips that decision. Nothing is kept between calls.
 */
#include "platform/TextShaper.h"

#include <cstdint>

namespace zaviro::platform {

namespace {

// Decodes one UTF-8 code point; invalid bytes come back as themselves so that
// nothing is lost.
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // The bounds test comes first, so a sequence cut off by the end of the text falls through to the
  // single-byte case.
  auto cont = [&](std::size_t k) {
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  };
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  if ((b0 & 0xE0) == 0xC0 && cont(1)) {
    // The lead byte gives the high bits, the next one six more: C3 A9 becomes (3 << 6) | 0x29 =
    // 0xE9.
    cp = ((b0 & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
    return 2;
  }
  if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    cp = ((b0 & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
         (static_cast<unsigned char>(s[i + 2]) & 0x3F);
    return 3;
  }
  if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    cp = ((b0 & 0x07) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 12) |
         ((static_cast<unsigned char>(s[i + 2]) & 0x3F) << 6) |
         (static_cast<unsigned char>(s[i + 3]) & 0x3F);
    return 4;
  }
  cp = 0xFFFFFFFF;  // not a code point: copy the byte through
  return 1;
}

bool isDiacritic(char32_t cp) {
  return (cp >= 0x064B && cp <= 0x065F) || cp == 0x0670;
}

// Arabic-Indic digits (U+0660 to U+0669) are left out, so a text holding only those does not count
// as Arabic.
bool isArabicLetter(char32_t cp) {
  return (cp >= 0x0620 && cp <= 0x064A) || (cp >= 0x0671 && cp <= 0x06D3) ||
         (cp >= 0xFB50 && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF);
}

bool isLatinLetter(char32_t cp) {
  return (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z') || (cp >= 0x00C0 && cp <= 0x024F);
}

}  // namespace

std::string indicDigits(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  // Bytes of longer UTF-8 sequences are never '0' to '9', so they pass whole. '7' gives U+0667,
  // written as D9 A7.
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      const char32_t hindu = 0x0660 + static_cast<char32_t>(c - '0');  // two bytes in UTF-8
      out.push_back(static_cast<char>(0xC0 | (hindu >> 6)));
      out.push_back(static_cast<char>(0x80 | (hindu & 0x3F)));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string LogicalOrderShaper::shape(std::string_view text, bool showTashkeel,
                                      bool hinduNumbers) const {
  bool arabic = false;
  bool latin = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    i += decode(text, i, cp);
    if (isArabicLetter(cp)) {
      // One Arabic letter settles it, whatever Latin letters stand beside it: the digits of a
      // mixed text are converted.
      arabic = true;
      break;
    }
    latin = latin || isLatinLetter(cp);
  }
  // English texts keep their own digits; a bare figure ("94 %", "0/30")
  // reads as the Arabic text around it does.
  if (!arabic && latin) return std::string(text);

  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    const std::size_t n = decode(text, i, cp);
    if (!showTashkeel && isDiacritic(cp)) {
      i += n;
      continue;
    }
    if (hinduNumbers && cp >= U'0' && cp <= U'9') {
      const char32_t hindu = 0x0660 + (cp - U'0');  // two bytes in UTF-8
      out.push_back(static_cast<char>(0xC0 | (hindu >> 6)));
      out.push_back(static_cast<char>(0x80 | (hindu & 0x3F)));
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace zaviro::platform
