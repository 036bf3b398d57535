/*
 * Checks the bank's file reader, the server's content check and a server start against banks built
 * on the fly. A test takes the valid map from smallBank, changes one or more entries, writes the
 * map to a temporary folder and reads it back, either through BankFiles::read in this process or
 * through the server program as a child. Most expectations are about the problem text: the path
 * relative to the bank's root, the line counted from 1, then the rule. The last test starts a
 * server twice on one data folder, first with a good bank and then with a broken one, and counts
 * the stored rows to see that nothing moved.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DevServer.h"
#include "ServerLog.h"
#include "TestServer.h"
#include "content/BankFiles.h"
#include "content/ContentBank.h"

namespace zaviro::devserver {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// The smallest bank that passes: one lesson and one objective a subject, one
// item a written subject, one passage with four questions.
std::map<std::string, Lines> smallBank() {
  // Keys are paths relative to the bank's root and values are the file's lines, so a test breaks
  // one rule by replacing a single entry before it calls write.
  std::map<std::string, Lines> files;
  const char* folders[] = {"geometry",   "algebra",          "statistics", "arithmetic", "analogy",
                           "completion", "contextual-error", "reading",    "odd-word"};
  for (const char* f : folders) {
    files[std::string(f) + "/lessons.jsonl"] = {
        "# the subject's lessons",
        R"({"kind":"lesson","id":1,"title":"درس","idea":"الفكرة.","example":["س","خطوة","ج"],"mistake":"خطأ."})"};
    // four objectives: the generated items use them all
    const char* titles[] = {"هدف أول", "هدف ثان", "هدف ثالث", "هدف رابع"};
    // Ids run from 1 to 4 while titles is indexed from 0, so objective 1 takes titles[0]. The
    // titles count in words because a title with Latin digits is refused.
    for (int k = 1; k <= 4; ++k)
      files[std::string(f) + "/objectives.jsonl"].push_back(
          R"({"kind":"objective","id":)" + std::to_string(k) + R"(,"title":")" + titles[k - 1] +
          R"(","page":10,"lesson":1})");
  }
  // The same item with id 1 goes into four subjects without a clash: ids have to be unique within
  // a subject, not across the bank. Geometry, algebra, statistics and arithmetic get no items
  // file, since written items are refused where the items are generated.
  for (const char* f : {"analogy", "completion", "contextual-error", "odd-word"})
    files[std::string(f) + "/items.jsonl"] = {
        R"({"kind":"item","id":1,"objective":1,"difficulty":1,"stem":"<b>قلم : كتابة</b>","question":"اختر:","options":[{"text":"مقص : قص","right":true},{"text":"كتاب : مكتبة"},{"text":"ورقة : شجرة"},{"text":"حبر : لون"}],"explanation":"القلم أداة الكتابة. والمقص أداة القص."})"};
  files["reading/passages.jsonl"] = {
      R"({"kind":"passage","id":1,"genre":"science","title":"النحل","text":"يعيش النحل في خلايا."})"};
  Lines reading;
  const char* questions[] = {"ما الفكرة؟", "ما المعنى؟", "ما التفصيل؟", "ما العنوان؟"};
  // All four questions name passage 1, which is exactly the minimum a passage needs; taking one
  // away makes the bank invalid. They share an empty stem and the same options, and differ in the
  // question text.
  for (int k = 0; k < 4; ++k)
    reading.push_back(
        R"({"kind":"item","id":)" + std::to_string(k + 1) +
        R"(,"objective":1,"difficulty":1,"passage":1,"stem":"","question":")" + questions[k] +
        R"(","options":[{"text":"أ","right":true},{"text":"ب"},{"text":"ج"},{"text":"د"}]})");
  files["reading/items.jsonl"] = reading;
  return files;
}

// Owns a fresh, empty directory for the length of a scope. The process id keeps parallel test
// processes apart and the counter keeps folders of one process apart, so two objects with the same
// name can live at once.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name)
      : path_(fs::temp_directory_path() / ("zaviro-" + name + "-" + std::to_string(::getpid()) +
                                           "-" + std::to_string(next()))) {
    // A killed run may have left a folder behind under a process id that is now in use again; its
    // files would be read as part of the bank.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  // The count is shared by all names in the process: two folders called "bank" in a row end in,
  // say, -1 and -2.
  static int next() {
    static int n = 0;
    return ++n;
  }
  fs::path path_;
};

// Existing files of the same name are overwritten, but files on disk that the map does not name
// stay. Writing a changed map into a used folder is therefore enough to edit or add files, not to
// remove them.
void write(const fs::path& root, const std::map<std::string, Lines>& files) {
  for (const auto& [name, lines] : files) {
    // An output stream does not create missing folders. A subject folder comes into being only
    // through a file in it, so a subject without entries in the map has no folder at all.
    fs::create_directories((root / name).parent_path());
    std::ofstream out(root / name);
    // The element at index k becomes line k + 1, which is how the expected line numbers are worked
    // out.
    for (const auto& l : lines) out << l << "\n";
  }
}

// Gives the problem as text, or an empty string when the bank passes, so that a failed comparison
// prints the reason. The folder is gone on return; the text holds paths relative to the bank, so
// it can be compared as it is.
std::string problemOf(const std::map<std::string, Lines>& files) {
  TempFolder bank("bank");
  write(bank.path(), files);
  BankFiles::Problem problem;
  if (BankFiles::read(bank.path(), problem)) return "";
  return problem.text();
}

// The ground for the broken cases below: they change one file of this bank, and their problem can
// be put down to that change only while the unchanged bank passes.
TEST(BankFiles, TheSmallBankPasses) {
  EXPECT_EQ(problemOf(smallBank()), "");
}

// One broken rule a case: the file it is in, the line and the rule named.
struct BrokenCase {
  // Shown by the trace when the case fails; it plays no part in the check.
  const char* name;
  // May be a file the small bank does not have, such as analogy/passages.jsonl, which is then
  // created.
  const char* file;
  Lines lines;     // the file's new content
  const char* at;  // "file:line"
  // Looked for anywhere in the message, so a case may give the whole rule or just a telling part
  // of it.
  const char* rule;
};

// Ends with the brace that closes the item, because item puts it last. Any text passed in its
// place has to bring that brace too.
const std::string kOptions =
    R"("options":[{"text":"مقص : قص","right":true},{"text":"كتاب : مكتبة"},{"text":"ورقة : شجرة"},{"text":"حبر : لون"}]})";

// The stem goes into the JSON unescaped, so quotes in it must already be written as \" by the
// caller, as the case with a style attribute does.
std::string item(int id, const std::string& stem, const std::string& options = kOptions) {
  return R"({"kind":"item","id":)" + std::to_string(id) +
         R"(,"objective":1,"difficulty":1,"stem":")" + stem + R"(","question":"اختر:",)" + options;
}

std::string explained(const std::string& explanation) {
  return item(
      1, "<b>قلم : كتابة</b>",
      R"("options":[{"text":"مقص : قص","right":true},{"text":"كتاب : مكتبة"},{"text":"ورقة : شجرة"},{"text":"حبر : لون"}],"explanation":")" +
          explanation + R"("})");
}

// A complete question with four options and one right answer; the passage number is free, so a
// case can also name a passage that does not exist.
std::string readingItem(int id, int passage, const std::string& question) {
  return R"({"kind":"item","id":)" + std::to_string(id) +
         R"(,"objective":1,"difficulty":1,"passage":)" + std::to_string(passage) +
         R"(,"stem":"","question":")" + question +
         R"(","options":[{"text":"أ","right":true},{"text":"ب"},{"text":"ج"},{"text":"د"}]})";
}

TEST(BankFiles, EachBrokenRuleIsRefusedNamingFileLineAndRule) {
  const std::vector<BrokenCase> cases = {
      {"broken line",
       "analogy/items.jsonl",
       {item(1, "<b>قلم : كتابة</b>"), R"({"kind":"item","id":2,)"},
       "analogy/items.jsonl:2",
       "broken line"},
      {"duplicate id",
       "analogy/items.jsonl",
       {"# two items, one id", item(7, "<b>قلم : كتابة</b>"), item(7, "<b>مفتاح : فتح</b>")},
       "analogy/items.jsonl:3",
       "duplicate id: item 7 is already at analogy/items.jsonl:2"},
      {"no right answer",
       "analogy/items.jsonl",
       {item(
           1, "<b>قلم : كتابة</b>",
           R"("options":[{"text":"مقص : قص"},{"text":"كتاب : مكتبة"},{"text":"ورقة : شجرة"},{"text":"حبر : لون"}]})")},
       "analogy/items.jsonl:1",
       "no right answer"},
      {"two right answers",
       "analogy/items.jsonl",
       {item(
           1, "<b>قلم : كتابة</b>",
           R"("options":[{"text":"مقص : قص","right":true},{"text":"كتاب : مكتبة","right":true},{"text":"ورقة : شجرة"},{"text":"حبر : لون"}]})")},
       "analogy/items.jsonl:1",
       "two right answers"},
      {"three options",
       "analogy/items.jsonl",
       {item(
           1, "<b>قلم : كتابة</b>",
           R"("options":[{"text":"مقص : قص","right":true},{"text":"كتاب : مكتبة"},{"text":"ورقة : شجرة"}]})")},
       "analogy/items.jsonl:1",
       "4 to 8 options, not 3"},
      {"passage with three questions",
       "reading/items.jsonl",
       {readingItem(1, 1, "ما الفكرة؟"), readingItem(2, 1, "ما المعنى؟"),
        readingItem(3, 1, "ما التفصيل؟")},
       "reading/passages.jsonl:1",
       "passage 1 has 3 questions; every passage needs at least 4"},
      {"missing passage",
       "reading/items.jsonl",
       {readingItem(1, 1, "ما الفكرة؟"), readingItem(2, 1, "ما المعنى؟"),
        readingItem(3, 1, "ما التفصيل؟"), readingItem(4, 1, "ما العنوان؟"),
        readingItem(5, 2, "ما الغاية؟")},
       "reading/items.jsonl:5",
       "missing passage: item 5 names passage 2"},
      {"missing objective",
       "completion/items.jsonl",
       {R"({"kind":"item","id":1,"objective":7,"difficulty":1,"stem":"العلم نور.","question":"اختر:",)" +
        kOptions},
       "completion/items.jsonl:1",
       "missing objective: item 1 names objective 7"},
      {"missing lesson",
       "odd-word/objectives.jsonl",
       {R"({"kind":"objective","id":1,"title":"هدف","page":10,"lesson":1})",
        R"({"kind":"objective","id":2,"title":"هدف آخر","page":12,"lesson":3})"},
       "odd-word/objectives.jsonl:2",
       "missing lesson: objective 2 names lesson 3"},
      {"an objective's title with Latin digits",
       "odd-word/objectives.jsonl",
       {R"({"kind":"objective","id":1,"title":"هدف 1","page":10,"lesson":1})"},
       "odd-word/objectives.jsonl:1",
       "Latin digits in Arabic text"},
      {"options alike after normalisation",
       "analogy/items.jsonl",
       {item(
           1, "<b>قلم : كتابة</b>",
           R"("options":[{"text":"إبرة : خياطة","right":true},{"text":"ابره : خياطه"},{"text":"ورقة : شجرة"},{"text":"حبر : لون"}]})")},
       "analogy/items.jsonl:1",
       "options alike after normalisation"},
      {"stems alike",
       "analogy/items.jsonl",
       {item(1, "<b>قلم : كتابة</b>"), item(2, "<b>قلمٌ: كتابه</b>")},
       "analogy/items.jsonl:2",
       "stems alike: item 2 asks what item 1 at analogy/items.jsonl:1 asks"},
      {"odd-word lists alike",
       "odd-word/items.jsonl",
       {R"({"kind":"item","id":1,"objective":1,"difficulty":1,"stem":"","question":"اختر:","options":[{"text":"جزر","right":true},{"text":"تفاح"},{"text":"موز"},{"text":"عنب"}]})",
        R"({"kind":"item","id":2,"objective":1,"difficulty":2,"stem":"","question":"اختر:","options":[{"text":"تفاح","right":true},{"text":"جزر"},{"text":"عنب"},{"text":"موز"}]})"},
       "odd-word/items.jsonl:2",
       "stems alike"},
      {"markup not allowed",
       "completion/items.jsonl",
       {item(1, "العلم <a href='x'>نور</a>.")},
       "completion/items.jsonl:1",
       "bad markup in \"stem\": <a href='x'> is not allowed"},
      {"markup not closed",
       "completion/items.jsonl",
       {item(1, "العلم <b>نور.")},
       "completion/items.jsonl:1",
       "bad markup in \"stem\": <b> is never closed"},
      {"a style of its own",
       "completion/items.jsonl",
       {item(1, R"(العلم <span style=\"color:red\">نور</span>.)")},
       "completion/items.jsonl:1",
       "bad markup in \"stem\""},
      {"Latin digits in Arabic text",
       "completion/items.jsonl",
       {item(1, "في الصف 3 طلاب.")},
       "completion/items.jsonl:1",
       "Latin digits in Arabic text"},
      {"Latin digits in an option of an Arabic item",
       "analogy/items.jsonl",
       {item(
           1, "<b>قلم : كتابة</b>",
           R"("options":[{"text":"مقص : قص","right":true},{"text":"12"},{"text":"ورقة : شجرة"},{"text":"حبر : لون"}]})")},
       "analogy/items.jsonl:1",
       "Latin digits in Arabic text"},
      {"two kinds of Arabic digits",
       "completion/items.jsonl",
       {item(1, "في الصف ٣ طلاب و۴ معلمين.")},
       "completion/items.jsonl:1",
       "digits of two kinds"},
      {"unknown kind",
       "analogy/lessons.jsonl",
       {R"({"kind":"lesson","id":1,"title":"درس","idea":"الفكرة.","example":["س","خطوة","ج"],"mistake":"خطأ."})",
        R"({"kind":"question","id":1})"},
       "analogy/lessons.jsonl:2",
       "unknown kind \"question\""},
      {"a misspelt key",
       "analogy/objectives.jsonl",
       {R"({"kind":"objective","id":1,"title":"هدف","page":10,"lesson":1,"pgae":4})"},
       "analogy/objectives.jsonl:1",
       "unknown key \"pgae\""},
      {"a lesson's example too short",
       "analogy/lessons.jsonl",
       {R"({"kind":"lesson","id":1,"title":"درس","idea":"الفكرة.","example":["س","ج"],"mistake":"خطأ."})"},
       "analogy/lessons.jsonl:1",
       "\"example\" must have 3 to 6 steps, not 2"},
      {"a passage outside reading",
       "analogy/passages.jsonl",
       {R"({"kind":"passage","id":1,"genre":"science","title":"النحل","text":"نص."})"},
       "analogy/passages.jsonl:1",
       "passages belong to the reading subject only"},
      {"an unknown genre",
       "reading/passages.jsonl",
       {R"({"kind":"passage","id":1,"genre":"poetry","title":"النحل","text":"يعيش النحل."})"},
       "reading/passages.jsonl:1",
       "\"genre\" must be science, history, society or literature"},
      {"written items of a generated subject",
       "algebra/items.jsonl",
       {item(1, "إذا كان س + ٣ = ٧")},
       "algebra/items.jsonl:1",
       "the items of this subject are generated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case, so that no broken file carries over into the next one.
    auto files = smallBank();
    files[c.file] = c.lines;
    const std::string problem = problemOf(files);
    EXPECT_EQ(problem.rfind(std::string(c.at) + ": ", 0), 0u) << problem;
    EXPECT_NE(problem.find(c.rule), std::string::npos) << problem;
  }
}

TEST(BankFiles, AMissingOrStraySubjectFolderIsRefused) {
  {
    TempFolder bank("bank");
    auto files = smallBank();
    // erase returns the iterator after the removed entry; advancing the erased one instead would
    // be undefined. With all its entries gone, the folder is never created by write.
    for (auto it = files.begin(); it != files.end();)
      it = it->first.starts_with("odd-word/") ? files.erase(it) : std::next(it);
    write(bank.path(), files);
    BankFiles::Problem problem;
    EXPECT_FALSE(BankFiles::read(bank.path(), problem));
    // The problem concerns a folder, so the text has neither a file nor a line number.
    EXPECT_EQ(problem.text(), "odd-word: the subject folder is missing");
  }
  {
    auto files = smallBank();
    // The item itself is well formed and the nine real folders are complete, which leaves the
    // folder's name as the one thing to refuse.
    files["analogies/items.jsonl"] = {item(1, "<b>قلم : كتابة</b>")};
    EXPECT_EQ(problemOf(files).rfind("analogies: not a subject folder", 0), 0u);
  }
}

// Comments, blank lines and files read in name order: a second file of a
// subject adds to the first, and its ids meet the first file's.
TEST(BankFiles, ASubjectsFilesAreReadInNameOrder) {
  auto files = smallBank();
  files["analogy/more.jsonl"] = {"", "   # more items", item(5001, "<b>مفتاح : فتح</b>")};
  TempFolder bank("bank");
  write(bank.path(), files);
  BankFiles::Problem problem;
  auto read = BankFiles::read(bank.path(), problem);
  ASSERT_TRUE(read) << problem.text();
  // Subjects are reached by position here; the check of the folder name below stops the test if
  // that position ever holds another subject.
  const auto& analogy = read->subjects[4];
  ASSERT_EQ(analogy.folder, "analogy");
  // Has to stop the test on failure, because the lines after it index the second item.
  ASSERT_EQ(analogy.items.size(), 2u);
  EXPECT_EQ(analogy.items[1].id, 5001);
  EXPECT_EQ(analogy.items[1].place.file, "analogy/more.jsonl");
  EXPECT_EQ(analogy.items[1].place.line, 3);
  EXPECT_EQ(analogy.items[0].options[0], "مقص : قص");  // the right one first

  // Id 1 is now used in both files. The one read later is blamed and the earlier one is named as
  // its counterpart.
  files["analogy/more.jsonl"] = {item(1, "<b>مفتاح : فتح</b>")};
  EXPECT_EQ(problemOf(files),
            "analogy/more.jsonl:1: duplicate id: item 1 is already at analogy/items.jsonl:1");
}

// Runs a shell command and returns its standard output; callers add 2>&1 to get the errors as
// well. If the pipe cannot be opened, status keeps the caller's value, which is why callers start
// it at -1.
std::string run(const std::string& command, int& status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  // Reads to the end before closing, so a child with much output is not cut off. Exactly n bytes
  // are appended, so a multi-byte character split between two reads comes out whole.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  const int rc = ::pclose(p);
  // A child ended by a signal has no exit code; -1 keeps it apart from both success and the status
  // 1 of a failed check.
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// Binary mode keeps the bytes as stored, which the exact comparison with the report needs. A file
// that cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The writers' files are checked by every test run; the report beside them
// is the check's own output.
TEST(CheckContent, TheSourceBankPassesAndItsReportIsUpToDate) {
  int status = -1;
  const std::string report = run(std::string(ZAVIRO_DEVSERVER_PROGRAM) + " --check-content " +
                                     ZAVIRO_SOURCE_BANK_DIR + " 2>&1",
                                 status);
  // Comes first and stops the test, since the output of a failed check is a problem text and not a
  // report to compare.
  ASSERT_EQ(status, 0) << report;
  EXPECT_NE(report.find("passed"), std::string::npos);
  // The report lies beside the bank folder, not inside it, where the reader would look for
  // subjects.
  const fs::path saved = fs::path(ZAVIRO_SOURCE_BANK_DIR).parent_path() / "REPORT.md";
  EXPECT_EQ(readFile(saved), report)
      << "devserver/content/REPORT.md is out of date: run scripts/content-report";
}

TEST(CheckContent, ABrokenBankFailsNamingTheLine) {
  TempFolder bank("bank");
  auto files = smallBank();
  // Two different stems under one id, so the id is the rule that breaks.
  files["analogy/items.jsonl"] = {item(1, "<b>قلم : كتابة</b>"), item(1, "<b>مفتاح : فتح</b>")};
  write(bank.path(), files);
  int status = -1;
  const std::string out = run(
      std::string(ZAVIRO_DEVSERVER_PROGRAM) + " --check-content " + bank.path().string() + " 2>&1",
      status);
  EXPECT_EQ(status, 1);
  // The whole output is compared, final newline included: the program prints one line and nothing
  // else.
  EXPECT_EQ(out,
            "content check failed: analogy/items.jsonl:2: duplicate id: item 1 is already at "
            "analogy/items.jsonl:1\n");
}

// An installed server reads the bank its package put beside it; one run from
// its build, the source tree's.
TEST(CheckContent, AnInstalledServerReadsTheBankBesideIt) {
  TempFolder prefix("prefix");
  // No such program is created; the default is worked out from its path and from whether the bank
  // folder exists. Before that folder is made the source tree's bank is chosen, afterwards the
  // installed one, even though it is empty.
  const fs::path program = prefix.path() / "bin" / "zaviro-devserver";
  EXPECT_EQ(ServerOptions::defaultContent(program), fs::path(ZAVIRO_SOURCE_BANK_DIR));
  fs::create_directories(prefix.path() / "share" / "zaviro-server" / "bank");
  EXPECT_EQ(ServerOptions::defaultContent(program),
            prefix.path() / "share" / "zaviro-server" / "bank");
  ServerOptions given;
  // An explicitly given folder is returned as it is, ahead of the defaults.
  given.contentDir = "/elsewhere/bank";
  EXPECT_EQ(given.content(), fs::path("/elsewhere/bank"));
}

// Returns the first column of the first row, or -1 if the database cannot be opened or the query
// fails. Read-only mode means a missing database is reported as -1 instead of being created.
std::int64_t count(const fs::path& database, const char* sql) {
  sqlite3* db = nullptr;
  std::int64_t n = -1;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      n = sqlite3_column_int64(s, 0);
    // Also reached when preparing failed; finalizing a null statement does nothing.
    sqlite3_finalize(s);
  }
  // SQLite wants the handle closed even after a failed open.
  sqlite3_close(db);
  return n;
}

// A broken bank stops the server before it serves anything, and what a data
// folder holds stays as it was.
TEST(CheckContent, TheServerRefusesABrokenBankAndLoadsNothing) {
  TempFolder data("data");
  TempFolder bank("bank");
  auto files = smallBank();
  write(bank.path(), files);
  auto options = test::TestServer::defaults();
  options.dataDir = data.path();
  options.contentDir = bank.path();
  platform::VirtualClock virtualClock;
  test::VirtualServerClock clock(virtualClock);
  ServerLog log([](std::string_view) {});
  {
    // The first start, with the good bank, fills the data folder. The scope ends this server
    // before the database is counted and before a second one uses the same folder.
    DevServer server(options, clock, log);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    server.stop();
  }
  const fs::path db = data.path() / "devserver.sqlite";
  const std::int64_t items = count(db, "SELECT COUNT(*) FROM AssessmentItem");
  // The small bank has just 8 written items, four in the written subjects and four for reading, so
  // the rest are generated ones. The bound also rules out the -1 of a failed count, which would
  // make the later comparison worthless.
  ASSERT_GT(items, 1200);

  // Passage 1 drops from four questions to three, which makes the bank invalid.
  files["reading/items.jsonl"].pop_back();
  // A valid item beside the broken passage: if a refused bank were loaded in part, this one would
  // show up in the store.
  files["analogy/items.jsonl"].push_back(item(2, "<b>مفتاح : فتح</b>"));
  write(bank.path(), files);
  DevServer server(options, clock, log);
  std::string error;
  EXPECT_FALSE(server.start(error));
  // The start error is the problem text with "content bank: " in front.
  EXPECT_EQ(error,
            "content bank: reading/passages.jsonl:1: passage 1 has 3 questions; every passage "
            "needs at least 4");
  // Port 0 shows that the server never began to listen.
  EXPECT_EQ(server.port(), 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM AssessmentItem"), items);
  // Stored ids are the subject's number times 10000 plus the id in the file: analogy is 10, so
  // item 2 would be 100002.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM AssessmentItem WHERE Id = 100002"), 0);
}

}  // namespace
}  // namespace zaviro::devserver
