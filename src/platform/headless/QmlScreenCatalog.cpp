/*
 * Reads a folder of QML files and reduces each to a flat list of named elements. Text becomes
 * tokens, tokens become a tree of objects, and Collector walks the tree depth-first to write the
 * specs, expanding component files in place on the way. Expressions are not evaluated: specs are
 * filled from literals, and script blocks are skipped. Parse errors travel as exceptions up to
 * load(), which notes them as problems and goes on with the next file.
 */
#include "platform/headless/QmlScreenCatalog.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zaviro::platform {

namespace {

enum class Tok { Ident, String, Number, Punct, End };

// A line break can end a value in QML, so a token remembers whether one came before it. For a
// string, text holds the content without its quotes.
struct Token {
  Tok kind;
  std::string text;
  bool newlineBefore = false;
};

// Splits QML into identifiers, strings, numbers and punctuation; comments
// vanish, string escapes are resolved.
std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  bool newline = false;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\n') {
      newline = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      // The newline itself is left for the next round, so a comment at the end of a line does not
      // hide the line break.
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      auto end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
      continue;
    }
    // The flag goes to the first token after the break and is then cleared: with a on one line and
    // b c on the next, only b carries it.
    Token t{Tok::Punct, {}, newline};
    newline = false;
    if (c == '"' || c == '\'' || c == '`') {
      const char quote = c;
      ++i;
      std::string text;
      while (i < s.size() && s[i] != quote) {
        if (s[i] == '\\' && i + 1 < s.size()) {
          char e = s[i + 1];
          text.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
          i += 2;
        } else {
          text.push_back(s[i++]);
        }
      }
      ++i;
      t.kind = Tok::String;
      t.text = std::move(text);
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
      std::size_t j = i;
      while (j < s.size() &&
             (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == '$'))
        ++j;
      t.kind = Tok::Ident;
      t.text = std::string(s.substr(i, j - i));
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '-' && i + 1 < s.size() &&
                std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      // A minus directly before a digit belongs to the number, so -12.5 is one token; the x check
      // in Collector accepts only a single number token.
      std::size_t j = i + 1;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      t.kind = Tok::Number;
      t.text = std::string(s.substr(i, j - i));
      i = j;
    } else {
      t.text = std::string(1, c);
      ++i;
    }
    out.push_back(std::move(t));
  }
  // The End token keeps the list from being empty, so peek() and next() can clamp to the last
  // index and go on returning End.
  out.push_back(Token{Tok::End, {}, true});
  return out;
}

// The parser tells a child object (Item {) from a grouped property (anchors {) by the capital
// alone. Only the first letter of a dotted name is looked at.
bool isTypeName(const std::string& ident) {
  return !ident.empty() && std::isupper(static_cast<unsigned char>(ident[0]));
}

// One object of the tree. Children also hold the objects given as property values, in the order
// they appear in the text.
struct ParsedObject {
  std::string type;
  std::map<std::string, std::vector<Token>> values;  // literal-ish values by property
  std::vector<ParsedObject> children;
};

// Recursive descent over the tokens of one document. Text it cannot place raises
// std::runtime_error.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  // Returns the first object and does not read what follows it. A file with nothing but imports
  // gives an object with an empty type and no children.
  ParsedObject document() {
    ParsedObject root;
    while (peek().kind != Tok::End) {
      if (peek().kind == Tok::Ident && (peek().text == "import" || peek().text == "pragma")) {
        skipLine();
        continue;
      }
      if (peek().kind == Tok::Ident && isTypeName(peek().text)) {
        std::string type = qualifiedName();
        expect("{");
        ParsedObject object = body(type);
        return object;
      }
      throw std::runtime_error("unexpected '" + peek().text + "' at top level");
    }
    return root;
  }

 private:
  const Token& peek(std::size_t k = 0) const { return t_[std::min(pos_ + k, t_.size() - 1)]; }
  Token next() { return t_[std::min(pos_++, t_.size() - 1)]; }
  bool at(std::string_view punct, std::size_t k = 0) const {
    return peek(k).kind == Tok::Punct && peek(k).text == punct;
  }
  void expect(std::string_view punct) {
    if (!at(punct))
      throw std::runtime_error("expected '" + std::string(punct) + "' before '" + peek().text +
                               "'");
    ++pos_;
  }
  void skipLine() {
    // Step over the keyword first: it usually starts a line itself, and the loop would stop on it
    // at once.
    ++pos_;
    while (peek().kind != Tok::End && !peek().newlineBefore) ++pos_;
  }
  std::string qualifiedName() {
    std::string name = next().text;
    while (at(".") && peek(1).kind == Tok::Ident) {
      ++pos_;
      name += "." + next().text;
    }
    return name;
  }
  // Skips a balanced (), [] or {} group starting at the current token.
  std::vector<Token> group() {
    std::vector<Token> tokens;
    int depth = 0;
    // The three bracket kinds share one depth count: (a[0]) runs 1, 2, 1, 0 and ends with the last
    // bracket. The test comes last so that the opening bracket is taken first.
    do {
      const Token& tk = peek();
      if (tk.kind == Tok::End) throw std::runtime_error("unbalanced brackets");
      if (tk.kind == Tok::Punct && (tk.text == "(" || tk.text == "[" || tk.text == "{")) ++depth;
      if (tk.kind == Tok::Punct && (tk.text == ")" || tk.text == "]" || tk.text == "}")) --depth;
      tokens.push_back(next());
    } while (depth > 0);
    return tokens;
  }
  // An expression running to the end of its line or a ';'.
  std::vector<Token> expression() {
    std::vector<Token> tokens;
    // The value may begin on the line after the colon; only from its second token on can a line
    // break end it.
    bool first = true;
    while (peek().kind != Tok::End) {
      if (!first && peek().newlineBefore) {
        // A line that ends in an operator continues on the next one.
        const Token& last = tokens.back();
        // ... or when the next line starts with one.
        bool continues =
            (last.kind == Tok::Punct &&
             std::string_view("+-*/%&|?:=<>!,.(").find(last.text) != std::string_view::npos) ||
            (peek().kind == Tok::Punct &&
             std::string_view("+*/%&|?:=<>!,.").find(peek().text) != std::string_view::npos);
        if (!continues) break;
      }
      // This brace closes the surrounding object and is left for body(). Brackets within the value
      // are taken whole by group(), so line breaks and semicolons inside them do not end it.
      if (at(";") || at("}")) break;
      if (at("(") || at("[") || at("{")) {
        auto g = group();
        tokens.insert(tokens.end(), g.begin(), g.end());
      } else {
        tokens.push_back(next());
      }
      first = false;
    }
    if (at(";")) ++pos_;
    return tokens;
  }

  // Expects the opening brace to be consumed already and consumes the matching closing one.
  // Keywords are tested before plain names, because they would otherwise be read as property
  // names.
  ParsedObject body(const std::string& type) {
    ParsedObject object;
    object.type = type;
    while (!at("}")) {
      if (peek().kind == Tok::End) throw std::runtime_error("unbalanced braces in " + type);
      if (at(";")) {
        ++pos_;
        continue;
      }
      if (peek().kind != Tok::Ident) throw std::runtime_error("unexpected '" + peek().text + "'");
      const std::string word = peek().text;
      if (word == "function") {
        while (!at("{")) next();
        group();
        continue;
      }
      if (word == "signal" || word == "enum") {
        // Takes the keyword and the name; a signal may stand without a parameter list, so the
        // group is optional.
        next();
        next();
        if (at("(") || at("{")) group();
        continue;
      }
      if (word == "component" && peek(1).kind == Tok::Ident && at(":", 2)) {
        next();
        next();
        next();
        std::string inlineType = qualifiedName();
        expect("{");
        body(inlineType);  // inline components are not elements of this screen
        continue;
      }
      bool declaration = false;
      while (peek().kind == Tok::Ident &&
             (peek().text == "readonly" || peek().text == "required" || peek().text == "default")) {
        next();
      }
      if (peek().text == "property") {
        next();
        next();         // type
        if (at("<")) {  // list<Item>
          while (!at(">")) next();
          next();
        }
        declaration = true;
      }
      std::string name = qualifiedName();
      if (!declaration && peek().kind == Tok::Ident && peek().text == "on" && isTypeName(name)) {
        next();  // Behavior on x { ... }
        qualifiedName();
      }
      if (at("{")) {
        ++pos_;
        if (isTypeName(name)) {
          object.children.push_back(body(name));
        } else {
          // Values set in a group such as anchors { fill: parent } are dropped, while the dotted
          // form anchors.fill is stored under its full name.
          skipGroupedProperty();
        }
        continue;
      }
      if (declaration && !at(":")) {  // property int count
        if (at(";")) ++pos_;
        continue;
      }
      expect(":");
      // An object used as a value, as in delegate: Item {, becomes a child, so named elements
      // inside it are collected too. The look-ahead must reach the brace, since an expression such
      // as Text.AlignHCenter also starts with a capital.
      if (peek().kind == Tok::Ident && isTypeName(peek().text) &&
          (at("{", 1) || (at(".", 1) && peek(2).kind == Tok::Ident && at("{", 3)))) {
        std::string valueType = qualifiedName();
        expect("{");
        object.children.push_back(body(valueType));
        continue;
      }
      if (at("{")) {
        group();  // script block
        continue;
      }
      // A second assignment to the same name replaces the first. Objects inside a list value stay
      // plain tokens here and do not become children.
      object.values[name] = expression();
    }
    ++pos_;  // '}'
    return object;
  }

  void skipGroupedProperty() {
    // Starts at 1 because body() has already taken the opening brace; group() would need to see
    // it.
    int depth = 1;
    while (depth > 0) {
      if (peek().kind == Tok::End) throw std::runtime_error("unbalanced braces");
      if (at("{")) ++depth;
      if (at("}")) --depth;
      ++pos_;
    }
  }

  std::vector<Token> t_;
  std::size_t pos_ = 0;
};

// Only a lone string token counts: "Play" gives its text, but "a" + b has three tokens and gives
// nullopt.
std::optional<std::string> literalString(const std::vector<Token>& value) {
  if (value.size() == 1 && value[0].kind == Tok::String) return value[0].text;
  return std::nullopt;
}

// A binding such as a && b gives nullopt, not false; HeadlessScreenHost then falls back to
// visible.
std::optional<bool> literalBool(const std::vector<Token>& value) {
  if (value.size() == 1 && value[0].kind == Tok::Ident) {
    if (value[0].text == "true") return true;
    if (value[0].text == "false") return false;
  }
  return std::nullopt;
}

// Brackets and commas fall away, so ["a", 3, true] gives a, 3 and true, each as text.
std::vector<std::string> literalList(const std::vector<Token>& value) {
  std::vector<std::string> items;
  for (const auto& tk : value) {
    if (tk.kind == Tok::String || tk.kind == Tok::Number) items.push_back(tk.text);
    if (tk.kind == Tok::Ident && (tk.text == "true" || tk.text == "false"))
      items.push_back(tk.text);
  }
  return items;
}

// Writes specs into the caller's vector, a parent before its children. It holds references only,
// so the component map and the vector must outlive it.
class Collector {
 public:
  Collector(const std::map<std::string, std::string>& components, std::vector<ElementSpec>& out)
      : components_(components), out_(out) {}

  void collect(const ParsedObject& object, int depth) {
    // Depth grows with nesting as well as with expansion, so two component files that use each
    // other end here instead of recursing without limit.
    if (depth > 32) throw std::runtime_error("components nest too deeply");
    auto component = components_.find(object.type);
    if (component == components_.end()) {
      collectPlain(object, depth);
      return;
    }
    // Expand the component: its root takes the instance's assignments, and
    // its children come before the instance's own.
    ParsedObject root = Parser(tokenize(component->second)).document();
    // The instance wins: if the component file has text: "A" and the instance says text: "B", the
    // spec gets B.
    for (const auto& [k, v] : object.values) root.values[k] = v;
    for (const auto& child : object.children) root.children.push_back(child);
    if (root.type == object.type) {  // a file naming itself: stop the expansion
      collectPlain(root, depth);
      return;
    }
    // The root may itself be a component, so it goes through the lookup again.
    collect(root, depth + 1);
  }

 private:
  void collectPlain(const ParsedObject& object, int depth) {
    ElementSpec spec;
    spec.type = object.type;
    auto value = [&](const char* key) -> const std::vector<Token>* {
      auto it = object.values.find(key);
      return it == object.values.end() ? nullptr : &it->second;
    };
    if (auto* v = value("objectName")) spec.name = literalString(*v).value_or("");
    if (auto* v = value("key")) spec.key = literalString(*v);
    // A text known only by its key still gets a name to be found by: key "title" gives
    // label:title.
    if (spec.name.empty() && spec.key) spec.name = "label:" + *spec.key;
    if (!spec.name.empty()) {
      if (auto* v = value("action")) spec.action = literalString(*v).value_or("");
      if (auto* v = value("actionArgs")) spec.args = literalList(*v);
      if (auto* v = value("visible")) spec.visible = literalBool(*v);
      if (auto* v = value("text")) spec.text = literalString(*v);
      if (auto* v = value("image")) spec.image = literalString(*v);
      if (auto* v = value("x"); v != nullptr && v->size() == 1 && (*v)[0].kind == Tok::Number) {
        spec.x = std::strtod((*v)[0].text.c_str(), nullptr);
      }
      if (auto* v = value("password")) spec.hidesText = literalBool(*v).value_or(false);
      out_.push_back(std::move(spec));
    }
    // Children are visited even if this object had no name and gave no spec, so an unnamed
    // container does not hide them.
    for (const auto& child : object.children) collect(child, depth + 1);
  }

  const std::map<std::string, std::string>& components_;
  std::vector<ElementSpec>& out_;
};

// Gives nullopt if the file cannot be opened; an empty file gives an empty string.
std::optional<std::string> readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// The first match wins, which for equal names is the outer element, as parents are listed before
// their children.
const ElementSpec* ScreenSpec::find(std::string_view element) const {
  for (const auto& e : elements) {
    if (e.name == element) return &e;
  }
  return nullptr;
}

ScreenSpec QmlScreenCatalog::parse(std::string_view screenName, std::string_view qml,
                                   const std::map<std::string, std::string>& components) {
  ScreenSpec screen;
  screen.name = std::string(screenName);
  ParsedObject root = Parser(tokenize(qml)).document();
  Collector(components, screen.elements).collect(root, 0);
  return screen;
}

QmlScreenCatalog QmlScreenCatalog::load(const std::filesystem::path& uiFolder) {
  QmlScreenCatalog catalog;
  std::map<std::string, std::string> components;
  // With an error code a missing folder gives an empty loop instead of an exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(uiFolder / "components", ec)) {
    if (entry.path().extension() != ".qml") continue;
    if (auto text = readWhole(entry.path())) components[entry.path().stem().string()] = *text;
  }
  // Parsing starts only after the component texts are gathered, because components may use one
  // another whatever order the folder lists them in.
  for (const auto& [name, text] : components) {
    try {
      catalog.components_.emplace(name, parse(name, text, components));
    } catch (const std::exception& e) {
      catalog.problems_.push_back("component " + name + ": " + e.what());
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(uiFolder / "screens", ec)) {
    if (entry.path().extension() != ".qml") continue;
    const std::string name = entry.path().stem().string();
    auto text = readWhole(entry.path());
    if (!text) {
      catalog.problems_.push_back(name + ": unreadable");
      continue;
    }
    try {
      // If parse() throws, nothing is added, so find() returns null for this screen and the host
      // treats it as unknown.
      catalog.screens_.emplace(name, parse(name, *text, components));
    } catch (const std::exception& e) {
      catalog.problems_.push_back(name + ": " + e.what());
    }
  }
  return catalog;
}

// The pointer refers to the catalogue's own entry, so it must not be used after the catalogue is
// gone.
const ScreenSpec* QmlScreenCatalog::find(std::string_view screen) const {
  auto it = screens_.find(screen);
  return it == screens_.end() ? nullptr : &it->second;
}

const ScreenSpec* QmlScreenCatalog::component(std::string_view name) const {
  auto it = components_.find(name);
  return it == components_.end() ? nullptr : &it->second;
}

std::vector<std::string> QmlScreenCatalog::screenNames() const {
  std::vector<std::string> names;
  for (const auto& [name, spec] : screens_) names.push_back(name);
  return names;
}

}  // namespace zaviro::platform
