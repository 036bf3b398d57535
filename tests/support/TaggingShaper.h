#pragma once

#include <string>
#include <string_view>

#include "platform/TextShaper.h"

namespace zaviro::testsupport {

// Marks each text with the shaping form it went through, so a test sees that
// a text was shaped, and how: "[display]" for the default form,
// "[tashkeel]" for the form that shows diacritics.
class TaggingShaper final : public platform::TextShaper {
 public:
  std::string shape(std::string_view text, bool showTashkeel, bool hinduNumbers) const override {
    std::string tag = showTashkeel ? "[tashkeel]" : "[display]";
    if (!hinduNumbers) tag += "[latin digits]";
    return tag + std::string(text);
  }
  static std::string display(std::string_view text) { return "[display]" + std::string(text); }
  static std::string tashkeel(std::string_view text) { return "[tashkeel]" + std::string(text); }
};

}  // namespace zaviro::testsupport
