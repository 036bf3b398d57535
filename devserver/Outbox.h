#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

#include "Clock.h"
#include "ServerLog.h"

namespace zaviro::devserver {

class MailRelay;

// The server's mail: one text file per message in the outbox folder, readable
// by a person and by tests, and a line on the console. Nothing leaves the
// machine.
class Outbox {
 public:
  Outbox(std::filesystem::path folder, std::string sender, const Clock& clock, ServerLog& log)
      : folder_(std::move(folder)), sender_(std::move(sender)), clock_(clock), log_(log) {}

  bool prepare(std::string& error);

  // Writes the message whole or not at all (written aside, then renamed).
  // `purpose` and `code` also go into headers of their own for tests.
  bool send(std::string_view to, std::string_view subject, std::string_view body,
            std::string_view purpose, std::string_view code);

  const std::filesystem::path& folder() const { return folder_; }
  // A header value on one line: no header can be added through it.
  static std::string oneLine(std::string_view text);
  // `seconds` since the epoch in UTC, by strftime's `format`.
  static std::string formatTime(std::int64_t seconds, const char* format);
  // From now on mail leaves through `relay` (queued for SMTP) instead of
  // staying in the outbox folder.
  void relayThrough(MailRelay* relay) { relay_ = relay; }

 private:
  std::filesystem::path folder_;
  std::string sender_;
  const Clock& clock_;
  ServerLog& log_;
  std::atomic<unsigned> sequence_{0};
  MailRelay* relay_ = nullptr;
};

}  // namespace zaviro::devserver
