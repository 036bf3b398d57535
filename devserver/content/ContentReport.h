#pragma once

#include <filesystem>
#include <string>

#include "content/BankFiles.h"
#include "content/ContentBank.h"

namespace zaviro::devserver {

// The content report `--check-content` prints (and scripts/content-report
// keeps as devserver/content/REPORT.md): items per subject, per objective and
// per difficulty, passages, lessons, and the check's result. Nothing in it
// depends on where the bank lies or when the report is made.
class ContentReport {
 public:
  static std::string table(const BankFiles& files, const ContentBank& bank);

  // Checks the bank folder: the report on success, the broken rule otherwise.
  // The exit status of `--check-content`.
  static int check(const std::filesystem::path& folder, std::string& out);
};

}  // namespace zaviro::devserver
