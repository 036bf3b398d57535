#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaviro::platform {

// What the layout says about one named element.
struct ElementSpec {
  std::string name;
  std::string type;
  std::string action;             // the layout-bound action, empty when none
  std::vector<std::string> args;  // its literal arguments
  std::optional<bool> visible;
  std::optional<std::string> text;
  std::optional<std::string> image;
  std::optional<std::string> key;  // label key of a localised text
  std::optional<double> x;         // a literal horizontal position
  bool hidesText = false;          // an input that shows dots for its text (passwords)
};

struct ScreenSpec {
  std::string name;
  std::vector<ElementSpec> elements;
  const ElementSpec* find(std::string_view element) const;
};

// Reads the screens' QML files (ui/screens/<Name>.qml, shared pieces in
// ui/components/<Type>.qml) for their named elements, literal initial values
// and the actions their controls call, so that the headless host, the tests
// and the program share one description of every screen. Only the QML subset
// the layouts use is understood: objects, property assignments, literal
// values; script blocks are skipped.
class QmlScreenCatalog {
 public:
  static QmlScreenCatalog load(const std::filesystem::path& uiFolder);
  // Parses one screen from text; components are looked up in `components`.
  static ScreenSpec parse(std::string_view screenName, std::string_view qml,
                          const std::map<std::string, std::string>& components = {});

  const ScreenSpec* find(std::string_view screen) const;
  // A shared piece (ui/components/<Name>.qml) read like a screen: the named
  // parts of a list-item template.
  const ScreenSpec* component(std::string_view name) const;
  std::vector<std::string> screenNames() const;
  // Problems found while reading (unbalanced braces, unreadable files).
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::map<std::string, ScreenSpec, std::less<>> screens_;
  std::map<std::string, ScreenSpec, std::less<>> components_;
  std::vector<std::string> problems_;
};

}  // namespace zaviro::platform
