/*
 * Follows edits of the bank's files into a data folder that already has stored items and exams.
 * The tests copy the source bank, change its JSON lines through SubjectFiles, and start a
 * TestServer on the folder, in the update tests a second time on the same data. What then counts
 * is whether an exam already holds an item, because that decides if an edit replaces it, leaves it
 * as shown or only stops it from being drawn. Items are known by two ids throughout: the one in
 * the files, and the stored one that adds the subject's number times 10000.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Player.h"
#include "TestServer.h"
#include "content/BankFiles.h"
#include "content/ContentBank.h"

namespace zaviro::devserver::test {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// The subject's number in stored ids: item 4999 of the analogy files is stored as 10 * 10000 +
// 4999 = 104999.
constexpr std::int32_t kAnalogy = 10;
constexpr std::int64_t kAnalogyLevel1 = 1121;

// Removes its path at both ends of its life but does not create it: fs::copy makes the bank folder
// itself, and data folders are created by the tests. The name holds just the process id, so two
// objects alive at once need different names.
struct Folder {
  explicit Folder(const std::string& name)
      : path(fs::temp_directory_path() / ("zaviro-" + name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path);
  }
  ~Folder() {
    // Without the error code a failed removal would throw out of the destructor and end the test
    // program.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// A subject's files edited as an editor would: an item found by its own id
// in whichever file holds it.
class SubjectFiles {
 public:
  // Loads the whole folder into memory; the disk changes only on save. Lines starting with a brace
  // must be valid JSON, since parsing throws otherwise.
  explicit SubjectFiles(const fs::path& folder) {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".jsonl") names.push_back(e.path());
    // Directory iteration has no fixed order. Sorting makes the first file, to which add appends,
    // the same one on every run.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      File f;
      f.path = name;
      std::ifstream in(name);
      for (std::string line; std::getline(in, line);) {
        f.lines.push_back(line);
        // One slot per line keeps objects and lines at the same index. It stays empty for comments
        // and blank lines, which save needs to put back.
        f.objects.emplace_back();
        if (!line.empty() && line[0] == '{') f.objects.back() = json::parse(line).as_object();
      }
      files_.push_back(std::move(f));
    }
  }
  // Returns a pointer into this object's own data, so edits through it are written by the next
  // save; null if no file has the id. Lookups belong before drop: a dropped object has lost its
  // "kind", and at() throws for a missing key.
  json::object* item(int id) {
    for (auto& f : files_)
      for (auto& o : f.objects)
        if (o && o->at("kind") == "item" && o->at("id").as_int64() == id) return &*o;
    return nullptr;
  }
  // Lessons, objectives and passages are passed over. The callback gets the stored object itself,
  // not a copy.
  template <typename F>
  void eachItem(F fn) {
    for (auto& f : files_)
      for (auto& o : f.objects)
        if (o && o->at("kind") == "item") fn(*o);
  }
  // Clears the object but keeps its slot, so the indexes still match; save recognises the empty
  // object and leaves the line out.
  void drop(int id) {
    for (auto& f : files_)
      for (auto& o : f.objects)
        if (o && o->at("kind") == "item" && o->at("id").as_int64() == id) o->clear();
  }
  // The line is kept as text and written at the end of the first file. It is not among the parsed
  // objects, so item and eachItem do not see it.
  void add(const std::string& line) { files_.front().extra.push_back(line); }
  // Rewrites all the files, edited or not. Parsed lines are serialised anew, so their spacing may
  // change while their data does not.
  void save() {
    for (const auto& f : files_) {
      std::ofstream out(f.path);
      for (std::size_t k = 0; k < f.lines.size(); ++k) {
        // Three cases: no object means a comment or blank line and is copied, a filled object is
        // serialised, and an empty one was dropped and writes nothing.
        if (!f.objects[k]) {
          out << f.lines[k] << "\n";
        } else if (!f.objects[k]->empty()) {
          out << json::serialize(*f.objects[k]) << "\n";
        }
      }
      for (const auto& l : f.extra) out << l << "\n";
    }
  }

 private:
  struct File {
    fs::path path;
    std::vector<std::string> lines;
    // As long as lines. No value marks a line that was not parsed, an empty object one that was
    // dropped.
    std::vector<std::optional<json::object>> objects;
    std::vector<std::string> extra;
  };
  std::vector<File> files_;
};

std::vector<std::string> optionTexts(const BankItem& item) {
  std::vector<std::string> out;
  for (const auto& o : item.options) out.push_back(o.text);
  return out;
}

// Tells whether new exams of the analogy stage can pick the item. An item may be in the bank
// without being listed here, which is the state of a retired one.
bool drawn(const ContentBank& bank, std::int64_t id) {
  for (const BankItem* i : bank.itemsOfStage(kAnalogy))
    if (i->id == id) return true;
  return false;
}

// Editors change the bank of a server that has run: what a stored exam has
// shown stays as it showed it, the rest follows the files.
TEST(BankUpdate, AChangedBankReachesAnExistingDataFolder) {
  Folder bank("bank-update");
  Folder data("bank-update-data");
  fs::copy(ZAVIRO_SOURCE_BANK_DIR, bank.path, fs::copy_options::recursive);
  fs::create_directories(data.path);
  auto options = TestServer::defaults();
  options.contentDir = bank.path;

  std::vector<std::int64_t> held;
  std::int64_t attempt = 0;
  std::map<std::int64_t, std::vector<std::string>> before;
  std::map<std::int64_t, std::string> explainedBefore;
  std::int64_t unheld = 0;
  {
    // The first server must be gone before the files change, so that the second start finds a
    // finished data folder with a running exam in it.
    TestServer s(options, data.path);
    Player p = Player::ready(s, "editor@example.com");
    const auto opened = p.openLevel(kAnalogyLevel1);
    const auto started = p.start(opened.ExamScopeMainId, 1);
    attempt = started.ExamAttemptId;
    ASSERT_TRUE(started.ExamQuestions);
    for (const auto& q : *started.ExamQuestions) held.push_back(q.nAssessmentItemId);
    // The first three held items each play a part below: options changed, explanation changed,
    // item removed.
    ASSERT_GE(held.size(), 3u);
    for (const BankItem* i : s.server().bank().itemsOfStage(kAnalogy)) {
      before[i->id] = optionTexts(*i);
      explainedBefore[i->id] = i->explanation;
      // Takes the first item of the stage that the exam did not draw; 0 stands for none found yet.
      if (unheld == 0 && std::find(held.begin(), held.end(), i->id) == held.end()) unheld = i->id;
    }
  }
  ASSERT_NE(unheld, 0);
  // Turns a stored id into the id used in the files: 104999 becomes 4999.
  const auto local = [](std::int64_t id) { return static_cast<int>(id - kAnalogy * 10000); };

  SubjectFiles file(bank.path / "analogy");
  const std::string changedOption = "ساعة : وقت مضبوط";
  // The same edit goes to an item in the exam and to one outside it, so any difference afterwards
  // comes from the exam holding the first.
  for (std::int64_t id : {held[0], unheld}) {
    json::object* o = file.item(local(id));
    ASSERT_NE(o, nullptr) << id;
    // Replaces the text alone; a "right" mark on the option would stay.
    o->at("options").as_array()[1].as_object()["text"] = changedOption;
    (*o)["explanation"] = "شرح بعد التعديل. وجملة ثانية.";
  }
  (*file.item(local(held[1])))["explanation"] = "شرح جديد للسؤال. وجملة ثانية.";
  // Comes after the last lookup, as the cleared object can no longer be searched.
  file.drop(local(held[2]));
  file.add(
      R"({"kind":"item","id":4999,"objective":1,"difficulty":1,"stem":"<b>تحديث البنك : تجربة</b>","question":"اختر الزوج:","options":[{"text":"إضافة سؤال : ظهوره","right":true},{"text":"قراءة كتاب : مكتبة"},{"text":"ورقة بيضاء : شجرة"},{"text":"حبر أزرق : لون"}]})");
  file.save();

  TestServer s(options, data.path);
  const ContentBank& b = s.server().bank();
  // held by the exam: the changed options do not reach it, nor its explanation
  ASSERT_NE(b.item(held[0]), nullptr);
  EXPECT_EQ(optionTexts(*b.item(held[0])), before[held[0]]);
  EXPECT_EQ(b.item(held[0])->explanation, explainedBefore[held[0]]);
  // held, only the explanation changed: it arrives
  EXPECT_EQ(b.item(held[1])->explanation, "<div dir=\"rtl\">شرح جديد للسؤال. وجملة ثانية.</div>");
  // held, gone from the files: kept for the exam, drawn no more
  ASSERT_NE(b.item(held[2]), nullptr);
  EXPECT_FALSE(drawn(b, held[2]));
  EXPECT_FALSE(b.drawn(held[2]));  // nor by the question of the day
  // in no exam: it follows the files
  const auto texts = optionTexts(*b.item(unheld));
  // Searched for rather than indexed, because the bank puts the right option first and need not
  // keep the file's order.
  EXPECT_NE(std::find(texts.begin(), texts.end(), changedOption), texts.end());
  // Explanations are stored inside a right-to-left block, so the expected text is the file's text
  // with that wrapping.
  EXPECT_EQ(b.item(unheld)->explanation, "<div dir=\"rtl\">شرح بعد التعديل. وجملة ثانية.</div>");
  // new: there and drawn
  ASSERT_NE(b.item(kAnalogy * 10000 + 4999), nullptr);
  EXPECT_TRUE(drawn(b, kAnalogy * 10000 + 4999));

  // The running exam still shows what it showed.
  Player p(s);
  p.signIn("editor@example.com", "Pa55word!");
  // Asks for the question over the player's side as well, since the bank in memory could be right
  // while the exam showed something else.
  const auto shown = p.fetch(attempt, held[0]);
  ASSERT_TRUE(shown.nAssessmentItemOption);
  std::vector<std::string> shownTexts;
  for (const auto& o : *shown.nAssessmentItemOption) shownTexts.push_back(o.OptionRtfText);
  EXPECT_EQ(shownTexts, before[held[0]]);

  // The counts follow from the edits: added is item 4999; replaced are the unheld item and the
  // held one with a new explanation; kept is the held item with changed options; no longer drawn
  // is the removed one.
  bool logged = false;
  for (const auto& line : s.logLines())
    logged = logged || line.find(
                           "content bank: 1 items added, 2 replaced, 1 changed ones kept "
                           "as stored exams showed them, 1 no longer drawn") != std::string::npos;
  EXPECT_TRUE(logged);
}

// The explanation travels on the review of an answered question only: never
// with a question of a running exam, which it would give away.
TEST(BankExplanations, TheReviewAloneCarriesThem) {
  Folder bank("bank-explained");
  fs::copy(ZAVIRO_SOURCE_BANK_DIR, bank.path, fs::copy_options::recursive);
  {
    SubjectFiles files(bank.path / "analogy");
    // The ids are written with Latin digits on purpose, which makes this first round of files
    // invalid.
    files.eachItem([](json::object& o) {
      o["explanation"] =
          "الشرح رقم " + std::to_string(o.at("id").as_int64()) + " للسؤال. وجملة ثانية.";
    });
    files.save();
  }
  // Latin digits are refused in Arabic text: the check runs on these files too.
  BankFiles::Problem problem;
  ASSERT_FALSE(BankFiles::read(bank.path, problem));
  EXPECT_NE(problem.rule.find("Latin digits"), std::string::npos) << problem.text();
  std::map<std::int64_t, std::string> explanation;
  {
    // Reads the folder again and overwrites the refused explanations, so the same files turn
    // valid.
    SubjectFiles files(bank.path / "analogy");
    files.eachItem([&](json::object& o) {
      // Quoting the stem ties the explanation to its question, so a review that carried another
      // item's text would be noticed.
      const std::string text =
          "شرح السؤال: " + std::string(o.at("stem").as_string()) + ". والجواب واحد.";
      o["explanation"] = text;
      explanation[o.at("id").as_int64()] = "<div dir=\"rtl\">" + text + "</div>";
    });
    files.save();
  }
  ASSERT_TRUE(BankFiles::read(bank.path, problem)) << problem.text();

  auto options = TestServer::defaults();
  options.contentDir = bank.path;
  TestServer s(options);
  Player p = Player::ready(s, "explained@example.com");
  const auto started = p.start(p.openLevel(kAnalogyLevel1).ExamScopeMainId, 1);
  ASSERT_TRUE(started.ExamQuestions);
  // Picks the first option of each question, or 0 where there are none; whether the answers are
  // right does not matter here.
  const std::int64_t attempt =
      p.answerAll(started, [](std::size_t, const wire::ExamAssessmentItemResponse& item) {
        return item.nAssessmentItemOption ? item.nAssessmentItemOption->front().Id : 0;
      });
  ASSERT_EQ(p.finish(attempt).Reason, 2);
  // Counts the recorded answers for exam questions, so the check for the missing field cannot pass
  // by having looked at nothing.
  int fetched = 0;
  for (const auto& answer : s.answers())
    if (answer.path.rfind("/Game/GEAI/", 0) == 0) {
      ++fetched;
      // Searches the raw body for the field's name, which would catch even an empty field.
      EXPECT_EQ(answer.body.find("RtfExplanation"), std::string::npos) << answer.body;
    }
  EXPECT_GT(fetched, 0);
  for (const auto& q : *started.ExamQuestions) {
    const auto review = p.detail(attempt, q.nAssessmentItemId);
    ASSERT_TRUE(review.RtfExplanation) << q.nAssessmentItemId;
    // The expected texts are keyed by the id in the files, hence the subtraction.
    EXPECT_EQ(*review.RtfExplanation, explanation[q.nAssessmentItemId - kAnalogy * 10000]);
  }
}

// A data folder from before the explanations: the column is added and the
// files' explanations reach the stored items.
TEST(BankUpdate, AnOlderDataFolderGetsTheExplanations) {
  Folder data("bank-old-data");
  fs::create_directories(data.path);
  { TestServer first(TestServer::defaults(), data.path); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data.path / "devserver.sqlite").c_str(), &db), SQLITE_OK);
  // Turns a current database into an older one by removing the column; the next start has to add
  // it back and fill it.
  ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE AssessmentItem DROP COLUMN Explanation", nullptr, nullptr,
                         nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  // Closed before the next server opens the same database.
  sqlite3_close(db);
  TestServer again(TestServer::defaults(), data.path);
  // Built straight from the files without a data folder, as the standard against which the stored
  // explanations are compared.
  ContentBank files;
  std::string error;
  ASSERT_TRUE(ContentBank::make(ZAVIRO_SOURCE_BANK_DIR, files, error)) << error;
  for (const auto& item : files.items())
    ASSERT_EQ(again.server().bank().item(item.id)->explanation, item.explanation) << item.id;
}

// A second start with the same files changes nothing in the store.
TEST(BankUpdate, AnUnchangedBankWritesNothing) {
  Folder data("bank-same-data");
  fs::create_directories(data.path);
  { TestServer first(TestServer::defaults(), data.path); }
  TestServer again(TestServer::defaults(), data.path);
  const auto& c = again.server().bank().changes();
  // The counts are summed, so a single added, replaced, kept or retired item fails the test.
  EXPECT_EQ(c.added + c.replaced + c.kept + c.retired, 0);
  // Shows that the bank was really loaded; with no items at all, the zero above would prove
  // nothing.
  EXPECT_GT(again.server().bank().items().size(), 1200u);
}

}  // namespace
}  // namespace zaviro::devserver::test
