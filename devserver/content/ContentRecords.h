#pragma once

// Records of the content bank: items with their options, reading passages,
// learning objectives and lessons.

#include <cstdint>
#include <string>
#include <vector>

namespace zaviro::devserver {

struct BankOption {
  std::int64_t id = 0;  // item id * 10 + order: fits the 32-bit ids of the client
  std::string text;     // formatted text the exam page renders
  std::int32_t order = 0;
  bool isAnswer = false;
};

struct BankItem {
  std::int64_t id = 0;
  std::int32_t stageId = 0;      // subject stage (6 to 14)
  std::int64_t objectiveId = 0;  // learning objective (CourseExperty)
  std::int32_t difficulty = 1;   // 1 easy .. 3 hard
  std::int64_t vignetteId = 0;   // reading passage shared with other items; 0 when none
  std::string stem;
  std::string question;
  std::vector<BankOption> options;
  std::string explanation;  // why the answer is right; empty when the item has none
};

struct BankVignette {
  std::int64_t id = 0;
  std::int32_t stageId = 0;
  std::string text;
};

// What a lesson video is made from: the idea, a worked example step by step
// and a common mistake.
struct LessonScript {
  std::string title;
  std::string idea;
  std::vector<std::string> example;
  std::string mistake;
};

struct BankObjective {
  std::int64_t id = 0;
  std::int32_t stageId = 0;
  std::string title;
  std::int64_t pageNo = 0;
  std::string bookReference;
  std::string videoFile;  // objective video on the content server
  LessonScript lesson;    // from the bank files; not stored
};

struct BankLesson {
  std::int32_t stageId = 0;
  std::string title;
  std::string videoFile;  // whole-lesson video
};

// An item as a generator or an author writes it: the correct option first;
// the bank numbers it and shuffles the options.
struct ItemDraft {
  int objective = 0;   // index among the subject's objectives
  int difficulty = 1;  // 1 .. 3
  std::string stem;
  std::string question;
  std::vector<std::string> options;  // options[0] is the answer
  int passage = -1;                  // index of the reading passage, -1 when none
  std::string explanation;           // why options[0] is right (plain text, may be empty)
  std::string family;                // the generator that made it; empty for written items
};

// A reading passage with its questions.
struct PassageDraft {
  std::string text;
  std::vector<ItemDraft> items;
};

}  // namespace zaviro::devserver
