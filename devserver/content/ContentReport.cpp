/*
 * Checks a bank folder and renders what it holds as a Markdown report. check() reads the files,
 * makes a bank from them without a database and passes both to table(). There the files supply
 * titles, folders, lessons and passages, while the bank supplies the numbered items, generated
 * ones included.
 */
#include "content/ContentReport.h"

#include <algorithm>
#include <map>

#include "Subjects.h"

namespace zaviro::devserver {

namespace {

struct Counts {
  int items = 0;
  int explained = 0;
  int byDifficulty[3] = {0, 0, 0};
};

void add(Counts& c, const BankItem& item) {
  ++c.items;
  if (!item.explanation.empty()) ++c.explained;
  // An item with a difficulty outside 1 to 3 still counts in `items`, so the three levels need not
  // add up to it.
  if (item.difficulty >= 1 && item.difficulty <= 3) ++c.byDifficulty[item.difficulty - 1];
}

// Five cells without the outer bars; their order must match the heading of the objectives table.
std::string cells(const Counts& c) {
  return std::to_string(c.items) + " | " + std::to_string(c.byDifficulty[0]) + " | " +
         std::to_string(c.byDifficulty[1]) + " | " + std::to_string(c.byDifficulty[2]) + " | " +
         std::to_string(c.explained);
}

}  // namespace

// Expects `bank` to be made from these same `files`: rows are matched by id, and the generated
// count is a difference between the two.
std::string ContentReport::table(const BankFiles& files, const ContentBank& bank) {
  std::string out;
  out += "# Content report\n\n";
  out +=
      "Made by `zaviro-devserver --check-content devserver/content/bank` "
      "(scripts/content-report writes it here); a test fails when it is out of date.\n\n";
  out += "## Subjects\n\n";
  out +=
      "| stage | subject | folder | items | written | generated | easy | medium | hard | "
      "with explanation | objectives | lessons | passages |\n";
  out += "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  Counts total;
  int written = 0;
  int passages = 0;
  int lessons = 0;
  int objectives = 0;
  for (const auto& subject : files.subjects) {
    const Subject* known = Subjects::byStage(subject.stageId);
    Counts c;
    for (const BankItem* item : bank.itemsOfStage(subject.stageId)) {
      add(c, *item);
      add(total, *item);
    }
    const int w = static_cast<int>(subject.items.size());
    written += w;
    passages += static_cast<int>(subject.passages.size());
    lessons += static_cast<int>(subject.lessons.size());
    objectives += static_cast<int>(subject.objectives.size());
    // Generated items are what remains after the written ones: 340 items with 40 written give 300.
    // This holds because addSubject() turns each written item into one bank item.
    out += "| " + std::to_string(subject.stageId) + " | " + std::string(known ? known->title : "") +
           " | " + subject.folder + " | " + std::to_string(c.items) + " | " + std::to_string(w) +
           " | " + std::to_string(c.items - w) + " | " + std::to_string(c.byDifficulty[0]) + " | " +
           std::to_string(c.byDifficulty[1]) + " | " + std::to_string(c.byDifficulty[2]) + " | " +
           std::to_string(c.explained) + " | " + std::to_string(subject.objectives.size()) + " | " +
           std::to_string(subject.lessons.size()) + " | " +
           std::to_string(subject.passages.size()) + " |\n";
  }
  // Stage and folder stay blank so that the row has as many cells as the heading.
  out += "| | all | | " + std::to_string(total.items) + " | " + std::to_string(written) + " | " +
         std::to_string(total.items - written) + " | " + std::to_string(total.byDifficulty[0]) +
         " | " + std::to_string(total.byDifficulty[1]) + " | " +
         std::to_string(total.byDifficulty[2]) + " | " + std::to_string(total.explained) + " | " +
         std::to_string(objectives) + " | " + std::to_string(lessons) + " | " +
         std::to_string(passages) + " |\n\n";

  out += "## Objectives\n\n";
  out +=
      "| objective | subject | title | items | easy | medium | hard | with explanation | "
      "lesson |\n";
  out += "|---|---|---|---|---|---|---|---|---|\n";
  std::map<std::int64_t, Counts> perObjective;
  for (const auto& subject : files.subjects)
    for (const BankItem* item : bank.itemsOfStage(subject.stageId))
      add(perObjective[item->objectiveId], *item);
  for (const auto& subject : files.subjects) {
    const Subject* known = Subjects::byStage(subject.stageId);
    for (const auto& o : subject.objectives) {
      // Built as in addSubject(), so objective 3 of stage 7 finds its counts under 703.
      const std::int64_t id = subject.stageId * 100 + o.id;
      const auto* lesson = subject.lesson(o.lesson);
      // perObjective[id] makes zero counts for an objective without items, which still gets its
      // row.
      out += "| " + std::to_string(id) + " | " + std::string(known ? known->title : "") + " | " +
             o.title + " | " + cells(perObjective[id]) + " | " +
             (lesson ? lesson->title : std::string()) + " |\n";
    }
  }
  out += "\n## Reading passages\n\n";
  out += "| passage | genre | title | questions |\n|---|---|---|---|\n";
  std::map<std::string, int> genres;
  for (const auto& subject : files.subjects) {
    // Pointers are sorted because `files` is const; the rows then follow the ids, whatever the
    // order in the files.
    std::vector<const BankFiles::Passage*> byId;
    for (const auto& p : subject.passages) byId.push_back(&p);
    std::sort(byId.begin(), byId.end(), [](auto* a, auto* b) { return a->id < b->id; });
    for (const auto* p : byId) {
      ++genres[p->genre];
      out += "| " + std::to_string(subject.stageId * 100 + p->id) + " | " + p->genre + " | " +
             p->title + " | " +
             std::to_string(bank.itemsOfVignette(subject.stageId * 100 + p->id).size()) + " |\n";
    }
  }
  out += "\nGenres:";
  for (const auto& [genre, n] : genres) out += " " + genre + " " + std::to_string(n) + ";";
  // Fixed text: check() calls table() only after reading the files and making the bank have both
  // succeeded.
  out += "\n\n## Check\n\nEvery rule of the bank format holds: passed.\n";
  return out;
}

// Returns 0 with the report in `out`, or 1 with a message about the first problem in its place.
int ContentReport::check(const std::filesystem::path& folder, std::string& out) {
  BankFiles::Problem problem;
  auto files = BankFiles::read(folder, problem);
  ContentBank bank;
  std::string error;
  if (!files) {
    error = problem.text();
  } else if (!ContentBank::make(*files, bank, error)) {
    // Dropping the files lets both kinds of failure end in the one branch below.
    files.reset();
  }
  if (!files) {
    out = "content check failed: " + error + "\n";
    return 1;
  }
  out = table(*files, bank);
  return 0;
}

}  // namespace zaviro::devserver
