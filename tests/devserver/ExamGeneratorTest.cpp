/*
 * Checks the catalogue loaded from an in-memory database and the exams that the generator draws
 * for its levels from a content bank. Tests that need levels build their own Loaded, while the
 * bank is built once and shared, so a picked id can be looked up in the same bank the generator
 * drew from. The picks are then held against the level's question count, its sections and its
 * subject.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include "Catalogue.h"
#include "Database.h"
#include "ExamGenerator.h"
#include "Schema.h"
#include "Subjects.h"
#include "TestServer.h"
#include "Transaction.h"
#include "content/ContentBank.h"

namespace zaviro::devserver {
namespace {

struct Loaded {
  // The conditions run left to right and stop at the first failure, so the schema is ready before
  // the catalogue reads from it. The failing step's message becomes the exception that ends the
  // test.
  Loaded() {
    std::string error;
    db = Database::open("sqlite::memory:", {}, error);
    if (!db || !Schema::prepare(*db, error) || !catalogue.load(*db, error))
      throw std::runtime_error(error);
  }
  std::unique_ptr<Database> db;
  Catalogue catalogue;
};

const ContentBank& bank() {
  // The lambda runs on the first call and later calls share its result. It uses EXPECT_TRUE
  // because a fatal ASSERT needs a function that returns void.
  static const ContentBank generated = [] {
    ContentBank made;
    std::string error;
    EXPECT_TRUE(ContentBank::make(ZAVIRO_SOURCE_BANK_DIR, made, error)) << error;
    return made;
  }();
  return generated;
}

TEST(Catalogue, IsTheSharedCatalogueWithTheCoursesOfTheSubjects) {
  Loaded l;
  const auto& levels = l.catalogue.levels();
  EXPECT_EQ(levels.size(), 272u);
  ASSERT_TRUE(l.catalogue.level(1));
  EXPECT_EQ(l.catalogue.level(1)->CatGameStageId, Subjects::kStartStage);
  ASSERT_TRUE(l.catalogue.level(902));
  EXPECT_EQ(l.catalogue.level(902)->CatGameStageId, Subjects::kEndStage);
  for (std::int64_t id = 1001; id <= 1270; ++id) {
    auto level = l.catalogue.level(id);
    ASSERT_TRUE(level) << id;
    const Subject* subject = Subjects::byStage(level->CatGameStageId);
    ASSERT_NE(subject, nullptr) << id;
    // The results' course ids are the catalogue's: they must agree.
    EXPECT_EQ(level->RelationCourseandsemesterId, subject->courseId) << id;
    // Numbers restart every thirty ids: 1030 gives 30 and 1031 gives 1 again.
    EXPECT_EQ(level->CatGameLevelId, (id - 1001) % 30 + 1);
  }
}

TEST(ExamGenerator, EveryLevelGetsItsCountInItsSections) {
  Loaded l;
  ExamGenerator generator(bank());
  for (const auto& [id, level] : l.catalogue.levels()) {
    SCOPED_TRACE("level " + std::to_string(id));
    const auto picks = generator.generate(level, {}, static_cast<std::uint64_t>(id));
    ASSERT_EQ(static_cast<int>(picks.size()), level.TotalNoofQuestion);
    std::set<std::int64_t> distinct;
    for (const auto& p : picks) distinct.insert(p.itemId);
    EXPECT_EQ(distinct.size(), picks.size());

    const auto sizes = ExamGenerator::sectionSizes(level.TotalNoofQuestion, level.NoofSection);
    // One section index for each exam position: sizes 11, 11, 9 put positions 0 to 10 in section
    // 0, 11 to 21 in section 1 and 22 to 30 in section 2.
    std::vector<int> sectionOf;
    for (std::size_t s = 0; s < sizes.size(); ++s)
      for (int k = 0; k < sizes[s]; ++k) sectionOf.push_back(static_cast<int>(s));
    std::set<std::int32_t> stages;
    for (std::size_t i = 0; i < picks.size(); ++i) {
      const BankItem* item = bank().item(picks[i].itemId);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->stageId, picks[i].stageId);
      stages.insert(item->stageId);
      if (Subjects::byStage(level.CatGameStageId)) {
        EXPECT_EQ(item->stageId, level.CatGameStageId);
      }
      // A passage's questions come together, in one section.
      if (item->vignetteId != 0 &&
          (i == 0 || bank().item(picks[i - 1].itemId)->vignetteId != item->vignetteId)) {
        // Reached at the first pick of a passage's run, so the whole group must follow from here
        // in the bank's own order.
        const auto& group = bank().itemsOfVignette(item->vignetteId);
        for (std::size_t k = 0; k < group.size() && i + k < picks.size(); ++k) {
          EXPECT_EQ(picks[i + k].itemId, group[k]->id);
          EXPECT_EQ(sectionOf[i + k], sectionOf[i]);
        }
      }
    }
    // A level whose stage belongs to no subject has to mix items from nine stages.
    if (!Subjects::byStage(level.CatGameStageId)) {
      EXPECT_EQ(stages.size(), 9u);
    }
  }
}

TEST(ExamGenerator, PrefersItemsTheUserHasNotMet) {
  Loaded l;
  ExamGenerator generator(bank());
  const auto level = *l.catalogue.level(1005);
  const auto first = generator.generate(level, {}, 1);
  std::unordered_map<std::int64_t, int> seen;
  // Everything in the first exam is marked as met, so the second must share no item with it.
  for (const auto& p : first) seen[p.itemId] = 1;
  for (const auto& p : generator.generate(level, seen, 2)) EXPECT_EQ(seen.count(p.itemId), 0u);
}

TEST(ExamGenerator, SectionsAreNumberedAsTheExamEngineNumbersThem) {
  EXPECT_EQ(ExamGenerator::sectionSizes(36, 3), (std::vector<int>{12, 12, 12}));
  // 31 questions do not divide by 3: the leading sections take 11 each and the last keeps the
  // remaining 9. Zero sections, as below, yields one section with all the questions.
  EXPECT_EQ(ExamGenerator::sectionSizes(31, 3), (std::vector<int>{11, 11, 9}));
  EXPECT_EQ(ExamGenerator::sectionSizes(10, 0), (std::vector<int>{10}));
}

}  // namespace
}  // namespace zaviro::devserver
