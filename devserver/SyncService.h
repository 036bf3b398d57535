#pragma once

#include "AccountService.h"
#include "ExamStore.h"
#include "HandBuiltBodies.h"
#include "wire/AccountRecords.h"

namespace zaviro::devserver {

// "?sud=": the user's state on every level of the catalogue. When the device
// asking is the one that synchronised last and the state it would receive is
// the one it received then, the answer is SameDevice and carries nothing.
class SyncService {
 public:
  SyncService(Database& db, ExamStore& store, AccountService& accounts)
      : db_(db), store_(store), accounts_(accounts) {}

  wire::SyncDataResponse check(const SyncQuery& query);

 private:
  Database& db_;
  ExamStore& store_;
  AccountService& accounts_;
};

}  // namespace zaviro::devserver
