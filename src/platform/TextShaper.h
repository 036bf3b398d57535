#pragma once

#include <string>
#include <string_view>

namespace zaviro::platform {

// Prepares Arabic text for a text element. The renderer here (Qt) joins
// letters into their positional forms and orders right-to-left runs itself,
// so the text stays in logical order: pre-shaped presentation forms would be
// reversed a second time. What shaping decides is the look: the default form
// hides the diacritics (tashkeel), and both forms write Arabic-Indic digits in
// Arabic text. Text without Arabic letters passes unchanged.
class TextShaper {
 public:
  virtual ~TextShaper() = default;
  virtual std::string shape(std::string_view text, bool showTashkeel, bool hinduNumbers) const = 0;

  // The default form.
  std::string display(std::string_view text) const { return shape(text, false, true); }
  // The second form: diacritics shown.
  std::string displayWithTashkeel(std::string_view text) const { return shape(text, true, true); }
};

class LogicalOrderShaper final : public TextShaper {
 public:
  std::string shape(std::string_view text, bool showTashkeel, bool hinduNumbers) const override;
};

}  // namespace zaviro::platform
