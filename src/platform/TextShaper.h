#pragma once

#include <string>
#include <string_view>

namespace zaviro::platform {

// Prepares Arabic text for a text element. The renderer here (Qt) joins
// letters into their positional forms and orders right-to-left runs itself,
// so the text stays in logical order: pre-shaped presentation forms would be
// reversed a second time. What shaping decides is the look: the default form
// hides the diacritics (tashkeel), and both forms write Arabic-Indic digits:
// every figure the student reads uses them, in a sentence or on its own
// ("٩٤ %", "٠/٣٠"). Text with Latin letters and no Arabic ones (an English
// text, an address) passes unchanged.
class TextShaper {
 public:
  virtual ~TextShaper() = default;
  virtual std::string shape(std::string_view text, bool showTashkeel, bool hinduNumbers) const = 0;

  // The default form.
  std::string display(std::string_view text) const { return shape(text, false, true); }
  // The second form: diacritics shown.
  std::string displayWithTashkeel(std::string_view text) const { return shape(text, true, true); }
};

// The ASCII digits of `text` as Arabic-Indic ones, everything else as it is:
// for figures a screen writes without shaping (a percentage, a count, a date).
std::string indicDigits(std::string_view text);

class LogicalOrderShaper final : public TextShaper {
 public:
  std::string shape(std::string_view text, bool showTashkeel, bool hinduNumbers) const override;
};

}  // namespace zaviro::platform
