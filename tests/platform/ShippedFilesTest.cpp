// Every file the program loads at run time is where it looks for it, and the
// program's own build target produces it: what `./run` builds is what the
// program loads. The references are read from the files themselves (pages,
// their scripts and styles, QML screens and components, default settings), so
// a new reference is checked without a change here.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "core/GlobalData.h"
#include "database/DatabaseManager.h"
#include "exam/ExamConduction.h"
#include "qotd/QuestionOfTheDay.h"
#include "results/Attempted_Queastion_Detail_Controller.h"

namespace zaviro {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A referring file and the file it names, resolved.
struct Reference {
  fs::path from;
  fs::path file;
};

std::vector<fs::path> filesUnder(const fs::path& folder, const std::string& extension = "") {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension))
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

bool isLocal(const std::string& target) {
  return !target.empty() && target.find(':') == std::string::npos && target[0] != '#';
}

// Scripts, styles and images a page or a style names (src, href, url()).
std::vector<Reference> pageReferences(const fs::path& page) {
  static const std::regex attribute(R"re(\b(?:src|href)\s*=\s*"([^"]*)")re");
  static const std::regex url(R"re(url\(\s*['"]?([^'")]+)['"]?\s*\))re");
  std::vector<Reference> found;
  const std::string text = read(page);
  for (const auto* pattern : {&attribute, &url})
    for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it)
      if (const std::string target = (*it)[1]; isLocal(target))
        found.push_back({page, page.parent_path() / target});
  return found;
}

// The text of the block opened by the brace at `open`, at its own depth only
// (nested blocks and strings left out).
std::string topLevelOf(const std::string& text, std::size_t open) {
  std::string out;
  int depth = 0;
  char quote = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (depth == 1) out += c;
      if (c == '\\') {
        if (depth == 1 && i + 1 < text.size()) out += text[i + 1];
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    if (c == '{' && ++depth == 1) continue;
    if (c == '}' && --depth == 0) break;
    if (depth == 1) out += c;
  }
  return out;
}

// What QML files name: imported folders and scripts, literal image and script
// paths, and the images that components build from a property ("../images/" +
// button.image + ".svg"), for the property's default and every value given to
// it where the component is used.
std::vector<Reference> qmlReferences(const fs::path& uiFolder) {
  static const std::regex importLine(R"re(^\s*import\s+"([^"]+)")re");
  static const std::regex literalPath(R"re("((?:\.\./)*[\w/]+\.(?:svg|png|js|qml))")re");
  static const std::regex builtImage(R"re("\.\./images/"\s*\+\s*(?:\w+\.)?(\w+)\s*\+\s*"\.svg")re");
  std::vector<Reference> found;
  std::map<std::string, std::set<std::string>> imageProperties;  // component -> properties
  const auto files = filesUnder(uiFolder, ".qml");
  for (const auto& file : files) {
    const std::string text = read(file);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (std::regex_search(line, m, importLine))
        found.push_back({file, file.parent_path() / m[1].str()});
    }
    for (std::sregex_iterator it(text.begin(), text.end(), literalPath), end; it != end; ++it)
      found.push_back({file, file.parent_path() / (*it)[1].str()});
    for (std::sregex_iterator it(text.begin(), text.end(), builtImage), end; it != end; ++it)
      imageProperties[file.stem().string()].insert((*it)[1]);
  }
  for (const auto& file : files) {
    const std::string text = read(file);
    const fs::path images = uiFolder / "images";
    for (const auto& [component, properties] : imageProperties) {
      // The component's own defaults, and each use of it.
      std::vector<std::string> blocks;
      if (file.stem() == component) blocks.push_back(topLevelOf(text, text.find('{')));
      const std::regex use("\\b" + component + "\\s*\\{");
      for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it)
        blocks.push_back(
            topLevelOf(text, static_cast<std::size_t>(it->position() + it->length() - 1)));
      for (const auto& block : blocks)
        for (const auto& property : properties) {
          const std::regex value("(?:^|[\\s;{])(?:property\\s+string\\s+)?" + property +
                                 "\\s*:\\s*\"([^\"]*)\"");
          for (std::sregex_iterator it(block.begin(), block.end(), value), end; it != end; ++it)
            if (const std::string name = (*it)[1]; !name.empty())
              found.push_back({file, images / (name + ".svg")});
        }
    }
  }
  return found;
}

// Setting values that name a packaged file.
std::vector<Reference> settingReferences(const fs::path& settings, const fs::path& assets) {
  static const std::regex fileValue(
      R"re(:\s*"([\w/.-]+\.(?:html|json|txt|wav|s3db|js|css|svg))")re");
  std::vector<Reference> found;
  const std::string text = read(settings);
  for (std::sregex_iterator it(text.begin(), text.end(), fileValue), end; it != end; ++it)
    found.push_back({settings, assets / (*it)[1].str()});
  return found;
}

// What the program opens by name in its assets folder.
std::vector<fs::path> programFiles(const fs::path& assets) {
  const auto page = [&](const char* path) { return assets / std::string(path).substr(1); };
  return {page(exam::ExamConduction::pathToFile),
          page(results::Attempted_Queastion_Detail_Controller::PagePath),
          page(qotd::QuestionOfTheDay::PagePath),
          assets / db::DatabaseManager::DatabaseName,
          assets / core::GlobalData{}.ArrabicResourceJsonFileName,
          assets / "settings.json",
          assets / "help.txt",
          assets / "01.wav"};
}

// Every file the program loads from the built assets and the UI folder.
std::vector<Reference> everythingLoaded() {
  const fs::path assets = ZAVIRO_BUILD_ASSETS_DIR;
  std::vector<Reference> all;
  for (const auto& file : programFiles(assets)) all.push_back({"the program", file});
  for (const auto& page : filesUnder(assets / "Conduction"))
    if (page.extension() == ".html" || page.extension() == ".css")
      for (auto& r : pageReferences(page)) all.push_back(std::move(r));
  for (auto& r : qmlReferences(ZAVIRO_SOURCE_UI_DIR)) all.push_back(std::move(r));
  for (auto& r : settingReferences(assets / "settings.json", assets)) all.push_back(std::move(r));
  return all;
}

TEST(ShippedFiles, EveryReferenceIsFoundWhereItIsLoaded) {
  const auto all = everythingLoaded();
  // The readers above find what the pages and screens are known to name.
  const auto names = [&](const std::string& tail) {
    return std::any_of(all.begin(), all.end(), [&](const Reference& r) {
      return r.file.lexically_normal().string().ends_with(tail);
    });
  };
  for (const char* known : {"Conduction/lib/purify.min.js", "Conduction/ItemText.js",
                            "Conduction/ExamConduction.css", "components/theme.js",
                            "images/Logo.svg", "images/ErrorMessageSprite.svg", "host/bridge.js"})
    EXPECT_TRUE(names(known)) << known << " is not among the references read";
  for (const auto& r : all)
    EXPECT_TRUE(fs::exists(r.file))
        << r.from.string() << " names " << r.file.lexically_normal() << ", which is not there";
}

TEST(ShippedFiles, EveryPackagedFileIsCopiedAsItIs) {
  const fs::path source = ZAVIRO_SOURCE_ASSETS_DIR;
  const fs::path built = ZAVIRO_BUILD_ASSETS_DIR;
  for (const auto& file : filesUnder(source)) {
    const fs::path copy = built / fs::relative(file, source);
    ASSERT_TRUE(fs::exists(copy)) << copy << " is missing";
    EXPECT_EQ(read(copy), read(file)) << copy << " differs from " << file;
  }
}

#ifdef ZAVIRO_PROGRAM_TARGET
// Every file in the build graph of the program's target: what ninja makes or
// reads when that target alone is built (order-only steps included).
std::set<std::string> inputsOfProgram() {
  const std::string command = std::string("'") + ZAVIRO_MAKE_PROGRAM +
                              "' -C '" ZAVIRO_BUILD_DIR "' -t graph " ZAVIRO_PROGRAM_TARGET " 2>&1";
  static const std::regex label(R"re(\[label="([^"]+)")re");
  std::string graph;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> chunk{};
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
      graph.append(chunk.data(), n);
    ::pclose(pipe);
  }
  std::set<std::string> inputs;
  for (std::sregex_iterator it(graph.begin(), graph.end(), label), end; it != end; ++it) {
    fs::path p((*it)[1].str());
    if (p.is_relative()) p = fs::path(ZAVIRO_BUILD_DIR) / p;
    inputs.insert(p.lexically_normal().string());
  }
  return inputs;
}

TEST(ShippedFiles, TheProgramsTargetMakesEveryAssetItLoads) {
  if (std::string(ZAVIRO_GENERATOR).find("Ninja") == std::string::npos)
    GTEST_SKIP() << "the build graph is read from ninja";
  const auto inputs = inputsOfProgram();
  ASSERT_FALSE(inputs.empty()) << "ninja listed no inputs of " ZAVIRO_PROGRAM_TARGET;
  const fs::path source = fs::path(ZAVIRO_SOURCE_ASSETS_DIR).lexically_normal();
  const fs::path built = fs::path(ZAVIRO_BUILD_ASSETS_DIR).lexically_normal();
  std::set<fs::path> checked;
  for (const auto& r : everythingLoaded()) {
    const fs::path file = r.file.lexically_normal();
    const fs::path inBuilt = file.lexically_relative(built);
    if (inBuilt.empty() || *inBuilt.begin() == ".." || !checked.insert(file).second) continue;
    // A copied file is made from its source file; a generated one is an output itself.
    const bool copied = fs::exists(source / inBuilt);
    const fs::path made = copied ? source / inBuilt : file;
    EXPECT_TRUE(inputs.count(made.string()) == 1)
        << "building " ZAVIRO_PROGRAM_TARGET " does not make " << file << " (needed by "
        << r.from.string() << ")";
  }
  EXPECT_GT(checked.size(), 5u);
}
#endif

}  // namespace
}  // namespace zaviro
