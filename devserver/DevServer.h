#pragma once

#include <memory>
#include <string>

#include "Clock.h"
#include "ServerLog.h"
#include "ServerOptions.h"

namespace zaviro::devserver {

class AccountService;
class MailRelay;
class AnswerWriter;
class ApiRoutes;
class Catalogue;
class ContentBank;
class Database;
class ExamService;
class ExamStore;
class HttpServer;
class LessonVideos;
class Outbox;
class PasswordHasher;
class QuestionOfTheDayService;
class IdentityProvider;
class Ownership;
class ResultService;
class SessionStore;
class SyncService;
class VideoRoute;
class WalCheckpointer;

// The whole server on 127.0.0.1: opens its data folder (one server per
// folder), loads the catalogue and the content bank, and serves on a thread
// of its own until stopped.
class DevServer {
 public:
  DevServer(ServerOptions options, const Clock& clock, ServerLog& log);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // False with `error` when the folder, the database or the port cannot be
  // had; nothing is left running then.
  bool start(std::string& error);
  void stop();

  int port() const { return port_; }
  std::string baseUrl() const;  // "http://127.0.0.1:PORT/"
  const ContentBank& bank() const { return *bank_; }
  const ServerOptions& options() const { return options_; }
  // Ends every session of every process on the database: the next signed
  // request is refused and the app signs in again.
  void forgetSessions();
  // The stand-in social sign-in services.
  IdentityProvider& provider() { return *provider_; }
  AccountService& accounts() { return *accounts_; }
  Database& database() { return *db_; }
  // The SMTP queue when the server delivers mail (null: mail stays in the outbox).
  MailRelay* mailRelay() { return relay_.get(); }
  // Password hashes checked since the start (sign-in, password change).
  long passwordChecks() const;

 private:
  ServerOptions options_;
  const Clock& clock_;
  ServerLog& log_;
  int lockFd_ = -1;
  int port_ = 0;
  std::unique_ptr<Database> db_;
  std::unique_ptr<WalCheckpointer> checkpointer_;
  std::unique_ptr<Catalogue> catalogue_;
  std::unique_ptr<ContentBank> bank_;
  std::unique_ptr<PasswordHasher> hasher_;
  std::unique_ptr<Outbox> outbox_;
  std::unique_ptr<MailRelay> relay_;
  std::unique_ptr<AccountService> accounts_;
  std::unique_ptr<ExamStore> store_;
  std::unique_ptr<AnswerWriter> writer_;
  std::unique_ptr<ExamService> exams_;
  std::unique_ptr<ResultService> results_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<QuestionOfTheDayService> questionOfTheDay_;
  std::unique_ptr<LessonVideos> videos_;
  std::unique_ptr<VideoRoute> videoRoute_;
  std::unique_ptr<SessionStore> sessions_;
  std::unique_ptr<Ownership> owners_;
  std::unique_ptr<IdentityProvider> provider_;
  std::unique_ptr<ApiRoutes> routes_;
  std::unique_ptr<HttpServer> http_;
};

}  // namespace zaviro::devserver
