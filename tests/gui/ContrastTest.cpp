// The theme's colours against each other, computed from the palette file and
// the button sprites (not from pictures): text on the light surfaces and
// labels on the button faces reach 4.5:1, large text 3:1, and the focus
// ring 3:1 on every background it can sit on. Every colour a QML text is
// drawn in is one of the text colours checked here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace zaviro::testsupport {
namespace {

const std::filesystem::path kUi = ZAVIRO_SOURCE_UI_DIR;

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> palette() {
  std::map<std::string, std::string> colours;
  const std::string text = readAll(kUi / "components" / "theme.js");
  const std::regex line(R"re(var\s+(\w+)\s*=\s*"#([0-9A-Fa-f]{6})")re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator();
       ++it) {
    colours[(*it)[1]] = (*it)[2];
  }
  return colours;
}

double luminance(const std::string& hex) {
  double channel[3];
  for (int i = 0; i < 3; ++i) {
    const double c = std::stoi(hex.substr(static_cast<std::size_t>(i) * 2, 2), nullptr, 16) / 255.0;
    channel[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * channel[0] + 0.7152 * channel[1] + 0.0722 * channel[2];
}

double contrast(const std::string& a, const std::string& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Pair {
  const char* foreground;
  const char* background;
  double least;  // 4.5 text, 3 large text and focus rings
};

// Text colours on the surfaces they are used on, labels on button faces, and
// the ring's two lines on the backgrounds around controls.
const std::vector<Pair>& pairs() {
  static const std::vector<Pair> table = {
      {"ink", "paper", 4.5},       {"ink", "sand", 4.5},       {"ink", "card", 4.5},
      {"ink", "white", 4.5},       {"inkSoft", "paper", 4.5},  {"inkSoft", "sand", 4.5},
      {"inkSoft", "card", 4.5},    {"inkSoft", "white", 4.5},  {"night", "paper", 4.5},
      {"night", "sand", 4.5},      {"night", "card", 4.5},     {"tealDark", "paper", 4.5},
      {"tealDark", "sand", 4.5},   {"tealDark", "card", 4.5},  {"red", "card", 4.5},
      {"green", "card", 4.5},      {"red", "white", 4.5},      {"orangeDark", "card", 4.5},
      {"orangeDark", "sand", 4.5}, {"white", "orange", 4.5},   {"white", "orangeDark", 4.5},
      {"white", "teal", 4.5},      {"white", "tealDark", 4.5}, {"white", "green", 4.5},
      {"white", "red", 4.5},       {"white", "violet", 4.5},   {"white", "facebook", 4.5},
      {"white", "night", 4.5},     {"focusInner", "paper", 3}, {"focusInner", "sand", 3},
      {"focusInner", "card", 3},   {"focusInner", "white", 3}, {"focusOuter", "night", 3},
      {"focusOuter", "orange", 3}, {"focusOuter", "teal", 3},  {"focusOuter", "tealDark", 3},
      {"focusOuter", "red", 3},
  };
  return table;
}

TEST(Contrast, ThePalettesPairsReachTheirLevel) {
  const auto colours = palette();
  std::ostringstream report;
  report << "| text | background | contrast | needed |\n|---|---|---|---|\n";
  for (const Pair& p : pairs()) {
    ASSERT_TRUE(colours.count(p.foreground)) << p.foreground;
    ASSERT_TRUE(colours.count(p.background)) << p.background;
    const double ratio = contrast(colours.at(p.foreground), colours.at(p.background));
    report << "| " << p.foreground << " | " << p.background << " | "
           << std::round(ratio * 100) / 100 << ":1 | " << p.least << ":1 |\n";
    EXPECT_GE(ratio, p.least) << p.foreground << " on " << p.background;
  }
  std::ofstream(std::filesystem::path(ZAVIRO_TEST_BINARY_DIR) / "contrast-table.md")
      << report.str();
}

// The dialogs' buttons are sprites: their faces, top to bottom of the
// gradient, carry a white label.
TEST(Contrast, TheButtonSpritesCarryAWhiteLabel) {
  const std::regex stop(R"re(stop-color="#([0-9A-Fa-f]{6})")re");
  for (const char* sprite : {"ErrorMessageSprite", "SuccessMessageSprite"}) {
    const std::string text = readAll(kUi / "images" / (std::string(sprite) + ".svg"));
    int stops = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), stop);
         it != std::sregex_iterator(); ++it, ++stops) {
      EXPECT_GE(contrast("FFFFFF", (*it)[1]), 4.5) << sprite << " #" << (*it)[1];
    }
    EXPECT_GT(stops, 0) << sprite;
  }
}

// A text drawn in a palette colour uses one whose pairs are checked above: a
// new text in, say, the button teal on the sand fails here.
TEST(Contrast, EveryTextIsDrawnInACheckedTextColour) {
  std::set<std::string> checked;
  for (const Pair& p : pairs()) {
    if (p.least >= 4.5) checked.insert(p.foreground);
  }
  const std::regex opens(R"re(^\s*([A-Z]\w*)\s*\{)re");
  const std::regex colour(R"re(^\s*color:\s*Theme\.(\w+))re");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kUi)) {
    if (entry.path().extension() != ".qml") continue;
    std::ifstream in(entry.path());
    std::vector<std::string> stack;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      std::smatch m;
      bool opened = false;
      if (std::regex_search(line, m, opens)) {
        stack.push_back(m[1]);
        opened = true;
      }
      if (std::regex_search(line, m, colour) && !stack.empty() &&
          (stack.back() == "Text" || stack.back() == "LocalizedText")) {
        EXPECT_TRUE(checked.count(m[1]))
            << entry.path().filename().string() << ":" << number << " draws text in Theme." << m[1];
      }
      const auto count = [&](char c) {
        return static_cast<int>(std::count(line.begin(), line.end(), c));
      };
      for (int i = count('{') - (opened ? 1 : 0); i > 0; --i) stack.push_back("?");
      for (int i = count('}'); i > 0 && !stack.empty(); --i) stack.pop_back();
    }
  }
}

}  // namespace
}  // namespace zaviro::testsupport
