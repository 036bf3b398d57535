#include "content/ContentBank.h"

#include "Subjects.h"
#include "content/AlgebraItems.h"
#include "content/AnalogyItems.h"
#include "content/ArithmeticItems.h"
#include "content/ContextualErrorItems.h"
#include "content/GeometryItems.h"
#include "content/LearningObjectives.h"
#include "content/OddWordItems.h"
#include "content/Random.h"
#include "content/ReadingPassages.h"
#include "content/SentenceCompletionItems.h"
#include "content/StatisticsItems.h"

namespace zaviro::devserver {

namespace {

std::string wrap(const std::string& text) {
  if (text.empty()) return text;
  return "<div dir=\"rtl\">" + text + "</div>";
}

const std::vector<const BankItem*> kNoItems;
const std::vector<std::int64_t> kNoIds;

}  // namespace

void ContentBank::addSubject(std::int32_t stageId, const std::vector<ItemDraft>& drafts,
                             const std::vector<std::string>& passages) {
  const auto objectives = LearningObjectives::forStage(stageId);
  for (std::size_t k = 0; k < objectives.size(); ++k) {
    BankObjective o;
    o.id = stageId * 100 + static_cast<std::int64_t>(k) + 1;
    o.stageId = stageId;
    o.title = objectives[k].title;
    o.pageNo = objectives[k].pageNo;
    o.bookReference = LearningObjectives::bookReference(stageId);
    o.videoFile = "objective-" + std::to_string(o.id) + ".mp4";
    objectives_.push_back(std::move(o));
  }
  lessons_.push_back(BankLesson{stageId, LearningObjectives::lessonTitle(stageId),
                                "lesson-" + std::to_string(stageId) + ".mp4"});
  for (std::size_t p = 0; p < passages.size(); ++p) {
    vignettes_.push_back(
        BankVignette{stageId * 100 + static_cast<std::int64_t>(p) + 1, stageId, wrap(passages[p])});
  }
  std::int64_t seq = 0;
  for (const ItemDraft& draft : drafts) {
    BankItem item;
    item.id = stageId * 10000 + (++seq);
    item.stageId = stageId;
    item.objectiveId = stageId * 100 + draft.objective + 1;
    item.difficulty = draft.difficulty;
    item.vignetteId = draft.passage >= 0 ? stageId * 100 + draft.passage + 1 : 0;
    item.stem = wrap(draft.stem);
    item.question = wrap(draft.question);
    std::vector<std::size_t> order(draft.options.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    Random rng(static_cast<std::uint64_t>(item.id) * 7919u + 17u);
    rng.shuffle(order);
    for (std::size_t position = 0; position < order.size(); ++position) {
      BankOption option;
      option.order = static_cast<std::int32_t>(position) + 1;
      option.id = item.id * 10 + option.order;
      option.text = draft.options[order[position]];
      option.isAnswer = order[position] == 0;
      item.options.push_back(std::move(option));
    }
    items_.push_back(std::move(item));
  }
}

ContentBank ContentBank::generate() {
  ContentBank bank;
  const std::size_t n = kQuantitativeItemsPerSubject;
  bank.addSubject(6, GeometryItems::generate(n), {});
  bank.addSubject(7, AlgebraItems::generate(n), {});
  bank.addSubject(8, StatisticsItems::generate(n), {});
  bank.addSubject(9, ArithmeticItems::generate(n), {});
  bank.addSubject(10, AnalogyItems::items(), {});
  bank.addSubject(11, SentenceCompletionItems::items(), {});
  bank.addSubject(12, ContextualErrorItems::items(), {});
  std::vector<ItemDraft> reading;
  std::vector<std::string> texts;
  const auto passages = ReadingPassages::passages();
  for (std::size_t p = 0; p < passages.size(); ++p) {
    texts.push_back(passages[p].text);
    for (ItemDraft d : passages[p].items) {
      d.passage = static_cast<int>(p);
      reading.push_back(std::move(d));
    }
  }
  bank.addSubject(13, reading, texts);
  bank.addSubject(14, OddWordItems::items(), {});
  bank.index();
  return bank;
}

void ContentBank::index() {
  itemIndex_.clear();
  vignetteIndex_.clear();
  objectiveIndex_.clear();
  byStage_.clear();
  byVignette_.clear();
  vignettesByStage_.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    itemIndex_[items_[i].id] = i;
    byStage_[items_[i].stageId].push_back(&items_[i]);
    if (items_[i].vignetteId != 0) byVignette_[items_[i].vignetteId].push_back(&items_[i]);
  }
  for (std::size_t i = 0; i < vignettes_.size(); ++i) {
    vignetteIndex_[vignettes_[i].id] = i;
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

bool ContentBank::store(Transaction& tx) const {
  for (const auto& o : objectives_)
    tx.exec(
        "INSERT INTO Objective(Id, CatGameStageId, Title, PageNo, BookReference, VideoFile) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        o.id, o.stageId, o.title, o.pageNo, o.bookReference, o.videoFile);
  for (const auto& l : lessons_)
    tx.exec("INSERT INTO Lesson(CatGameStageId, Title, VideoFile) VALUES (?, ?, ?)", l.stageId,
            l.title, l.videoFile);
  for (const auto& v : vignettes_)
    tx.exec("INSERT INTO Vignette(Id, CatGameStageId, Text) VALUES (?, ?, ?)", v.id, v.stageId,
            v.text);
  for (const auto& i : items_) {
    tx.exec(
        "INSERT INTO AssessmentItem(Id, CatGameStageId, ObjectiveId, Difficulty, VignetteId, "
        "Stem, Question) VALUES (?, ?, ?, ?, ?, ?, ?)",
        i.id, i.stageId, i.objectiveId, i.difficulty, i.vignetteId, i.stem, i.question);
    for (const auto& o : i.options)
      tx.exec(
          "INSERT INTO AssessmentItemOption(Id, AssessmentItemId, OptionOrder, Text, IsAnswer) "
          "VALUES (?, ?, ?, ?, ?)",
          o.id, i.id, o.order, o.text, o.isAnswer ? 1 : 0);
  }
  return tx.ok();
}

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
      objectives_.push_back(BankObjective{s.i64(0), static_cast<std::int32_t>(s.i64(1)), s.text(2),
                                          s.i64(3), s.text(4), s.text(5)});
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
        "SELECT Id, CatGameStageId, ObjectiveId, Difficulty, VignetteId, Stem, Question "
        "FROM AssessmentItem ORDER BY Id");
    while (s.next()) {
      BankItem i;
      i.id = s.i64(0);
      i.stageId = static_cast<std::int32_t>(s.i64(1));
      i.objectiveId = s.i64(2);
      i.difficulty = static_cast<std::int32_t>(s.i64(3));
      i.vignetteId = s.i64(4);
      i.stem = s.text(5);
      i.question = s.text(6);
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
      items_[it->second].options.push_back(
          BankOption{s.i64(0), s.text(3), static_cast<std::int32_t>(s.i64(2)), s.i64(4) != 0});
    }
  }
  index();
  return tx.ok();
}

bool ContentBank::loadOrStore(Database& db, const ContentBank& generated, std::string& error) {
  Transaction tx(db);
  if (!tx.scalar("SELECT 1 FROM AssessmentItem LIMIT 1")) {
    if (!generated.store(tx)) {
      error = tx.error();
      return false;
    }
  }
  if (!read(tx) || !tx.commit()) {
    error = tx.error().empty() ? "cannot read the content bank" : tx.error();
    return false;
  }
  if (items_.empty()) {
    error = "the content bank is empty";
    return false;
  }
  return true;
}

}  // namespace zaviro::devserver
