/*
 * Turns a mail into a file in the queue folder, and later sends that file over SMTP through
 * libcurl. enqueue() composes the whole message, writes it under a .tmp name and renames it to
 * .mail; deliverDue() picks up .mail files by name order, hands them to deliver() and either
 * removes them or sets a time for the next try. prepare() has to run first, since without its lock
 * file deliverDue() sends nothing. The mutex guards the retry table, the name counter and the two
 * flags that wake or end the background thread, and it is let go during a transfer.
 */
#include "MailRelay.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "Outbox.h"
#include "Secrets.h"

namespace zaviro::devserver {

namespace {

// The outbox's own rules for header values and dates.
using Text = Outbox;

// Libsodium's length counts a terminating zero, which a std::string does not need: 45 bytes give a
// length of 61, and 60 characters remain after the cut.
std::string base64(std::string_view bytes) {
  if (bytes.empty()) return {};
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

bool ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A header value that may hold Arabic: an encoded word of the whole UTF-8
// text (RFC 2047), split so that no line grows past the limit.
std::string headerText(std::string_view text) {
  // Line breaks become spaces before the ASCII test, so a plain subject that is returned unencoded
  // cannot start a new header either.
  const std::string clean = Text::oneLine(text);
  if (ascii(clean)) return clean;
  std::string out;
  std::size_t i = 0;
  // Each round encodes one piece of at most 45 bytes, stepping back when the cut falls inside a
  // character. For 100 bytes of two-byte letters the cut at 45 moves to 44, and the pieces are 44,
  // 44 and 12 bytes. A full piece makes an encoded word of 72 characters, below the 75 the RFC
  // allows.
  while (i < clean.size()) {
    // 45 bytes of UTF-8 become 60 of base64; never split a character.
    std::size_t end = std::min(clean.size(), i + 45);
    while (end < clean.size() && (static_cast<unsigned char>(clean[end]) & 0xC0) == 0x80) --end;
    // A line break followed by a space continues the header. Readers drop the white space between
    // two encoded words, so the pieces join without a gap.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(std::string_view(clean).substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

struct Upload {
  std::string_view data;
  std::size_t offset = 0;
};

// libcurl calls this repeatedly with its own buffer; returning 0 at the end of the data tells it
// the message is complete. The offset never passes the size, so the subtraction cannot wrap.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, upload->data.size() - upload->offset);
  std::copy_n(upload->data.data() + upload->offset, n, buffer);
  upload->offset += n;
  return n;
}

}  // namespace

MailRelay::MailRelay(std::filesystem::path queue, Settings settings, const Clock& clock,
                     ServerLog& log)
    : queue_(std::move(queue)), settings_(std::move(settings)), clock_(clock), log_(log) {}

// The thread is joined before the descriptor is closed. Closing it releases the lock, and another
// server could otherwise start delivering while this one is still sending.
MailRelay::~MailRelay() {
  stop();
  if (delivererLock_ >= 0) ::close(delivererLock_);
}

bool MailRelay::prepare(std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(queue_, ec);
  if (!ec)
    std::filesystem::permissions(queue_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
  if (ec) {
    error = "cannot make the mail queue " + queue_.string() + ": " + ec.message();
    return false;
  }
  // The file is opened here but not locked; deliverDue() takes the lock. O_CLOEXEC matters because
  // a descriptor inherited by a started program would keep the lock held after this server ends.
  delivererLock_ =
      ::open((queue_ / ".deliverer.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (delivererLock_ < 0) {
    error = "cannot open the mail queue's lock in " + queue_.string();
    return false;
  }
  // Half-written messages of a stopped server were never queued; another
  // server's message being written now is not old.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10);
  for (const auto& entry : std::filesystem::directory_iterator(queue_, ec))
    if (entry.path().extension() == ".tmp" && entry.last_write_time(ec) < old)
      std::filesystem::remove(entry.path(), ec);
  return true;
}

std::string MailRelay::address(std::string_view mailbox) {
  const auto open = mailbox.rfind('<');
  const auto close = mailbox.rfind('>');
  if (open != std::string_view::npos && close != std::string_view::npos && close > open)
    return std::string(mailbox.substr(open + 1, close - open - 1));
  return Text::oneLine(mailbox);
}

std::string MailRelay::compose(std::string_view from, std::string_view to, std::string_view subject,
                               std::string_view body, std::int64_t unixSeconds,
                               std::string_view messageId) {
  std::string bodyText;
  // A bare line feed gets a carriage return in front, and an existing pair stays as it is:
  // "a\nb\r\nc" becomes "a\r\nb\r\nc". This happens before the encoding, because nobody can adjust
  // line ends inside base64.
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r')) bodyText += '\r';
    bodyText += body[i];
  }
  const std::string encoded = base64(bodyText);
  std::string message;
  message += "From: " + Text::oneLine(from) + "\r\n";
  message += "To: " + Text::oneLine(to) + "\r\n";
  message += "Subject: " + headerText(subject) + "\r\n";
  message += "Date: " + Text::formatTime(unixSeconds, "%a, %d %b %Y %H:%M:%S +0000") + "\r\n";
  // The part after the @ of the sender's address completes the Message-ID; a sender without an @
  // gets "localhost".
  const std::string sender = address(from);
  const auto at = sender.find('@');
  const std::string domain = at == std::string::npos ? "localhost" : sender.substr(at + 1);
  message += "Message-ID: <" + Text::oneLine(messageId) + "@" + domain + ">\r\n";
  message += "MIME-Version: 1.0\r\n";
  message += "Content-Type: text/plain; charset=utf-8\r\n";
  message += "Content-Transfer-Encoding: base64\r\n\r\n";
  // MIME allows at most 76 base64 characters on a line. A body of 100 bytes encodes to 136
  // characters, sent as lines of 76 and 60; an empty body adds no line.
  for (std::size_t i = 0; i < encoded.size(); i += 76) message += encoded.substr(i, 76) + "\r\n";
  return message;
}

// Runs on the caller's thread and touches only the disk, never the mail server. False means that
// nothing was queued and the reason was logged.
bool MailRelay::enqueue(std::string_view to, std::string_view subject, std::string_view body) {
  const std::int64_t now = clock_.nowSeconds();
  std::string name;
  {
    // The counter is shared by concurrent callers. The random part keeps names apart between
    // servers sharing the folder, whose counters all start at 1. The first mail at second
    // 1700000000 is named "1700000000-000001-", then the random part and ".mail", so sorting by
    // name puts older mails first.
    std::lock_guard lock(mutex_);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%lld-%06u-", static_cast<long long>(now), ++sequence_);
    name = stamp + Secrets::randomToken().substr(0, 12) + ".mail";
  }
  const std::string recipient = address(to);
  // The first line holds the recipient for the SMTP envelope, and deliver() cuts it off again.
  // oneLine() keeps it a single line, since the first line feed marks where the message starts.
  // The file name serves as Message-ID and is written once, so a repeated try carries the same
  // one.
  const std::string content = "to " + Text::oneLine(recipient) + "\n" +
                              compose(settings_.sender, to, subject, body, now, name);
  // With .tmp as the last extension the file is passed over by queued() and deliverDue() until it
  // is renamed.
  const auto temporary = queue_ / (name + ".tmp");
  {
    // The permissions are narrowed while the file is still empty, before the text goes in.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    std::error_code ec;
    std::filesystem::permissions(
        temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ec);
    out << content;
    // Buffered text may reach the disk only on closing, so the stream is tested after close() to
    // catch a full disk too.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, ec);
      log_.line("mail to " + Text::oneLine(recipient) + " not queued: cannot write " +
                temporary.string());
      return false;
    }
  }
  std::error_code ec;
  // A rename inside one folder is atomic: the delivering server sees the whole message or none.
  std::filesystem::rename(temporary, queue_ / name, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    log_.line("mail to " + Text::oneLine(recipient) + " not queued: " + ec.message());
    return false;
  }
  log_.line("mail to " + Text::oneLine(recipient) + " queued: " + Text::oneLine(subject));
  {
    // Set under the mutex, so the background thread cannot miss it between testing its condition
    // and going to sleep.
    std::lock_guard lock(mutex_);
    pending_ = true;
  }
  wake_.notify_all();
  return true;
}

// Counts files on disk, including those other servers put there; a folder that cannot be read
// counts as 0.
std::size_t MailRelay::queued() const {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(queue_, ec))
    if (entry.path().extension() == ".mail") ++n;
  return n;
}

// Makes one attempt and leaves the file alone; deliverDue() decides what happens to it. A file
// that cannot be opened or lacks the "to " line fails like a refused mail and is tried again
// later.
bool MailRelay::deliver(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string content = ss.str();
  const auto newline = content.find('\n');
  if (!in || newline == std::string::npos || !content.starts_with("to ")) {
    error = "the queued file is not a message";
    return false;
  }
  const std::string recipient = content.substr(3, newline - 3);
  // The view points into `content`, which must live until the transfer has ended.
  Upload upload{std::string_view(content).substr(newline + 1)};

  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    error = "cannot start a transfer";
    return false;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  const std::string from = "<" + address(settings_.sender) + ">";
  // libcurl does not copy this list, nor the error buffer, so both have to outlast
  // curl_easy_perform().
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + recipient + ">").c_str());
  curl_easy_setopt(easy, CURLOPT_URL, settings_.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Without this libcurl may use signals for time-outs in name lookups, which does not go with
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(easy, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, &readUpload);
  curl_easy_setopt(easy, CURLOPT_READDATA, &upload);
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
  // A server that never answers holds one delivery for a bounded time only.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(settings_.timeoutSeconds));
  // Connecting gets at most 15 seconds of the whole: a limit of 30 gives 15, a limit of 10 gives
  // 10.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT,
                   static_cast<long>(std::min(settings_.timeoutSeconds, 15)));
  // CURLUSESSL_ALL makes the transfer fail when the server offers no STARTTLS, instead of going on
  // in clear text. An smtps address is encrypted from the start.
  if (settings_.url.starts_with("smtp://") && settings_.startTls)
    curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (!settings_.certificateAuthorities.empty())
    curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.certificateAuthorities.c_str());
  if (!settings_.user.empty()) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, settings_.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, settings_.password.c_str());
  }
  const CURLcode result = curl_easy_perform(easy);
  curl_slist_free_all(recipients);
  curl_easy_cleanup(easy);
  if (result != CURLE_OK) {
    // libcurl does not fill the buffer for every failure; the general text of the code then takes
    // its place.
    error = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result);
    return false;
  }
  return true;
}

int MailRelay::deliverDue() {
  if (!deliverer_) {
    // The attempt does not wait: while another server holds the lock this returns 0. The
    // background thread asks again on each round, so it takes over once the other is gone. When
    // won, the lock is kept until the destructor.
    if (delivererLock_ < 0 || ::flock(delivererLock_, LOCK_EX | LOCK_NB) != 0) return 0;
    deliverer_ = true;
  }
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(queue_, ec))
    if (entry.path().extension() == ".mail") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  int delivered = 0;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    {
      // Looked at before each message, so stop() waits for the transfer under way but not for the
      // rest of the queue.
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      // The table lives in memory only. After a restart a waiting mail has no entry and is due at
      // once, with its delays starting over.
      auto found = retries_.find(name);
      if (found != retries_.end() && found->second.dueMicros > clock_.nowMicros()) continue;
    }
    std::string error;
    if (deliver(file, error)) {
      std::filesystem::remove(file, ec);
      std::lock_guard lock(mutex_);
      retries_.erase(name);
      ++delivered;
      log_.line("mail " + name + " delivered");
      continue;
    }
    std::lock_guard lock(mutex_);
    Retry& retry = retries_[name];
    ++retry.attempts;
    std::int64_t delay = settings_.firstDelaySeconds;
    // With the default settings the delays run 30, 60, 120 and so on; the seventh is 1920, and the
    // eighth would be 3840 but is cut to 3600. Doubling ends at the limit, so many failures do not
    // make the number grow further.
    for (int i = 1; i < retry.attempts && delay < settings_.maxDelaySeconds; ++i) delay *= 2;
    delay = std::min<std::int64_t>(delay, settings_.maxDelaySeconds);
    retry.dueMicros = clock_.nowMicros() + delay * 1'000'000;
    log_.line("mail " + name + " not delivered (" + Text::oneLine(error) + "); kept, next try in " +
              std::to_string(delay) + " s");
  }
  return delivered;
}

// Call this once: assigning over a running std::thread ends the program, and after stop() a new
// thread would leave its loop at once.
void MailRelay::startBackground() {
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      // Cleared before the round, not after it: a mail queued while the round runs sets the flag
      // again, and the wait below returns immediately.
      pending_ = false;
      lock.unlock();
      deliverDue();
      lock.lock();
      if (stopping_) break;
      // Sleep until the earliest retry falls due, or a new mail arrives.
      std::int64_t wait = 60'000'000;
      for (const auto& [name, retry] : retries_)
        wait = std::min(wait, std::max<std::int64_t>(retry.dueMicros - clock_.nowMicros(), 0));
      // The sleep lies between 0.1 and 60 seconds. The lower bound keeps an overdue retry from
      // turning the loop into a busy one.
      wake_.wait_for(lock, std::chrono::microseconds(std::max<std::int64_t>(wait, 100'000)),
                     [this] { return stopping_ || pending_; });
    }
  });
}

// A second call, such as the destructor's after an explicit stop, finds no thread to join and does
// nothing.
void MailRelay::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace zaviro::devserver
