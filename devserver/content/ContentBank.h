#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Transaction.h"
#include "content/BankFiles.h"
#include "content/ContentRecords.h"

namespace zaviro::devserver {

// Every item, reading passage, learning objective and lesson video the
// server knows. Built from the bank files and the generators, and stored in
// the data folder: a changed bank reaches a data folder at the next start
// (new items join, changed ones replace theirs) except where a stored exam or
// question of the day has shown an item: that one keeps what it showed (its
// explanation alone may change), and an item gone from the files stays for
// the exams that hold it but is drawn no more. Immutable once loaded: request
// threads read it without a lock.
class ContentBank {
 public:
  ContentBank() = default;
  // Moves keep the items where they are (the indexes point at them); copies
  // would not.
  ContentBank(ContentBank&&) = default;
  ContentBank& operator=(ContentBank&&) = default;
  ContentBank(const ContentBank&) = delete;
  ContentBank& operator=(const ContentBank&) = delete;

  // The bank as the files and the generators make it, deterministic.
  static ContentBank make(const BankFiles& files);
  // Reads and checks the bank folder and makes the bank; false with the first
  // problem ("file:line: rule").
  static bool make(const std::filesystem::path& folder, ContentBank& out, std::string& error);
  // The same from files already read: false when the generated items name an
  // objective the files lack.
  static bool make(const BankFiles& files, ContentBank& out, std::string& error);

  // Brings the stored bank up to `current` (as above) and reads it back.
  bool loadOrStore(Database& db, const ContentBank& current, std::string& error);

  // What the last loadOrStore changed in the store.
  struct Changes {
    int added = 0;
    int replaced = 0;
    int kept = 0;     // changed in the files, kept as a stored exam showed it
    int retired = 0;  // gone from the files, kept for the exams that hold it
  };
  const Changes& changes() const { return changes_; }

  const BankItem* item(std::int64_t id) const;
  const BankVignette* vignette(std::int64_t id) const;
  const BankObjective* objective(std::int64_t id) const;
  const BankLesson* lesson(std::int32_t stageId) const;
  // Items of a subject that new exams may draw, in id order.
  const std::vector<const BankItem*>& itemsOfStage(std::int32_t stageId) const;
  // The items sharing a passage, in id order.
  const std::vector<const BankItem*>& itemsOfVignette(std::int64_t vignetteId) const;
  const std::vector<std::int64_t>& vignettesOfStage(std::int32_t stageId) const;

  const std::vector<BankItem>& items() const { return items_; }
  const std::vector<BankObjective>& objectives() const { return objectives_; }
  const std::vector<BankLesson>& lessons() const { return lessons_; }
  const std::vector<BankVignette>& vignettes() const { return vignettes_; }

  // Whether new exams and questions of the day may draw the item (it is in
  // the files); false for one kept only for the exams that hold it.
  bool drawn(std::int64_t itemId) const { return currentItems_.count(itemId) != 0; }

  // The correct option of an item; 0 for an unknown item.
  std::int64_t correctOption(std::int64_t itemId) const;
  bool hasOption(std::int64_t itemId, std::int64_t optionId) const;

  static constexpr std::size_t kQuantitativeItemsPerSubject = 300;

 private:
  void addSubject(std::int32_t stageId, const std::vector<ItemDraft>& drafts,
                  const BankFiles::Subject* files);
  void index();
  bool update(Transaction& tx, const ContentBank& current);
  bool read(Transaction& tx);

  std::vector<BankItem> items_;
  std::vector<BankVignette> vignettes_;
  std::vector<BankObjective> objectives_;
  std::vector<BankLesson> lessons_;
  // Ids of the items and passages of the files (all of them when empty).
  std::set<std::int64_t> currentItems_;
  std::set<std::int64_t> currentVignettes_;
  Changes changes_;

  std::unordered_map<std::int64_t, std::size_t> itemIndex_;
  std::unordered_map<std::int64_t, std::size_t> vignetteIndex_;
  std::unordered_map<std::int64_t, std::size_t> objectiveIndex_;
  std::map<std::int32_t, std::vector<const BankItem*>> byStage_;
  std::map<std::int64_t, std::vector<const BankItem*>> byVignette_;
  std::map<std::int32_t, std::vector<std::int64_t>> vignettesByStage_;
};

}  // namespace zaviro::devserver
