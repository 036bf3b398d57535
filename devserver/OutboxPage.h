#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zaviro::devserver {

// The outbox as a person reads it: a small page of the mails in the outbox
// folder, newest first, with each mail's code in large type. It hands out
// every account's codes, so the server serves it only when asked to at
// start.
class OutboxPage {
 public:
  struct Mail {
    std::string file;
    std::string to;
    std::string subject;
    std::string date;
    std::string purpose;
    std::string code;
  };

  // The mails of the folder, newest first; unreadable files are left out.
  static std::vector<Mail> read(const std::filesystem::path& folder);
  // The page, every value HTML-escaped.
  static std::string html(const std::vector<Mail>& mails);
};

}  // namespace zaviro::devserver
