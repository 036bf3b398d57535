/*
 * Turns the subjects read from the bank files and the items of four generators into numbered
 * records, then merges them into a database without altering what stored exams have shown. make()
 * adds the subjects and indexes them; loadOrStore() lets update() write the differences, reads the
 * rows back and indexes again. The draw lists hold pointers into items_, so index() has to run
 * after the last change to it. currentItems_ and currentVignettes_ decide what may be drawn and
 * are not stored.
 */
#include "content/ContentBank.h"

#include <algorithm>

#include "Subjects.h"
#include "content/AlgebraItems.h"
#include "content/ArithmeticItems.h"
#include "content/GeometryItems.h"
#include "content/LearningObjectives.h"
#include "content/Random.h"
#include "content/StatisticsItems.h"

namespace zaviro::devserver {

namespace {

// Empty text stays empty instead of becoming an empty div, so a test like explanation.empty()
// still tells that an item has no explanation.
std::string wrap(const std::string& text) {
  if (text.empty()) return text;
  return "<div dir=\"rtl\">" + text + "</div>";
}

// The list lookups return references, so an unknown key needs an empty list that outlives the
// call.
const std::vector<const BankItem*> kNoItems;
const std::vector<std::int64_t> kNoIds;

}  // namespace

// Ids join the stage and a number within the subject: in stage 7, objective 3 becomes 703 and item
// 12 becomes 70012. Objective and passage numbers must therefore stay below 100 and item numbers
// below 10000, or they run into the next stage. `files` may be null: then only the drafts and the
// lesson video are added.
void ContentBank::addSubject(std::int32_t stageId, const std::vector<ItemDraft>& drafts,
                             const BankFiles::Subject* files) {
  const std::string bookReference = LearningObjectives::bookReference(stageId);
  if (files != nullptr) {
    for (const auto& written : files->objectives) {
      BankObjective o;
      o.id = stageId * 100 + written.id;
      o.stageId = stageId;
      o.title = written.title;
      o.pageNo = written.page;
      o.bookReference = bookReference;
      o.videoFile = "objective-" + std::to_string(o.id) + ".mp4";
      if (const auto* l = files->lesson(written.lesson))
        o.lesson = LessonScript{l->title, l->idea, l->example, l->mistake};
      objectives_.push_back(std::move(o));
    }
    for (const auto& p : files->passages) {
      vignettes_.push_back(
          BankVignette{stageId * 100 + p.id, stageId, wrap("<p>" + p.text + "</p>")});
      currentVignettes_.insert(stageId * 100 + p.id);
    }
  }
  lessons_.push_back(BankLesson{stageId, LearningObjectives::lessonTitle(stageId),
                                "lesson-" + std::to_string(stageId) + ".mp4"});
  std::vector<std::pair<std::int64_t, const ItemDraft*>> numbered;
  std::int64_t seq = 0;
  // Generated drafts are numbered by their place, so their ids hold only while the generator
  // returns them in the same order.
  for (const ItemDraft& draft : drafts) numbered.emplace_back(++seq, &draft);
  // Has to live until the last loop, as `numbered` points into it.
  std::vector<ItemDraft> written;
  if (files != nullptr) {
    written.reserve(files->items.size());
    for (const auto& i : files->items) {
      ItemDraft d;
      // Files count objectives and passages from 1, drafts from 0. Passage 0 in a file, meaning
      // none, becomes -1, the draft's mark for none.
      d.objective = i.objective - 1;
      d.difficulty = i.difficulty;
      d.stem = i.stem;
      d.question = i.question;
      d.options = i.options;
      d.passage = i.passage - 1;
      d.explanation = i.explanation;
      written.push_back(std::move(d));
    }
    // Pointers are taken only once `written` is full, so no push_back can move the drafts. Written
    // items keep their file's id, which must differ from the generated numbers: both kinds share
    // the subject's item ids.
    for (std::size_t k = 0; k < written.size(); ++k)
      numbered.emplace_back(files->items[k].id, &written[k]);
  }
  // Gives items_ one id order per subject, which the lists made by index() take over.
  std::sort(numbered.begin(), numbered.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [number, draftPointer] : numbered) {
    const ItemDraft& draft = *draftPointer;
    BankItem item;
    item.id = stageId * 10000 + number;
    item.stageId = stageId;
    item.objectiveId = stageId * 100 + draft.objective + 1;
    item.difficulty = draft.difficulty;
    item.vignetteId = draft.passage >= 0 ? stageId * 100 + draft.passage + 1 : 0;
    item.stem = wrap(draft.stem);
    item.question = wrap(draft.question);
    item.explanation = wrap(draft.explanation);
    std::vector<std::size_t> order(draft.options.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The seed comes from the item id alone, so an item gets the same option order on each run.
    // Another seed or shuffle could make sameOptions() see stored items as changed: unseen ones
    // would be rewritten, shown ones kept back.
    Random rng(static_cast<std::uint64_t>(item.id) * 7919u + 17u);
    rng.shuffle(order);
    for (std::size_t position = 0; position < order.size(); ++position) {
      BankOption option;
      option.order = static_cast<std::int32_t>(position) + 1;
      // Leaves one decimal digit for the order. An eleventh option of item 70012 would get 700131,
      // the first option id of item 70013; kMaxOptions is well below that.
      option.id = item.id * 10 + option.order;
      option.text = draft.options[order[position]];
      // order[position] is the place in the draft, where option 0 is the right one. With order {2,
      // 0, 3, 1} the answer lands at position 1 and gets option order 2.
      option.isAnswer = order[position] == 0;
      item.options.push_back(std::move(option));
    }
    currentItems_.insert(item.id);
    items_.push_back(std::move(item));
  }
}

ContentBank ContentBank::make(const BankFiles& files) {
  ContentBank bank;
  const std::size_t n = kQuantitativeItemsPerSubject;
  for (const auto& subject : files.subjects) {
    std::vector<ItemDraft> generated;
    switch (subject.stageId) {
      case 6:
        generated = GeometryItems::generate(n);
        break;
      case 7:
        generated = AlgebraItems::generate(n);
        break;
      case 8:
        generated = StatisticsItems::generate(n);
        break;
      case 9:
        generated = ArithmeticItems::generate(n);
        break;
      default:
        break;
    }
    bank.addSubject(subject.stageId, generated, &subject);
  }
  // Only after the last subject: a later push_back to items_ could move the items the indexes
  // point at. Returning the bank is harmless to them, as a moved vector hands over its storage.
  bank.index();
  return bank;
}

bool ContentBank::make(const std::filesystem::path& folder, ContentBank& out, std::string& error) {
  BankFiles::Problem problem;
  auto files = BankFiles::read(folder, problem);
  if (!files) {
    error = problem.text();
    return false;
  }
  return make(*files, out, error);
}

bool ContentBank::make(const BankFiles& files, ContentBank& out, std::string& error) {
  // `out` is replaced before the check, so after false it holds the incomplete bank and is not to
  // be used.
  out = make(files);
  // The generated items name their objectives by number: each must be there.
  for (const auto& item : out.items_)
    if (out.objective(item.objectiveId) == nullptr) {
      error = std::string(BankFiles::folderOf(item.stageId)) + ": objective " +
              std::to_string(item.objectiveId % 100) +
              " is missing: the generated items of this subject use it";
      return false;
    }
  return true;
}

// Runs twice on the same bank in loadOrStore(), so it starts from empty maps; otherwise the lists
// would hold items twice.
void ContentBank::index() {
  itemIndex_.clear();
  vignetteIndex_.clear();
  objectiveIndex_.clear();
  byStage_.clear();
  byVignette_.clear();
  vignettesByStage_.clear();
  // Only what the files hold is drawn for new exams; the rest is there for
  // the stored exams that hold it.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    itemIndex_[items_[i].id] = i;
    // The position is recorded before this test, so item() still finds an item that is no longer
    // drawn, while the lists leave it out.
    if (!currentItems_.count(items_[i].id)) continue;
    byStage_[items_[i].stageId].push_back(&items_[i]);
    if (items_[i].vignetteId != 0) byVignette_[items_[i].vignetteId].push_back(&items_[i]);
  }
  for (std::size_t i = 0; i < vignettes_.size(); ++i) {
    vignetteIndex_[vignettes_[i].id] = i;
    if (!currentVignettes_.count(vignettes_[i].id)) continue;
    vignettesByStage_[vignettes_[i].stageId].push_back(vignettes_[i].id);
  }
  for (std::size_t i = 0; i < objectives_.size(); ++i) objectiveIndex_[objectives_[i].id] = i;
}

const BankItem* ContentBank::item(std::int64_t id) const {
  auto it = itemIndex_.find(id);
  return it == itemIndex_.end() ? nullptr : &items_[it->second];
}

const BankVignette* ContentBank::vignette(std::int64_t id) const {
  auto it = vignetteIndex_.find(id);
  return it == vignetteIndex_.end() ? nullptr : &vignettes_[it->second];
}

const BankObjective* ContentBank::objective(std::int64_t id) const {
  auto it = objectiveIndex_.find(id);
  return it == objectiveIndex_.end() ? nullptr : &objectives_[it->second];
}

const BankLesson* ContentBank::lesson(std::int32_t stageId) const {
  for (const auto& l : lessons_)
    if (l.stageId == stageId) return &l;
  return nullptr;
}

const std::vector<const BankItem*>& ContentBank::itemsOfStage(std::int32_t stageId) const {
  auto it = byStage_.find(stageId);
  // Both branches are const vectors of one type, so this refers to the list itself and not to a
  // temporary copy.
  return it == byStage_.end() ? kNoItems : it->second;
}

const std::vector<const BankItem*>& ContentBank::itemsOfVignette(std::int64_t vignetteId) const {
  auto it = byVignette_.find(vignetteId);
  return it == byVignette_.end() ? kNoItems : it->second;
}

const std::vector<std::int64_t>& ContentBank::vignettesOfStage(std::int32_t stageId) const {
  auto it = vignettesByStage_.find(stageId);
  return it == vignettesByStage_.end() ? kNoIds : it->second;
}

std::int64_t ContentBank::correctOption(std::int64_t itemId) const {
  const BankItem* i = item(itemId);
  if (i == nullptr) return 0;
  for (const auto& o : i->options)
    if (o.isAnswer) return o.id;
  return 0;
}

bool ContentBank::hasOption(std::int64_t itemId, std::int64_t optionId) const {
  const BankItem* i = item(itemId);
  if (i == nullptr) return false;
  for (const auto& o : i->options)
    if (o.id == optionId) return true;
  return false;
}

namespace {

// Compares by position, which works because both sides are in option order: addSubject() builds
// them so and read() sorts by OptionOrder. A mere reordering counts as a change.
bool sameOptions(const BankItem& a, const BankItem& b) {
  if (a.options.size() != b.options.size()) return false;
  for (std::size_t k = 0; k < a.options.size(); ++k) {
    const auto& x = a.options[k];
    const auto& y = b.options[k];
    if (x.id != y.id || x.text != y.text || x.order != y.order || x.isAnswer != y.isAnswer)
      return false;
  }
  return true;
}

// What an exam page showed of an item: the same for both means a stored exam
// still reads true with the new one.
bool showsTheSame(const BankItem& a, const BankItem& b, const ContentBank& storedBank,
                  const ContentBank& currentBank) {
  // The explanation is not compared here: update() looks at it separately, since it may change
  // even for a shown item.
  if (a.stem != b.stem || a.question != b.question || a.vignetteId != b.vignetteId ||
      a.objectiveId != b.objectiveId || a.difficulty != b.difficulty || !sameOptions(a, b))
    return false;
  if (a.vignetteId == 0) return true;
  // The same passage id may carry an edited text, so each bank's own text is compared. A passage
  // missing on either side counts as a change.
  const BankVignette* x = storedBank.vignette(a.vignetteId);
  const BankVignette* y = currentBank.vignette(b.vignetteId);
  return x != nullptr && y != nullptr && x->text == y->text;
}

// The item's options go first: they refer to the item row being replaced.
void writeItem(Transaction& tx, const BankItem& i) {
  tx.exec("DELETE FROM AssessmentItemOption WHERE AssessmentItemId = ?", i.id);
  tx.exec(
      "INSERT INTO AssessmentItem(Id, CatGameStageId, ObjectiveId, Difficulty, VignetteId, Stem, "
      "Question, Explanation) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(Id) DO UPDATE SET "
      "CatGameStageId = excluded.CatGameStageId, ObjectiveId = excluded.ObjectiveId, Difficulty "
      "= excluded.Difficulty, VignetteId = excluded.VignetteId, Stem = excluded.Stem, Question = "
      "excluded.Question, Explanation = excluded.Explanation",
      i.id, i.stageId, i.objectiveId, i.difficulty, i.vignetteId, i.stem, i.question,
      i.explanation);
  for (const auto& o : i.options)
    tx.exec(
        "INSERT INTO AssessmentItemOption(Id, AssessmentItemId, OptionOrder, Text, IsAnswer) "
        "VALUES (?, ?, ?, ?, ?)",
        o.id, i.id, o.order, o.text, o.isAnswer ? 1 : 0);
}

}  // namespace

// The stored bank is read before anything is written, so the comparisons are with the old rows.
// Results of single exec calls are not looked at; tx.ok() at the end answers for them.
bool ContentBank::update(Transaction& tx, const ContentBank& current) {
  changes_ = {};
  ContentBank stored;
  if (!stored.read(tx)) return false;
  // Items a stored exam or question of the day has shown (or will show).
  std::set<std::int64_t> shown;
  for (const char* sql : {"SELECT DISTINCT AssessmentItemId FROM ExamScopeItem",
                          "SELECT DISTINCT AssessmentItemId FROM QuestionOfTheDay"}) {
    auto& s = tx.query(sql);
    while (s.next()) shown.insert(s.i64(0));
  }
  // One shown item is enough to freeze a passage. The stored item is asked, not the current one,
  // because the passage it had when shown is what counts.
  std::set<std::int64_t> frozenVignettes;
  for (std::int64_t id : shown)
    if (const BankItem* i = stored.item(id); i != nullptr && i->vignetteId != 0)
      frozenVignettes.insert(i->vignetteId);

  // Objectives and lessons are names and videos, not what an exam showed:
  // they follow the files.
  for (const auto& o : current.objectives_)
    tx.exec(
        "INSERT INTO Objective(Id, CatGameStageId, Title, PageNo, BookReference, VideoFile) "
        "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(Id) DO UPDATE SET CatGameStageId = "
        "excluded.CatGameStageId, Title = excluded.Title, PageNo = excluded.PageNo, "
        "BookReference = excluded.BookReference, VideoFile = excluded.VideoFile",
        o.id, o.stageId, o.title, o.pageNo, o.bookReference, o.videoFile);
  for (const auto& l : current.lessons_)
    tx.exec(
        "INSERT INTO Lesson(CatGameStageId, Title, VideoFile) VALUES (?, ?, ?) "
        "ON CONFLICT(CatGameStageId) DO UPDATE SET Title = excluded.Title, "
        "VideoFile = excluded.VideoFile",
        l.stageId, l.title, l.videoFile);
  for (const auto& v : current.vignettes_) {
    const BankVignette* old = stored.vignette(v.id);
    // A frozen passage keeps its old text even if the files have another; one not stored yet is
    // added.
    if (old != nullptr && (old->text == v.text || frozenVignettes.count(v.id))) continue;
    tx.exec(
        "INSERT INTO Vignette(Id, CatGameStageId, Text) VALUES (?, ?, ?) ON CONFLICT(Id) DO "
        "UPDATE SET CatGameStageId = excluded.CatGameStageId, Text = excluded.Text",
        v.id, v.stageId, v.text);
  }
  for (const auto& i : current.items_) {
    const BankItem* old = stored.item(i.id);
    if (old == nullptr) {
      writeItem(tx, i);
      ++changes_.added;
      continue;
    }
    const bool same = showsTheSame(*old, i, stored, current);
    if (same && old->explanation == i.explanation) continue;
    if (!shown.count(i.id)) {
      writeItem(tx, i);
      ++changes_.replaced;
    } else if (same) {
      tx.exec("UPDATE AssessmentItem SET Explanation = ? WHERE Id = ?", i.explanation, i.id);
      ++changes_.replaced;
    } else {
      // Nothing is written, not even a new explanation, which goes with the new wording. If item
      // 70012 was shown with difficulty 1 and the files now say 2, the row stays at 1.
      ++changes_.kept;
    }
  }
  // Retired items are counted but not deleted, so later updates count them again.
  for (const auto& i : stored.items_)
    if (!current.currentItems_.count(i.id)) ++changes_.retired;
  return tx.ok();
}

// Refills the records but not currentItems_ and currentVignettes_, which the database does not
// hold. Until the caller sets them, a fresh bank, such as the one in update(), has empty draw
// lists.
bool ContentBank::read(Transaction& tx) {
  items_.clear();
  vignettes_.clear();
  objectives_.clear();
  lessons_.clear();
  {
    auto& s = tx.query(
        "SELECT Id, CatGameStageId, Title, PageNo, BookReference, VideoFile FROM Objective "
        "ORDER BY Id");
    while (s.next())
      objectives_.push_back(BankObjective{s.i64(0),
                                          static_cast<std::int32_t>(s.i64(1)),
                                          s.text(2),
                                          s.i64(3),
                                          s.text(4),
                                          s.text(5),
                                          {}});
  }
  {
    auto& s =
        tx.query("SELECT CatGameStageId, Title, VideoFile FROM Lesson ORDER BY CatGameStageId");
    while (s.next())
      lessons_.push_back(BankLesson{static_cast<std::int32_t>(s.i64(0)), s.text(1), s.text(2)});
  }
  {
    auto& s = tx.query("SELECT Id, CatGameStageId, Text FROM Vignette ORDER BY Id");
    while (s.next())
      vignettes_.push_back(BankVignette{s.i64(0), static_cast<std::int32_t>(s.i64(1)), s.text(2)});
  }
  {
    auto& s = tx.query(
        "SELECT Id, CatGameStageId, ObjectiveId, Difficulty, VignetteId, Stem, Question, "
        "Explanation FROM AssessmentItem ORDER BY Id");
    while (s.next()) {
      BankItem i;
      i.id = s.i64(0);
      i.stageId = static_cast<std::int32_t>(s.i64(1));
      i.objectiveId = s.i64(2);
      i.difficulty = static_cast<std::int32_t>(s.i64(3));
      i.vignetteId = s.i64(4);
      i.stem = s.text(5);
      i.question = s.text(6);
      i.explanation = s.text(7);
      items_.push_back(std::move(i));
    }
  }
  std::unordered_map<std::int64_t, std::size_t> position;
  for (std::size_t k = 0; k < items_.size(); ++k) position[items_[k].id] = k;
  {
    auto& s = tx.query(
        "SELECT Id, AssessmentItemId, OptionOrder, Text, IsAnswer FROM AssessmentItemOption "
        "ORDER BY AssessmentItemId, OptionOrder");
    while (s.next()) {
      auto it = position.find(s.i64(1));
      if (it == position.end()) continue;
      // BankOption has its text before its order while the query has them the other way round,
      // hence column 3 before column 2.
      items_[it->second].options.push_back(
          BankOption{s.i64(0), s.text(3), static_cast<std::int32_t>(s.i64(2)), s.i64(4) != 0});
    }
  }
  index();
  return tx.ok();
}

// Writing and reading back share one transaction and the commit comes last, so a bank that cannot
// be read back is not committed.
bool ContentBank::loadOrStore(Database& db, const ContentBank& current, std::string& error) {
  Transaction tx(db);
  if (!update(tx, current)) {
    error = tx.error().empty() ? "cannot store the content bank" : tx.error();
    return false;
  }
  const Changes changes = changes_;
  if (!read(tx) || !tx.commit()) {
    error = tx.error().empty() ? "cannot read the content bank" : tx.error();
    return false;
  }
  changes_ = changes;
  // The rows do not tell which ids the files hold, so these are copied from `current`. index()
  // must then run again: on a first load its run inside read() had empty sets and left nothing to
  // draw.
  currentItems_ = current.currentItems_;
  currentVignettes_ = current.currentVignettes_;
  // The lesson scripts are the files' own, never stored.
  for (auto& o : objectives_)
    if (const BankObjective* c = current.objective(o.id)) o.lesson = c->lesson;
  index();
  if (items_.empty()) {
    error = "the content bank is empty";
    return false;
  }
  return true;
}

}  // namespace zaviro::devserver
