/*
 * Writes each mail as a text file that appears under its final name only when complete, or passes
 * it to the relay if one is set. send() first fills a hidden temporary file, then links it to a
 * numbered name that nobody has taken. The folder has to exist, so prepare() comes before the
 * first send() that writes there. The two static helpers also serve the relay.
 */
#include "Outbox.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "MailRelay.h"
#include "Secrets.h"

namespace zaviro::devserver {

// Each break character becomes a space of its own, so the length stays the same and "\r\n" turns
// into two spaces.
std::string Outbox::oneLine(std::string_view text) {
  std::string out;
  for (char c : text) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
  return out;
}

// The result must fit 63 characters. The mail date takes 31: 1700000000 gives "Tue, 14 Nov 2023
// 22:13:20 +0000", where the fixed "+0000" is right because gmtime_r() works in UTC.
std::string Outbox::formatTime(std::int64_t seconds, const char* format) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, format, &tm);
  return buffer;
}

bool Outbox::prepare(std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) {
    error = "cannot make the outbox " + folder_.string() + ": " + ec.message();
    return false;
  }
  // Mails carry codes: the folder is for this user only.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  if (ec) {
    error = "cannot restrict the outbox " + folder_.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool Outbox::send(std::string_view to, std::string_view subject, std::string_view body,
                  std::string_view purpose, std::string_view code) {
  // The relay gets neither purpose nor code, so mail that leaves the machine has no such headers.
  if (relay_ != nullptr) return relay_->enqueue(to, subject, body);
  const std::int64_t now = clock_.nowSeconds();
  // The leading dot and the .tmp ending keep the outbox page from listing a mail that is still
  // being written.
  const auto temporary = folder_ / ("." + Secrets::randomToken() + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << "From: " << oneLine(sender_) << "\r\n"
        << "To: " << oneLine(to) << "\r\n"
        << "Subject: " << oneLine(subject) << "\r\n"
        << "Date: " << formatTime(now, "%a, %d %b %Y %H:%M:%S +0000") << "\r\n"
        << "Content-Type: text/plain; charset=utf-8\r\n"
        << "X-Zaviro-Purpose: " << oneLine(purpose) << "\r\n"
        << "X-Zaviro-Code: " << oneLine(code) << "\r\n"
        << "\r\n"
        << body << "\r\n";
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      log_.line("mail to " + oneLine(to) + " not written: cannot write " + temporary.string());
      return false;
    }
  }
  // link() never replaces a file: several servers may share the folder, and
  // a name another one took goes to the next number.
  std::filesystem::path target;
  int linkError = EEXIST;
  // Only a taken name leads to another try; a different error ends the loop at once. After 1000
  // taken names the mail is given up and reported as not written.
  for (int tries = 0; tries < 1000 && linkError == EEXIST; ++tries) {
    char seq[16];
    // The counter is atomic, so concurrent sends draw different numbers. The names look like
    // "20231114-221320-000001-", then the purpose and ".eml".
    std::snprintf(seq, sizeof seq, "%06u", ++sequence_);
    target = folder_ /
             (formatTime(now, "%Y%m%d-%H%M%S") + "-" + seq + "-" + std::string(purpose) + ".eml");
    linkError = ::link(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
  }
  std::error_code ec;
  // After a successful link both names lead to the same file, so removing this one leaves the mail
  // in place. After a failure it clears away the text.
  std::filesystem::remove(temporary, ec);
  if (linkError != 0) {
    log_.line("mail to " + oneLine(to) + " not written: " + std::strerror(linkError));
    return false;
  }
  std::filesystem::permissions(
      target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
  log_.line("mail to " + oneLine(to) + ": " + oneLine(subject) + " (code " + oneLine(code) +
            ") in " + target.string());
  return true;
}

}  // namespace zaviro::devserver
