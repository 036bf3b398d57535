#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Transaction.h"
#include "content/ContentRecords.h"

namespace zaviro::devserver {

// Every item, reading passage, learning objective and lesson video the
// server knows. Built from the generators and the written items, stored in the
// data folder on its first start and read back from there afterwards (so the
// items of stored exams never change). Immutable once loaded: request threads
// read it without a lock.
class ContentBank {
 public:
  ContentBank() = default;
  // Moves keep the items where they are (the indexes point at them); copies
  // would not.
  ContentBank(ContentBank&&) = default;
  ContentBank& operator=(ContentBank&&) = default;
  ContentBank(const ContentBank&) = delete;
  ContentBank& operator=(const ContentBank&) = delete;

  // The bank as the code makes it, deterministic.
  static ContentBank generate();

  // Reads the stored bank; writes `generated` first when the store is empty.
  bool loadOrStore(Database& db, const ContentBank& generated, std::string& error);

  const BankItem* item(std::int64_t id) const;
  const BankVignette* vignette(std::int64_t id) const;
  const BankObjective* objective(std::int64_t id) const;
  const BankLesson* lesson(std::int32_t stageId) const;
  // Items of a subject, in id order.
  const std::vector<const BankItem*>& itemsOfStage(std::int32_t stageId) const;
  // The items sharing a passage, in id order.
  const std::vector<const BankItem*>& itemsOfVignette(std::int64_t vignetteId) const;
  const std::vector<std::int64_t>& vignettesOfStage(std::int32_t stageId) const;

  const std::vector<BankItem>& items() const { return items_; }
  const std::vector<BankObjective>& objectives() const { return objectives_; }
  const std::vector<BankLesson>& lessons() const { return lessons_; }
  const std::vector<BankVignette>& vignettes() const { return vignettes_; }

  // The correct option of an item; 0 for an unknown item.
  std::int64_t correctOption(std::int64_t itemId) const;
  bool hasOption(std::int64_t itemId, std::int64_t optionId) const;

  static constexpr std::size_t kQuantitativeItemsPerSubject = 300;

 private:
  void addSubject(std::int32_t stageId, const std::vector<ItemDraft>& drafts,
                  const std::vector<std::string>& passages);
  void index();
  bool store(Transaction& tx) const;
  bool read(Transaction& tx);

  std::vector<BankItem> items_;
  std::vector<BankVignette> vignettes_;
  std::vector<BankObjective> objectives_;
  std::vector<BankLesson> lessons_;

  std::unordered_map<std::int64_t, std::size_t> itemIndex_;
  std::unordered_map<std::int64_t, std::size_t> vignetteIndex_;
  std::unordered_map<std::int64_t, std::size_t> objectiveIndex_;
  std::map<std::int32_t, std::vector<const BankItem*>> byStage_;
  std::map<std::int64_t, std::vector<const BankItem*>> byVignette_;
  std::map<std::int32_t, std::vector<std::int64_t>> vignettesByStage_;
};

}  // namespace zaviro::devserver
