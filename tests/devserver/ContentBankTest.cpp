/*
 * Builds the content bank from its source folder and checks the result as a whole: enough items
 * for each subject, well-formed options, links between items, objectives and reading passages, and
 * right answers. The tests share one bank that is made on first use, and one test makes a second
 * bank to compare with it. For the answers, the text is first turned into what a reader sees;
 * patterns then pick out the numbers, and the result is worked out again independently of the
 * bank.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>

#include "Subjects.h"
#include "content/ContentBank.h"

namespace zaviro::devserver {
namespace {

// Made once, on the first call, and then shared read-only by the tests. The lambda returns a
// value, where gtest's ASSERT macros do not compile, so a failure is recorded with EXPECT and the
// bank is returned as it is.
const ContentBank& bank() {
  static const ContentBank generated = [] {
    ContentBank made;
    std::string error;
    EXPECT_TRUE(ContentBank::make(ZAVIRO_SOURCE_BANK_DIR, made, error)) << error;
    return made;
  }();
  return generated;
}

// Arabic-Indic digits (and the Arabic decimal and percent signs) back to ASCII,
// markup dropped: the text as a reader sees it.
std::string plain(const std::string& text) {
  // These characters take two bytes each in UTF-8, so they are replaced as strings and not char by
  // char.
  static const std::vector<std::pair<std::string, std::string>> map = {
      {"٠", "0"}, {"١", "1"}, {"٢", "2"}, {"٣", "3"}, {"٤", "4"}, {"٥", "5"},
      {"٦", "6"}, {"٧", "7"}, {"٨", "8"}, {"٩", "9"}, {"٫", "."}, {"٪", "%"}};
  // A tag leaves no space behind, so the words on its two sides run together; the patterns further
  // down rely on that.
  std::string out = std::regex_replace(text, std::regex("<[^>]*>"), "");
  for (const auto& [from, to] : map)
    for (auto pos = out.find(from); pos != std::string::npos; pos = out.find(from, pos))
      out.replace(pos, from.size(), to);
  return out;
}

// Gives an empty string when no option is marked as the answer, and the first marked one when
// there are several.
std::string answerText(const BankItem& item) {
  for (const auto& o : item.options)
    if (o.isAnswer) return plain(o.text);
  return {};
}

bool hasArabicLetter(const std::string& text) {
  // Written as i + 1 < size because size() - 1 would wrap round to a huge number for an empty
  // text. The last byte is left out, as a lead byte needs another one after it.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0xD8 || c == 0xD9) return true;  // U+0600..U+067F in UTF-8
  }
  return false;
}

TEST(ContentBank, EverySubjectHasItsItemsObjectivesAndVideos) {
  for (const auto& subject : Subjects::all()) {
    SCOPED_TRACE(std::string(subject.title));
    const auto& items = bank().itemsOfStage(subject.stageId);
    // Quantitative subjects have to offer ten times as many items as the others.
    if (subject.quantitative) {
      EXPECT_GE(items.size(), 300u);
    } else {
      EXPECT_GE(items.size(), 30u);
    }
    std::set<std::int64_t> objectivesUsed;
    for (const BankItem* item : items) objectivesUsed.insert(item->objectiveId);
    int objectives = 0;
    for (const auto& o : bank().objectives()) {
      // The list holds the objectives of all subjects, so those of other stages are passed over.
      if (o.stageId != subject.stageId) continue;
      ++objectives;
      EXPECT_TRUE(objectivesUsed.count(o.id)) << o.title << " has no items";
      EXPECT_TRUE(hasArabicLetter(o.title));
      EXPECT_FALSE(o.videoFile.empty());
      EXPECT_GT(o.pageNo, 0);
    }
    EXPECT_GE(objectives, 3);
    ASSERT_NE(bank().lesson(subject.stageId), nullptr);
  }
}

TEST(ContentBank, EveryItemHasFourDistinctOptionsAndOneAnswer) {
  // Kept outside the loop: option ids have to be unique across the whole bank, not just within an
  // item.
  std::set<std::int64_t> optionIds;
  for (const auto& item : bank().items()) {
    SCOPED_TRACE(item.id);
    ASSERT_NE(bank().objective(item.objectiveId), nullptr);
    EXPECT_EQ(bank().objective(item.objectiveId)->stageId, item.stageId);
    EXPECT_TRUE(hasArabicLetter(item.stem + item.question));
    ASSERT_GE(item.options.size(), 4u);
    ASSERT_LE(item.options.size(), 8u);
    std::set<std::string> texts;
    int answers = 0;
    for (const auto& o : item.options) {
      // Options are compared as the reader sees them, so two that differ merely in markup or in
      // the script of their digits count as duplicates and make the set smaller than the list.
      texts.insert(plain(o.text));
      answers += o.isAnswer;
      // Option 2 of item 123 has the id 1232. With the 32-bit limit below, this keeps item ids
      // under about 214 million.
      EXPECT_EQ(o.id, item.id * 10 + o.order);
      EXPECT_LE(o.id, INT32_MAX);  // the app keeps option ids in 32 bits
      EXPECT_TRUE(optionIds.insert(o.id).second);
    }
    EXPECT_EQ(texts.size(), item.options.size());
    EXPECT_EQ(answers, 1);
    // correctOption gives 0 when it knows no answer, so the lookup has to agree with the flags
    // counted above.
    EXPECT_EQ(bank().correctOption(item.id) != 0, true);
  }
}

TEST(ContentBank, ReadingPassagesCarryFourQuestionsOrMore) {
  const auto& passages = bank().vignettesOfStage(Subjects::kReadingStage);
  EXPECT_GE(passages.size(), 10u);
  for (std::int64_t v : passages) {
    EXPECT_GE(bank().itemsOfVignette(v).size(), 4u);
    EXPECT_TRUE(hasArabicLetter(bank().vignette(v)->text));
  }
  // Checked in both directions: a reading item needs a passage, and an item of any other stage
  // must have 0 there.
  for (const BankItem* item : bank().itemsOfStage(Subjects::kReadingStage))
    EXPECT_NE(item->vignetteId, 0);
  for (const auto& item : bank().items()) {
    if (item.stageId != Subjects::kReadingStage) {
      EXPECT_EQ(item.vignetteId, 0);
    }
  }
}

TEST(ContentBank, IsTheSameEveryTimeItIsMade) {
  ContentBank again;
  std::string error;
  ASSERT_TRUE(ContentBank::make(ZAVIRO_SOURCE_BANK_DIR, again, error)) << error;
  ASSERT_EQ(again.items().size(), bank().items().size());
  // A sample of one item in 37 keeps this quick. The sizes were asserted equal first, so the same
  // index is valid in both banks.
  for (std::size_t i = 0; i < again.items().size(); i += 37) {
    EXPECT_EQ(again.items()[i].stem, bank().items()[i].stem);
    EXPECT_EQ(again.correctOption(again.items()[i].id), bank().correctOption(bank().items()[i].id));
  }
}

// The computed answers checked against the question as a reader sees it.
struct AnswerCheck {
  const char* name;
  std::int32_t stage;
  std::regex text;
  // Works out the expected option text from the numbers the pattern captured, unit included, since
  // it is compared with the whole option.
  std::function<std::string(const std::smatch&)> answer;
};

// Group 0 would be the whole match; the captured numbers start at 1.
long v(const std::smatch& m, int i) {
  return std::stol(m[i].str());
}

TEST(ContentBank, GeneratedAnswersAreRight) {
  // For 3س + 4 = 19 the first entry computes (19 - 4) / 3 = 5. The patterns use plain digits and
  // the ASCII percent sign because they run on converted text.
  const std::vector<AnswerCheck> checks = {
      {"LinearEquation", 7, std::regex(R"(إذا كان (\d+)س \+ (\d+) = (\d+)\.فما قيمة س؟)"),
       [](const std::smatch& m) { return std::to_string((v(m, 3) - v(m, 2)) / v(m, 1)); }},
      {"ThirdAngle", 6,
       std::regex(R"(قياس الزاوية أ = (\d+)°، وقياس الزاوية ب = (\d+)°\.ما قياس الزاوية ج؟)"),
       [](const std::smatch& m) { return std::to_string(180 - v(m, 1) - v(m, 2)) + "°"; }},
      {"RectangleArea", 6, std::regex(R"(مستطيل طوله (\d+) سم وعرضه (\d+) سم\.ما مساحته)"),
       [](const std::smatch& m) { return std::to_string(v(m, 1) * v(m, 2)) + " سم²"; }},
      {"Hypotenuse", 6, std::regex(R"(ضلعي القائمة فيه (\d+) سم و(\d+) سم\.ما طول الوتر؟)"),
       [](const std::smatch& m) {
         // Finds the root in whole numbers, free of rounding: legs of 6 and 8 give 100, and
         // counting up stops at 10.
         const long c2 = v(m, 1) * v(m, 1) + v(m, 2) * v(m, 2);
         long c = 1;
         while (c * c < c2) ++c;
         return std::to_string(c) + " سم";
       }},
      {"PercentOf", 9, std::regex(R"(ما قيمة (\d+)% من العدد (\d+)؟)"),
       [](const std::smatch& m) { return std::to_string(v(m, 1) * v(m, 2) / 100); }},
      {"OrderOfOperations", 9, std::regex(R"(^(\d+) \+ (\d+) × (\d+)ما ناتج)"),
       [](const std::smatch& m) { return std::to_string(v(m, 1) + v(m, 2) * v(m, 3)); }},
      {"Range", 8, std::regex(R"(القيم: ([\d، ]+)\.ما المدى؟)"),
       [](const std::smatch& m) {
         std::vector<long> values;
         // The iterator below keeps pointing into this string and into the regex, so both need a
         // name and must outlive the loop.
         const std::string list = m[1].str();
         std::regex number(R"(\d+)");
         for (auto it = std::sregex_iterator(list.begin(), list.end(), number);
              it != std::sregex_iterator(); ++it)
           values.push_back(std::stol(it->str()));
         // For the values 12, 5 and 20 the range is 20 - 5 = 15.
         return std::to_string(*std::max_element(values.begin(), values.end()) -
                               *std::min_element(values.begin(), values.end()));
       }},
  };
  for (const auto& check : checks) {
    SCOPED_TRACE(check.name);
    int checked = 0;
    for (const BankItem* item : bank().itemsOfStage(check.stage)) {
      // Stem and question are joined without a space, which is why some patterns run straight on
      // from one sentence into the next.
      const std::string text = plain(item->stem + item->question);
      std::smatch m;
      // A stage mixes several families of questions; those that do not fit this pattern belong to
      // another check or to none.
      if (!std::regex_search(text, m, check.text)) continue;
      ++checked;
      EXPECT_EQ(answerText(*item), check.answer(m)) << text;
    }
    // Without a minimum, a reworded question would match nothing and the check would pass without
    // having compared anything.
    EXPECT_GE(checked, 5);  // the family is in the bank
  }
}

}  // namespace
}  // namespace zaviro::devserver
