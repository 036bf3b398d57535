/*
 * Loads a bank of lessons, objectives, passages and items from JSON Lines files, one folder per
 * subject, and stops at the first broken rule. BankFiles::read walks the folders in the order of
 * kFolders and hands each parsed line to a Reader, which checks it alone and appends it to the
 * subject. Rules that join lines wait for Reader::links, run after the subject's last file, so a
 * line may name an id that is defined later. Errors inside a line travel as Broken, errors between
 * lines as a pair of place and text, and read turns both into a Problem. The caller gets either
 * the whole bank or nothing.
 */
#include "content/BankFiles.h"

#include <algorithm>
#include <boost/json.hpp>
#include <fstream>
#include <map>
#include <set>

#include "Subjects.h"
#include "content/ArabicText.h"

namespace zaviro::devserver {

namespace {

namespace json = boost::json;

// Ties a stage number to its folder name on disk; read() and folderOf() both work from this table.
struct Folder {
  std::int32_t stage;
  const char* name;
};
// The order here is the order in which subjects are read and stored in the result. The refusal
// message in read() repeats these names by hand, so a new folder has to be added there as well.
constexpr Folder kFolders[] = {{6, "geometry"},          {7, "algebra"},  {8, "statistics"},
                               {9, "arithmetic"},        {10, "analogy"}, {11, "completion"},
                               {12, "contextual-error"}, {13, "reading"}, {14, "odd-word"}};

// Compared exactly, capitals included. The message in Reader::passage spells the same four names
// and has to change with them.
const char* const kGenres[] = {"science", "history", "society", "literature"};

// The styles of the content server's fraction spans, the only attributes an
// item's markup may carry.
const char* const kFractionStyles[] = {
    "display:inline-block;vertical-align:middle;text-align:center",
    "display:block;border-bottom:solid thin", "display:block"};

// A broken rule, thrown from deep inside a line's reading and caught where
// the line is read.
struct Broken {
  // Holds the rule alone, without a place: the helpers that throw it don't know the line, and
  // read() adds file and number when it catches it.
  std::string rule;
};

// Call it only while a line is being read. The try block around links() catches pairs of place and
// text, not Broken, so a fail() from there would escape read().
[[noreturn]] void fail(std::string rule) {
  throw Broken{std::move(rule)};
}

// Keys of a line, checked against those its kind allows.
void onlyKeys(const json::object& o, std::initializer_list<const char*> allowed) {
  // Refusing unknown keys catches misspellings of optional ones. A mistyped "explanation", for
  // instance, would otherwise pass as an item that has none.
  for (const auto& [key, value] : o) {
    bool known = false;
    for (const char* a : allowed) known = known || key == a;
    if (!known) fail("unknown key \"" + std::string(key) + "\"");
  }
}

// Reads a whole number from lo to hi, both included. An absent optional key gives otherwise as it
// stands, without a range check.
std::int64_t integer(const json::object& o, const char* key, std::int64_t lo, std::int64_t hi,
                     bool required = true, std::int64_t otherwise = 0) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr) {
    if (required) fail(std::string("\"") + key + "\" is missing");
    return otherwise;
  }
  // The parser stores 3.0 or 3e0 as a double, so such spellings are refused even though their
  // value is whole.
  if (!v->is_int64() && !v->is_uint64())
    fail(std::string("\"") + key + "\" must be a whole number");
  const std::int64_t n =
      v->is_int64() ? v->get_int64() : static_cast<std::int64_t>(v->get_uint64());
  // A number above the signed 64-bit maximum has already wrapped to a negative n by the cast.
  // Comparing the unsigned value first judges it by its real size; this relies on hi not being
  // negative, which holds for the callers here.
  if (v->is_uint64() && v->get_uint64() > static_cast<std::uint64_t>(hi))
    fail(std::string("\"") + key + "\" must be from " + std::to_string(lo) + " to " +
         std::to_string(hi));
  if (n < lo || n > hi)
    fail(std::string("\"") + key + "\" must be from " + std::to_string(lo) + " to " +
         std::to_string(hi));
  return n;
}

// Reads a string. An absent optional key comes back as an empty string, while a key that is
// present but blank is still refused unless mayBeEmpty is set.
std::string text(const json::object& o, const char* key, bool mayBeEmpty = false,
                 bool required = true) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr) {
    if (required) fail(std::string("\"") + key + "\" is missing");
    return {};
  }
  if (!v->is_string()) fail(std::string("\"") + key + "\" must be a text");
  std::string s(v->get_string());
  const auto blank = s.find_first_not_of(" \t") == std::string::npos;
  if (blank && !mayBeEmpty) fail(std::string("\"") + key + "\" is empty");
  // Values under the key "text" may span several lines; other fields must stay on one.
  if (s.find_first_of("\n\r") != std::string::npos && key != std::string("text"))
    fail(std::string("\"") + key + "\" holds a line break");
  return s;
}

// Code points of UTF-8 text (the JSON reader has checked the encoding).
std::vector<char32_t> codePoints(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes follow. For ٠, bytes D9 A0, extra is 1: D9 keeps 0x19,
    // shifted left by six bits gives 0x640, and A0 adds 0x20, making U+0660. The size test in the
    // loop keeps a cut-off sequence from reading past the end.
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra && i + k < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

// Both ranges leave out the digit blocks at U+0660 and U+06F0 and the question mark ؟, so a text
// of digits and signs alone does not count as Arabic.
bool arabicLetter(char32_t c) {
  return (c >= 0x0621 && c <= 0x064A) || (c >= 0x0671 && c <= 0x06D3);
}

// The text without its markup and character references.
std::string withoutMarkup(std::string_view s) {
  std::string out;
  bool inTag = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (inTag) {
      if (c == '>') inTag = false;
    } else if (c == '<') {
      inTag = true;
    } else if (c == '&') {
      const auto semi = s.find(';', i);
      // A reference is recognised by a semicolon at most ten bytes after the "&" and becomes one
      // space. The digits of a numeric reference such as &#171; therefore don't count as Latin
      // digits in the text. An "&" without a near semicolon is kept as an ordinary character.
      if (semi != std::string_view::npos && semi - i <= 10) {
        out.push_back(' ');
        i = semi;
      } else {
        out.push_back(c);
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Which kinds of digits a text shows: Latin, Arabic-Indic, Eastern Arabic-Indic.
struct Digits {
  bool latin = false;
  bool indic = false;
  bool eastern = false;
  bool arabic = false;  // any Arabic letter
  void add(std::string_view markup) {
    for (char32_t c : codePoints(withoutMarkup(markup))) {
      latin = latin || (c >= '0' && c <= '9');
      indic = indic || (c >= 0x0660 && c <= 0x0669);
      eastern = eastern || (c >= 0x06F0 && c <= 0x06F9);
      arabic = arabic || arabicLetter(c);
    }
  }
  void check() const {
    // Latin digits are accepted as long as the entry has no Arabic letter, which lets a purely
    // numeric or Latin entry through.
    if (arabic && latin) fail("Latin digits in Arabic text (write ٠١٢٣٤٥٦٧٨٩)");
    // This clash is refused even without letters, since the two sets look nearly the same on
    // screen but are different characters.
    if (indic && eastern) fail("digits of two kinds (٠١٢… and ۰۱۲…) in one entry");
  }
};

void checkDigits(std::initializer_list<std::string_view> texts) {
  Digits d;
  for (auto t : texts) d.add(t);
  d.check();
}

// Only <b>, <u>, <i>, <br> and the fraction spans, properly nested.
void checkMarkup(std::string_view s, const char* key) {
  std::vector<std::string> open;
  const std::string where = std::string(" in \"") + key + "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The loop jumps to the end of each tag it reads, so a ">" met here belongs to none. A
    // comparison sign in the text therefore has to be written as a character reference.
    if (s[i] == '>') fail("bad markup" + where + ": a \">\" outside a tag");
    if (s[i] != '<') continue;
    const auto end = s.find('>', i);
    if (end == std::string_view::npos) fail("bad markup" + where + ": a \"<\" without \">\"");
    std::string tag(s.substr(i + 1, end - i - 1));
    i = end;
    if (tag == "br" || tag == "br/" || tag == "br /") continue;
    if (!tag.empty() && tag[0] == '/') {
      const std::string name = tag.substr(1);
      if (open.empty() || open.back() != name)
        fail("bad markup" + where + ": </" + name + "> closes nothing open");
      open.pop_back();
      continue;
    }
    if (tag == "b" || tag == "u" || tag == "i") {
      open.push_back(tag);
      continue;
    }
    bool fraction = false;
    for (const char* style : kFractionStyles)
      fraction = fraction || tag == std::string("span style=\"") + style + "\"";
    if (fraction) {
      // Pushed without its style, because the closing tag is a bare </span>.
      open.push_back("span");
      continue;
    }
    fail("bad markup" + where + ": <" + tag +
         "> is not allowed (only <b>, <u>, <i>, <br> and "
         "the fraction spans)");
  }
  if (!open.empty()) fail("bad markup" + where + ": <" + open.back() + "> is never closed");
}

// Sentences of a text: ends of sentence (".", "؟", "!") before a space or
// the end, outside quotations «…» and not part of an ellipsis.
int sentences(std::string_view markup) {
  const std::string text = withoutMarkup(markup);
  int n = 0;
  int quoted = 0;
  const auto points = codePoints(text);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const char32_t c = points[i];
    if (c == U'«') ++quoted;
    // The guard keeps a stray closing mark from driving the depth below zero, which would make a
    // later opening quotation look like no quotation.
    if (c == U'»' && quoted > 0) --quoted;
    if (quoted > 0 || (c != '.' && c != U'؟' && c != '!')) continue;
    // In "..." the first two points are followed by a point, not a space, and the third is skipped
    // here, so an ellipsis ends no sentence.
    if (c == '.' && i > 0 && points[i - 1] == '.') continue;
    const bool last = i + 1 == points.size();
    if (last || points[i + 1] == ' ' || points[i + 1] == '\n') ++n;
  }
  return n;
}

// Looks for angle brackets only, so character references pass.
void checkPlain(std::string_view s, const char* key) {
  if (s.find_first_of("<>") != std::string_view::npos)
    fail(std::string("\"") + key + "\" must be plain text, without markup");
}

// Reads the lines of one subject. Each entry method checks its line in full, then registers the id
// and moves the record into the subject, so a refused line leaves nothing behind. A new Reader is
// made per subject, which makes ids unique within a subject and a kind, not across the bank.
struct Reader {
  BankFiles::Subject& subject;
  // first place of each id, per kind
  std::map<int, BankFiles::Place> lessonIds, objectiveIds, passageIds, itemIds;
  // Points into subject.items, so it may be filled only once that vector has stopped growing;
  // links() does so after the last line. Filling it in item() would leave dangling pointers when
  // the vector reallocates.
  std::map<std::string, const BankFiles::Item*> stems;

  static std::string at(const BankFiles::Place& p) { return p.file + ":" + std::to_string(p.line); }

  void unique(std::map<int, BankFiles::Place>& ids, int id, const BankFiles::Place& place,
              const char* kind) {
    // emplace leaves an existing entry alone, so the message names the place where the id was
    // first used.
    auto [it, fresh] = ids.emplace(id, place);
    if (!fresh)
      fail(std::string("duplicate id: ") + kind + " " + std::to_string(id) + " is already at " +
           at(it->second));
  }

  void lesson(const json::object& o, const BankFiles::Place& place) {
    onlyKeys(o, {"kind", "id", "title", "idea", "example", "mistake"});
    BankFiles::Lesson l;
    l.place = place;
    l.id = static_cast<int>(integer(o, "id", 1, 9999));
    l.title = text(o, "title");
    l.idea = text(o, "idea");
    const json::value* example = o.if_contains("example");
    if (example == nullptr) fail("\"example\" is missing");
    if (!example->is_array()) fail("\"example\" must be a list of steps");
    for (const auto& step : example->get_array()) {
      if (!step.is_string() || step.get_string().empty())
        fail("\"example\" must be a list of texts");
      l.example.emplace_back(step.get_string());
    }
    if (l.example.size() < 3 || l.example.size() > 6)
      fail("\"example\" must have 3 to 6 steps, not " + std::to_string(l.example.size()));
    l.mistake = text(o, "mistake");
    for (const std::string* t : {&l.title, &l.idea, &l.mistake}) checkPlain(*t, "lesson text");
    // Steps are not read through text(), so the rules on blank texts and line breaks don't reach
    // them; an empty step is refused in the loop above.
    for (const auto& step : l.example) checkPlain(step, "example");
    Digits d;
    for (const std::string* t : {&l.title, &l.idea, &l.mistake}) d.add(*t);
    for (const auto& step : l.example) d.add(step);
    d.check();
    unique(lessonIds, l.id, place, "lesson");
    subject.lessons.push_back(std::move(l));
  }

  void objective(const json::object& o, const BankFiles::Place& place) {
    onlyKeys(o, {"kind", "id", "title", "page", "lesson"});
    BankFiles::Objective b;
    b.place = place;
    b.id = static_cast<int>(integer(o, "id", 1, 99));
    b.title = text(o, "title");
    checkPlain(b.title, "title");
    checkDigits({b.title});
    b.page = integer(o, "page", 1, 100000);
    // Only the range is checked here. Whether the lesson exists is settled in links(), as its line
    // may come later.
    b.lesson = static_cast<int>(integer(o, "lesson", 1, 9999));
    unique(objectiveIds, b.id, place, "objective");
    subject.objectives.push_back(std::move(b));
  }

  void passage(const json::object& o, const BankFiles::Place& place) {
    if (subject.stageId != Subjects::kReadingStage)
      fail("passages belong to the reading subject only");
    onlyKeys(o, {"kind", "id", "genre", "title", "text"});
    BankFiles::Passage p;
    p.place = place;
    p.id = static_cast<int>(integer(o, "id", 1, 99));
    p.genre = text(o, "genre");
    if (std::none_of(std::begin(kGenres), std::end(kGenres),
                     [&](const char* g) { return p.genre == g; }))
      fail("\"genre\" must be science, history, society or literature");
    p.title = text(o, "title");
    p.text = text(o, "text");
    checkPlain(p.title, "title");
    checkPlain(p.text, "text");
    checkDigits({p.title, p.text});
    unique(passageIds, p.id, place, "passage");
    subject.passages.push_back(std::move(p));
  }

  // Reads a written item and stores its options with the right one first, the same order
  // AuthoredItem uses. Shape and counts are checked before markup, digits and likeness, so the
  // first message concerns the most basic fault.
  void item(const json::object& o, const BankFiles::Place& place) {
    if (subject.generated) fail("the items of this subject are generated, not written");
    onlyKeys(o, {"kind", "id", "objective", "difficulty", "passage", "stem", "question", "options",
                 "explanation"});
    BankFiles::Item i;
    i.place = place;
    i.id = static_cast<int>(integer(o, "id", 1, 9999));
    i.objective = static_cast<int>(integer(o, "objective", 1, 99));
    i.difficulty = static_cast<int>(integer(o, "difficulty", 1, 3));
    const bool reading = subject.stageId == Subjects::kReadingStage;
    if (reading) {
      i.passage = static_cast<int>(integer(o, "passage", 1, 99));
    } else if (o.contains("passage")) {
      fail("\"passage\" belongs to reading items only");
    }
    // The key must be present, but the value may be empty for items whose question stands alone;
    // stemKey() then identifies the item by other parts.
    i.stem = text(o, "stem", true);
    i.question = text(o, "question");
    const json::value* options = o.if_contains("options");
    if (options == nullptr) fail("\"options\" is missing");
    if (!options->is_array()) fail("\"options\" must be a list");
    int right = 0;
    for (const auto& option : options->get_array()) {
      if (!option.is_object()) fail("an option must be an object with \"text\"");
      const auto& oo = option.get_object();
      onlyKeys(oo, {"text", "right"});
      std::string t = text(oo, "text");
      bool isRight = false;
      if (const json::value* r = oo.if_contains("right")) {
        if (!r->is_bool()) fail("\"right\" must be true or false");
        isRight = r->get_bool();
      }
      if (isRight) {
        ++right;
        // Moves the right option to the front and leaves the others in file order: A, B (right), C
        // is stored as B, A, C. With two right options the later one would land in front, but the
        // count below refuses the item.
        i.options.insert(i.options.begin(), std::move(t));
      } else {
        i.options.push_back(std::move(t));
      }
    }
    // The message writes the limits as 4 to 8, so it has to be changed together with the two
    // constants.
    if (i.options.size() < BankFiles::kMinOptions || i.options.size() > BankFiles::kMaxOptions)
      fail("an item has 4 to 8 options, not " + std::to_string(i.options.size()));
    if (right == 0) fail("no right answer: one option needs \"right\":true");
    if (right > 1) fail("two right answers: only one option may be \"right\":true");
    // May be left out, but not written as a blank string. When absent it is empty, and the
    // sentence count below is skipped.
    i.explanation = text(o, "explanation", false, false);
    checkMarkup(i.stem, "stem");
    checkMarkup(i.question, "question");
    for (const auto& t : i.options) checkMarkup(t, "options");
    checkMarkup(i.explanation, "explanation");
    if (!i.explanation.empty()) {
      const int n = sentences(i.explanation);
      if (n < 2 || n > 5)
        fail("\"explanation\" must be two to five sentences, not " + std::to_string(n));
    }
    Digits d;
    for (const std::string* t : {&i.stem, &i.question, &i.explanation}) d.add(*t);
    for (const auto& t : i.options) d.add(t);
    d.check();
    std::map<std::string, std::size_t> seen;
    for (std::size_t k = 0; k < i.options.size(); ++k) {
      // Likeness is judged on the normalised text, so options may differ in the file and still be
      // refused. The map keeps the index of the earlier one, which lets the message quote both as
      // written.
      auto [it, fresh] = seen.emplace(ArabicText::normalised(i.options[k]), k);
      if (!fresh)
        fail("options alike after normalisation: \"" + i.options[it->second] + "\" and \"" +
             i.options[k] + "\"");
    }
    unique(itemIds, i.id, place, "item");
    subject.items.push_back(std::move(i));
  }

  // What makes two questions the same question: the stem; without one, the
  // passage and the question, or (odd-word) the question and its word list.
  static std::string stemKey(const BankFiles::Item& i) {
    const std::string stem = ArabicText::normalised(i.stem);
    if (!stem.empty()) return "s|" + stem;
    if (i.passage != 0)
      return "p" + std::to_string(i.passage) + "|" + ArabicText::normalised(i.question);
    std::vector<std::string> words;
    for (const auto& o : i.options) words.push_back(ArabicText::normalised(o));
    // Sorting makes the order of the words irrelevant, so the same list with another right answer
    // still counts as the same question.
    std::sort(words.begin(), words.end());
    std::string key = "w|" + ArabicText::normalised(i.question);
    for (const auto& w : words) key += "|" + w;
    return key;
  }

  // The rules that join lines: checked once every file of the subject is read.
  void links() {
    for (const auto& o : subject.objectives)
      if (subject.lesson(o.lesson) == nullptr)
        throw std::pair{o.place, "missing lesson: objective " + std::to_string(o.id) +
                                     " names lesson " + std::to_string(o.lesson) +
                                     ", which does not exist"};
    std::map<int, std::size_t> questions;
    for (const auto& i : subject.items) {
      if (subject.objective(i.objective) == nullptr)
        throw std::pair{i.place, "missing objective: item " + std::to_string(i.id) +
                                     " names objective " + std::to_string(i.objective) +
                                     ", which does not exist"};
      // A passage of 0 stands for none; written passage numbers start at 1, so the two can't be
      // confused.
      if (i.passage != 0) {
        if (subject.passage(i.passage) == nullptr)
          throw std::pair{i.place, "missing passage: item " + std::to_string(i.id) +
                                       " names passage " + std::to_string(i.passage) +
                                       ", which does not exist"};
        ++questions[i.passage];
      }
      // The first item with a key keeps it, so the later one is reported and the message points
      // back to the earlier.
      auto [it, fresh] = stems.emplace(stemKey(i), &i);
      if (!fresh)
        throw std::pair{i.place, "stems alike: item " + std::to_string(i.id) + " asks what item " +
                                     std::to_string(it->second->id) + " at " +
                                     at(it->second->place) + " asks"};
    }
    for (const auto& p : subject.passages)
      if (questions[p.id] < BankFiles::kMinPassageQuestions)
        throw std::pair{p.place, "passage " + std::to_string(p.id) + " has " +
                                     std::to_string(questions[p.id]) +
                                     " questions; every passage needs at least 4"};
    if (subject.objectives.empty())
      throw std::pair{BankFiles::Place{subject.folder, 0},
                      std::string("the subject has no objectives")};
    // Generated subjects are exempt, since item() refuses written items for them and their list is
    // bound to be empty.
    if (!subject.generated && subject.items.empty())
      throw std::pair{BankFiles::Place{subject.folder, 0}, std::string("the subject has no items")};
  }
};

// Returns the first match or null. The pointer refers into the list and becomes invalid when the
// vector reallocates or is destroyed.
template <typename T>
const T* byId(const std::vector<T>& list, int id) {
  for (const auto& x : list)
    if (x.id == id) return &x;
  return nullptr;
}

}  // namespace

std::string BankFiles::Problem::text() const {
  // Line numbers start at 1, so 0 is free to mean that the problem concerns a folder or file as a
  // whole.
  if (place.line == 0) return place.file + ": " + rule;
  return place.file + ":" + std::to_string(place.line) + ": " + rule;
}

const BankFiles::Lesson* BankFiles::Subject::lesson(int id) const {
  return byId(lessons, id);
}
const BankFiles::Objective* BankFiles::Subject::objective(int id) const {
  return byId(objectives, id);
}
const BankFiles::Passage* BankFiles::Subject::passage(int id) const {
  return byId(passages, id);
}

// Gives null for a stage that has no folder, so callers must test the result.
const char* BankFiles::folderOf(std::int32_t stageId) {
  for (const auto& f : kFolders)
    if (f.stage == stageId) return f.name;
  return nullptr;
}

// On failure returns nothing and fills problem with the first fault found; on success problem is
// left as it was.
std::optional<BankFiles> BankFiles::read(const std::filesystem::path& bank, Problem& problem) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(bank, ec)) {
    problem = {{bank.string(), 0}, "no such content folder"};
    return std::nullopt;
  }
  // A folder that is no subject is most likely a misspelt one: refused.
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(bank, ec)) entries.push_back(e.path());
  // Directory order is unspecified. Sorting makes the same bank report the same first problem on
  // each run.
  std::sort(entries.begin(), entries.end());
  for (const auto& e : entries) {
    const std::string name = e.filename().string();
    // Hidden entries, such as those of version control or the desktop, are passed over rather than
    // refused.
    if (name.starts_with(".")) continue;
    const bool known = std::any_of(std::begin(kFolders), std::end(kFolders),
                                   [&](const Folder& f) { return name == f.name; });
    if (!known || !fs::is_directory(e, ec)) {
      problem = {{name, 0},
                 "not a subject folder (expected one of geometry, algebra, statistics, "
                 "arithmetic, analogy, completion, contextual-error, reading, odd-word)"};
      return std::nullopt;
    }
  }
  BankFiles out;
  for (const auto& f : kFolders) {
    Subject subject;
    subject.stageId = f.stage;
    subject.folder = f.name;
    const auto* known = Subjects::byStage(f.stage);
    // A stage unknown to Subjects counts as not generated, so its items must be written.
    subject.generated = known != nullptr && known->quantitative;
    const fs::path dir = bank / f.name;
    if (!fs::is_directory(dir, ec)) {
      problem = {{f.name, 0}, "the subject folder is missing"};
      return std::nullopt;
    }
    std::vector<fs::path> files;
    // Files with another extension are skipped without a message, and subfolders are not searched.
    // If the folder can't be opened the list stays empty, and links() then reports that the
    // subject has no objectives.
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ".jsonl") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // Holds a reference to subject, so it must not be used after subject is moved into the result
    // below.
    Reader reader{subject, {}, {}, {}, {}, {}};
    for (const auto& file : files) {
      const std::string relative = std::string(f.name) + "/" + file.filename().string();
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        problem = {{relative, 0}, "cannot be read"};
        return std::nullopt;
      }
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        // Counted before blank lines and comments are skipped, so reported numbers match what an
        // editor shows.
        ++number;
        const Place place{relative, number};
        // The file is opened in binary mode, so the carriage return of a Windows line ending is
        // still there and is cut off here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        try {
          json::error_code jec;
          // This overload reports bad syntax through jec instead of throwing, and fail() turns it
          // into the same kind of problem as the other rules.
          json::value v = json::parse(line, jec);
          if (jec) fail("broken line: not one JSON object (" + jec.message() + ")");
          if (!v.is_object()) fail("broken line: not one JSON object");
          const auto& o = v.get_object();
          const json::value* kind = o.if_contains("kind");
          if (kind == nullptr || !kind->is_string()) fail("\"kind\" is missing");
          const std::string k(kind->get_string());
          if (k == "lesson") {
            reader.lesson(o, place);
          } else if (k == "objective") {
            reader.objective(o, place);
          } else if (k == "passage") {
            reader.passage(o, place);
          } else if (k == "item") {
            reader.item(o, place);
          } else {
            fail("unknown kind \"" + k + "\" (lesson, objective, passage or item)");
          }
        } catch (const Broken& b) {
          problem = {place, b.rule};
          return std::nullopt;
        }
      }
    }
    try {
      reader.links();
    } catch (const std::pair<Place, std::string>& p) {
      problem = {p.first, p.second};
      return std::nullopt;
    }
    // Moved only after links() has passed, so the result never holds a subject with broken
    // references.
    out.subjects.push_back(std::move(subject));
  }
  return out;
}

}  // namespace zaviro::devserver
