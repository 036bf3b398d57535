/*
 * Turns family functions into a list of distinct items and gives them the tools to build one. A
 * family calls numericOptions for its values, numeric for the draft and explain for the worked
 * text. They share one convention: the correct value sits at index 0, which offers relies on to
 * look only at wrong options.
 */
#include "content/ItemFamilies.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "content/ArabicText.h"

namespace zaviro::devserver {

std::vector<ItemDraft> ItemFamilies::collect(const std::vector<Family>& families, std::size_t count,
                                             std::uint64_t seed) {
  Random rng(seed);
  std::vector<ItemDraft> out;
  std::set<std::string> seen;
  std::vector<int> misses(families.size(), 0);
  // Misses add up over the whole run and are not reset by a new item.
  constexpr int kMaxMisses = 200;  // a family that keeps repeating itself is done
  bool progress = true;
  while (out.size() < count && progress) {
    // Stays false only when every family has used up its misses, or there are none, which ends the
    // loop short of count.
    progress = false;
    for (std::size_t f = 0; f < families.size() && out.size() < count; ++f) {
      if (misses[f] >= kMaxMisses) continue;
      progress = true;
      ItemDraft draft = families[f](rng);
      // Options are not part of the key, so the same question with other distractors counts as a
      // repeat. A rejected draft has still advanced the generator.
      if (!seen.insert(draft.stem + "|" + draft.question).second) {
        ++misses[f];
        continue;
      }
      out.push_back(std::move(draft));
    }
  }
  return out;
}

std::vector<std::int64_t> ItemFamilies::numericOptions(
    std::int64_t correct, std::initializer_list<std::int64_t> candidates, Random& rng) {
  std::vector<std::int64_t> values{correct};
  auto take = [&](std::int64_t v) {
    if (values.size() >= 4 || v <= 0) return;
    if (std::find(values.begin(), values.end(), v) != values.end()) return;
    values.push_back(v);
  };
  for (std::int64_t c : candidates) take(c);
  // Ends for any positive answer, since correct + step keeps giving new values. For 4 with
  // candidates 2, 4, 8, one slot is left and the draw decides between 3 and 5.
  for (std::int64_t step = 1; values.size() < 4; ++step) {
    const bool upFirst = rng.between(0, 1) == 1;
    take(upFirst ? correct + step : correct - step);
    take(upFirst ? correct - step : correct + step);
  }
  return values;
}

ItemDraft ItemFamilies::numeric(int objective, int difficulty, const std::string& stem,
                                const std::string& question,
                                const std::vector<std::int64_t>& values, const std::string& unit) {
  ItemDraft d;
  d.objective = objective;
  d.difficulty = difficulty;
  d.stem = ArabicText::indic(stem);
  d.question = ArabicText::indic(question);
  for (std::int64_t v : values)
    d.options.push_back(ArabicText::number(v) + ArabicText::indic(unit));
  return d;
}

bool ItemFamilies::offers(const std::vector<std::int64_t>& values, std::int64_t value) {
  // The size test keeps begin() + 1 valid for an empty list.
  return values.size() > 1 && std::find(values.begin() + 1, values.end(), value) != values.end();
}

std::string ItemFamilies::explain(std::initializer_list<std::string> sentences) {
  std::string out;
  for (const std::string& s : sentences) {
    // Families pass "" for a slip that is not offered; skipping it avoids a stray space.
    if (s.empty()) continue;
    if (!out.empty()) out += ' ';
    out += s;
  }
  return ArabicText::indic(out);
}

std::string ItemFamilies::counted(std::int64_t n, const CountedNoun& noun) {
  // Only the last two digits choose the form: 203 takes the plural, 211 the accusative, and 200,
  // 201 and 202 the genitive.
  const std::int64_t last = n % 100;
  const char* form = noun.genitive;
  if (last >= 3 && last <= 10) {
    form = noun.plural;
  } else if (last >= 11) {
    form = noun.accusative;
  }
  return std::to_string(n) + " " + form;
}

std::vector<std::string> ItemFamilies::countedOptions(const std::vector<std::int64_t>& values,
                                                      const CountedNoun& noun) {
  std::vector<std::string> out;
  for (std::int64_t v : values) out.push_back(ArabicText::indic(counted(v, noun)));
  return out;
}

std::string ItemFamilies::ratio(std::int64_t numerator, std::int64_t denominator) {
  // The denominator must not be 0. 6 and 4 give "3/2", 6 and 3 give "2".
  const std::int64_t g = std::gcd(numerator, denominator);
  if (denominator / g == 1) return std::to_string(numerator / g);
  return std::to_string(numerator / g) + "/" + std::to_string(denominator / g);
}

}  // namespace zaviro::devserver
