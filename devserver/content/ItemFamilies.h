#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "content/ContentRecords.h"
#include "content/Random.h"

namespace zaviro::devserver {

// Shared machinery of the procedural quantitative items: a family is a
// function that makes one item from random parameters, computing its answer.
class ItemFamilies {
 public:
  using Family = std::function<ItemDraft(Random&)>;

  // Items from the families in turn until `count` distinct ones exist (or the
  // families run dry), from a fixed seed.
  static std::vector<ItemDraft> collect(const std::vector<Family>& families, std::size_t count,
                                        std::uint64_t seed);

  // The correct value followed by three distinct positive distractors: the
  // candidates first (plausible slips), then values near the answer.
  static std::vector<std::int64_t> numericOptions(std::int64_t correct,
                                                  std::initializer_list<std::int64_t> candidates,
                                                  Random& rng);

  // Draft with the given texts (digits made Arabic-Indic) and numeric options.
  static ItemDraft numeric(int objective, int difficulty, const std::string& stem,
                           const std::string& question, const std::vector<std::int64_t>& values,
                           const std::string& unit = "");

  // True when `value` is one of the wrong options of `values` (as numericOptions
  // made them): a sentence about a slip is only worth saying when it is offered.
  static bool offers(const std::vector<std::int64_t>& values, std::int64_t value);

  // The worked explanation: the non-empty sentences joined, digits made
  // Arabic-Indic. Plain text (fractions are written n/d).
  static std::string explain(std::initializer_list<std::string> sentences);

  // A noun counted by a numeral takes the form Arabic gives it after that
  // numeral: "٢٠٠ ريال", "٢٠٤ ريالات", "٢٤٠ ريالًا".
  struct CountedNoun {
    const char* genitive;    // after 100, 200, ... (and as the fallback)
    const char* plural;      // when the number ends in 3 to 10
    const char* accusative;  // when it ends in 11 to 99
  };
  // "n noun", ASCII digits (made Arabic-Indic with the text around it).
  static std::string counted(std::int64_t n, const CountedNoun& noun);
  // Options "n noun", one for each value, digits Arabic-Indic.
  static std::vector<std::string> countedOptions(const std::vector<std::int64_t>& values,
                                                 const CountedNoun& noun);

  // The reduced fraction n/d as plain text ("n" when it is whole), ASCII digits.
  static std::string ratio(std::int64_t numerator, std::int64_t denominator);
};

}  // namespace zaviro::devserver
