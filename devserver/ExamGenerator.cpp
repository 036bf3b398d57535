/*
 * Picks the questions of an exam for one level from the content bank, preferring those the user
 * has met least. The level's question count is cut into sections, each with a pool of subjects.
 * Single items are ranked by sightings, closeness to the target difficulty and chance, while
 * reading questions come in passages. The sets of used items and passages span all sections, so
 * nothing repeats within an exam. A bank with too few questions gives a shorter exam, not an
 * error.
 */
#include "ExamGenerator.h"

#include <algorithm>
#include <set>

#include "Subjects.h"
#include "content/Random.h"

namespace zaviro::devserver {

namespace {

// The number of questions wanted and the stage ids of the subjects they may come from.
struct Section {
  int size = 0;
  std::vector<std::int32_t> pool;
};

// Ten levels share a difficulty: 1 to 10 give 1, 11 to 20 give 2, and from 21 on it stays 3.
// Stages without a subject get 2.
int targetDifficulty(const wire::RelationGameLevelandStage& level) {
  if (Subjects::byStage(level.CatGameStageId) == nullptr) return 2;
  return static_cast<int>(std::clamp<std::int64_t>((level.CatGameLevelId - 1) / 10 + 1, 1, 3));
}

}  // namespace

std::vector<int> ExamGenerator::sectionSizes(int questions, int sections) {
  std::vector<int> sizes;
  if (questions <= 0) return sizes;
  if (sections <= 1) return {questions};
  // Rounded up, so the last section takes what is left: 25 questions in 4 sections make 7, 7, 7
  // and 4. Small counts can make fewer sections than asked: 5 in 4 make 2, 2 and 1.
  const int q = questions / sections + (questions % sections != 0 ? 1 : 0);
  for (int left = questions; left > 0; left -= q) sizes.push_back(std::min(q, left));
  return sizes;
}

std::vector<ExamGenerator::Pick> ExamGenerator::generate(
    const wire::RelationGameLevelandStage& level, const std::unordered_map<std::int64_t, int>& seen,
    std::uint64_t seed) const {
  // One generator serves the whole run, so adding, dropping or reordering draws changes the exam a
  // given seed produces.
  Random rng(seed);
  const int difficulty = targetDifficulty(level);
  const auto sizes = sectionSizes(level.TotalNoofQuestion, level.NoofSection);

  std::vector<Section> sections;
  const bool subjectLevel = Subjects::byStage(level.CatGameStageId) != nullptr;
  std::vector<std::int32_t> all;
  for (const auto& s : Subjects::all()) all.push_back(s.stageId);
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    Section section;
    section.size = sizes[k];
    // In a mixed exam the sections alternate between quantitative and verbal. A lone section, or
    // the last of an odd number, draws on all subjects: three sections are quantitative, verbal,
    // all.
    if (subjectLevel) {
      section.pool = {static_cast<std::int32_t>(level.CatGameStageId)};
    } else if (sizes.size() == 1 || (sizes.size() % 2 == 1 && k + 1 == sizes.size())) {
      section.pool = all;
    } else {
      section.pool = k % 2 == 0 ? Subjects::quantitativeStages() : Subjects::verbalStages();
    }
    sections.push_back(std::move(section));
  }

  auto timesSeen = [&](std::int64_t id) {
    auto it = seen.find(id);
    return it == seen.end() ? 0 : it->second;
  };
  std::set<std::int64_t> used;
  std::set<std::int64_t> usedPassages;

  // The c least-met items of a subject (outside passages), nearest the
  // difficulty first, ties broken at random.
  auto chooseItems = [&](std::int32_t stage, int c) {
    std::vector<std::pair<std::uint64_t, const BankItem*>> ranked;
    for (const BankItem* item : bank_.itemsOfStage(stage)) {
      if (item->vignetteId != 0 || used.count(item->id)) continue;
      // Three keys packed in one number: sightings from bit 40, distance from the difficulty from
      // bit 32, chance below. An unseen item two steps off (2 << 32) thus still comes before a
      // perfect match seen once (1 << 40).
      const std::uint64_t rank =
          (static_cast<std::uint64_t>(timesSeen(item->id)) << 40) |
          (static_cast<std::uint64_t>(std::abs(item->difficulty - difficulty)) << 32) |
          (rng.next() & 0xffffffffu);
      ranked.emplace_back(rank, item);
    }
    std::sort(ranked.begin(), ranked.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const BankItem*> chosen;
    for (int i = 0; i < c && i < static_cast<int>(ranked.size()); ++i) {
      chosen.push_back(ranked[static_cast<std::size_t>(i)].second);
      used.insert(ranked[static_cast<std::size_t>(i)].second->id);
    }
    // grouped by objective, as a lesson would take them
    std::stable_sort(chosen.begin(), chosen.end(), [](const BankItem* a, const BankItem* b) {
      return a->objectiveId < b->objectiveId;
    });
    return chosen;
  };

  // Passages ranked least met first, ties broken at random.
  auto rankPassages = [&](std::int32_t stage) {
    std::vector<std::pair<std::uint64_t, std::int64_t>> ranked;
    for (std::int64_t v : bank_.vignettesOfStage(stage)) {
      if (usedPassages.count(v)) continue;
      int met = 0;
      // A passage counts as met by the sum over its questions, so a partly seen one ranks between
      // new and fully seen ones.
      for (const BankItem* item : bank_.itemsOfVignette(v)) met += timesSeen(item->id);
      ranked.emplace_back((static_cast<std::uint64_t>(met) << 32) | (rng.next() & 0xffffffffu), v);
    }
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::int64_t> out;
    for (const auto& [rank, v] : ranked) out.push_back(v);
    return out;
  };
  auto take = [&](std::int64_t v, std::size_t count, std::vector<const BankItem*>& chosen) {
    // The whole passage is marked even when only some of its questions are taken, so the rest
    // cannot turn up in a later section.
    usedPassages.insert(v);
    const auto& questions = bank_.itemsOfVignette(v);
    for (std::size_t k = 0; k < count && k < questions.size(); ++k) {
      chosen.push_back(questions[k]);
      used.insert(questions[k]->id);
    }
  };

  // Whole passages, least met first, whose questions make exactly c (a
  // passage has four to six, so most counts can be made); when no choice makes
  // c, whole ones while they fit and the first questions of one more.
  auto choosePassages = [&](std::int32_t stage, int c) {
    const auto ranked = rankPassages(stage);
    const std::size_t n = ranked.size();
    const auto target = static_cast<std::size_t>(std::max(c, 0));
    // reach[i][s]: the passages from i on can make s questions.
    std::vector<std::vector<bool>> reach(n + 1, std::vector<bool>(target + 1, false));
    reach[n][0] = true;
    // Filled from the end, since each row builds on the next one. The size <= s test comes first
    // to keep s - size from wrapping below zero.
    for (std::size_t i = n; i-- > 0;) {
      const std::size_t size = bank_.itemsOfVignette(ranked[i]).size();
      for (std::size_t s = 0; s <= target; ++s)
        reach[i][s] = reach[i + 1][s] || (size <= s && reach[i + 1][s - size]);
    }
    std::vector<const BankItem*> chosen;
    std::size_t left = target;
    if (reach[0][target]) {
      for (std::size_t i = 0; i < n && left > 0; ++i) {
        const std::size_t size = bank_.itemsOfVignette(ranked[i]).size();
        // A passage is taken only if the later ones can still make up the rest. With sizes 4, 5, 6
        // and a target of 10, 4 is taken, 5 is skipped because 1 would remain, and 6 completes it.
        if (size <= left && reach[i + 1][left - size]) {
          take(ranked[i], size, chosen);
          left -= size;
        }
      }
      return chosen;
    }
    for (std::int64_t v : ranked) {
      if (left == 0) break;
      const std::size_t size = bank_.itemsOfVignette(v).size();
      if (size <= left) {
        take(v, size, chosen);
        left -= size;
      }
    }
    // At most one passage is cut short. With sizes 4 and 5 and a target of 7, the 4 goes in whole
    // and then 3 questions of the 5.
    for (std::int64_t v : ranked) {
      if (left == 0 || usedPassages.count(v)) continue;
      take(v, left, chosen);
      left = 0;
    }
    return chosen;
  };

  // The size of the least-met whole passage that leaves room for the other
  // subjects of a mixed section (0: none fits).
  auto passageFor = [&](std::int32_t stage, int room) {
    for (std::int64_t v : rankPassages(stage)) {
      const int size = static_cast<int>(bank_.itemsOfVignette(v).size());
      // A passage may fill at most half of the section: in 10 questions one of 5 fits, one of 6
      // does not.
      if (size > 0 && 2 * size <= room) return size;
    }
    return 0;
  };

  std::vector<Pick> picks;
  for (const Section& section : sections) {
    int left = section.size;
    const bool hasReading =
        std::count(section.pool.begin(), section.pool.end(), Subjects::kReadingStage) > 0;
    int readingCount = 0;
    if (hasReading) {
      if (section.pool.size() == 1) {
        readingCount = left;
      } else {
        // Only the count is kept. choosePassages() ranks again with new random draws, so it may
        // settle on another passage making the same number.
        readingCount = passageFor(Subjects::kReadingStage, left);
      }
    }
    left -= readingCount;
    std::vector<std::int32_t> others;
    for (std::int32_t stage : section.pool)
      if (stage != Subjects::kReadingStage) others.push_back(stage);
    std::vector<int> counts(others.size(), 0);
    // Dealt out in turn, so subjects differ by at most one: 10 questions over 4 subjects make 3,
    // 3, 2 and 2.
    for (int i = 0; left > 0 && !others.empty(); ++i, --left)
      ++counts[static_cast<std::size_t>(i) % others.size()];
    for (std::size_t s = 0; s < others.size(); ++s)
      for (const BankItem* item : chooseItems(others[s], counts[s]))
        picks.push_back(Pick{item->id, others[s]});
    // Passages close the section, after the single items of the other subjects.
    if (readingCount > 0)
      for (const BankItem* item : choosePassages(Subjects::kReadingStage, readingCount))
        picks.push_back(Pick{item->id, Subjects::kReadingStage});
  }
  return picks;
}

}  // namespace zaviro::devserver
