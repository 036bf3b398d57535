#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "Clock.h"
#include "ServerLog.h"

namespace zaviro::devserver {

// Mail that leaves the machine: every message is first written whole to a
// queue folder (so the account flow never waits for a mail server and a
// restart loses nothing), then delivered over SMTP by libcurl in the
// background. A message that cannot be delivered stays queued and is tried
// again after a growing delay; it is removed only once the SMTP server has
// accepted it.
class MailRelay {
 public:
  struct Settings {
    std::string url;  // smtp://host:port or smtps://host:port
    bool startTls = true;
    std::string user;
    std::string password;
    int timeoutSeconds = 30;
    std::string certificateAuthorities;
    std::string sender;  // "Name <address>" or "address"
    // The first retry comes after `firstDelaySeconds`, each later one after
    // twice the one before, never more than `maxDelaySeconds`.
    int firstDelaySeconds = 30;
    int maxDelaySeconds = 3600;
  };

  MailRelay(std::filesystem::path queue, Settings settings, const Clock& clock, ServerLog& log);
  ~MailRelay();
  MailRelay(const MailRelay&) = delete;
  MailRelay& operator=(const MailRelay&) = delete;

  bool prepare(std::string& error);
  // Queues a message; true once it is on disk.
  bool enqueue(std::string_view to, std::string_view subject, std::string_view body);
  // Tries every queued message that is due now, one after the other; returns
  // how many were delivered. The background thread calls it; tests call it
  // directly on their own clock.
  int deliverDue();
  std::size_t queued() const;
  // Delivers in the background until stop() (or the destructor).
  void startBackground();
  void stop();

  // The message as it is sent: MIME headers, the subject encoded for
  // non-ASCII text, the body in base64.
  static std::string compose(std::string_view from, std::string_view to, std::string_view subject,
                             std::string_view body, std::int64_t unixSeconds,
                             std::string_view messageId);
  // The address inside "Name <address>", or the text itself.
  static std::string address(std::string_view mailbox);

 private:
  struct Retry {
    int attempts = 0;
    std::int64_t dueMicros = 0;
  };
  bool deliver(const std::filesystem::path& file, std::string& error);

  std::filesystem::path queue_;
  Settings settings_;
  const Clock& clock_;
  ServerLog& log_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, Retry> retries_;  // by file name
  unsigned sequence_ = 0;
  bool stopping_ = false;
  bool pending_ = false;  // a mail was queued since the last round
  // Several servers may share the queue's folder: the one holding the lock
  // on its ".deliverer.lock" delivers, the others only queue, so no message
  // goes out twice. A server that ends, or dies, lets the lock go.
  int delivererLock_ = -1;
  bool deliverer_ = false;
  std::thread thread_;
};

}  // namespace zaviro::devserver
