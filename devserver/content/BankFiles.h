#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zaviro::devserver {

// The written part of the content bank as an editor keeps it: one folder per
// subject under the bank folder, JSON Lines files in it (read in file-name
// order) holding lessons, objectives, reading passages and items. Reading
// checks every rule of the format and stops at the first broken one, naming
// the file, the line and the rule; nothing of a folder with a broken line is
// used.
class BankFiles {
 public:
  struct Place {
    std::string file;  // relative to the bank folder: "<subject>/<name>.jsonl"
    int line = 0;      // from 1; 0 for a rule about a whole subject
  };

  struct Problem {
    Place place;
    std::string rule;
    // "file:line: rule" (or "folder: rule" for a whole subject)
    std::string text() const;
  };

  struct Lesson {
    int id = 0;
    std::string title;
    std::string idea;
    std::vector<std::string> example;
    std::string mistake;
    Place place;
  };

  struct Objective {
    int id = 0;
    std::string title;
    std::int64_t page = 0;
    int lesson = 0;
    Place place;
  };

  struct Passage {
    int id = 0;
    std::string genre;
    std::string title;
    std::string text;
    Place place;
  };

  struct Item {
    int id = 0;
    int objective = 0;
    int difficulty = 1;
    int passage = 0;  // 0: none
    std::string stem;
    std::string question;
    std::vector<std::string> options;  // the right one first
    std::string explanation;           // "" when the item has none yet
    Place place;
  };

  struct Subject {
    std::int32_t stageId = 0;
    std::string folder;
    bool generated = false;  // quantitative: the items come from code
    std::vector<Lesson> lessons;
    std::vector<Objective> objectives;
    std::vector<Passage> passages;
    std::vector<Item> items;

    const Lesson* lesson(int id) const;
    const Objective* objective(int id) const;
    const Passage* passage(int id) const;
  };

  // The subject folders, by stage; nullptr for an unknown one.
  static const char* folderOf(std::int32_t stageId);

  // Reads and checks every subject folder of `bank`; nullopt with the first
  // problem.
  static std::optional<BankFiles> read(const std::filesystem::path& bank, Problem& problem);

  std::vector<Subject> subjects;  // in stage order, every subject present

  static constexpr std::size_t kMinOptions = 4;
  static constexpr std::size_t kMaxOptions = 8;
  static constexpr std::size_t kMinPassageQuestions = 4;
};

}  // namespace zaviro::devserver
