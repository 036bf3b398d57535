/*
 * Builds the server in one fixed sequence and takes it down in another. start() secures the data
 * folder, opens the database, fills the shared tables under a startup lock, then creates the
 * services, each from the ones before it, and last the routes and the HTTP listener. Requests run
 * on the listener's threads and reach the services through routes_. The members own every part,
 * and stop() ends the running ones, front to back.
 */
#include "DevServer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "AccountService.h"
#include "AnswerWriter.h"
#include "ApiRoutes.h"
#include "Catalogue.h"
#include "Database.h"
#include "ExamService.h"
#include "ExamStore.h"
#include "HttpServer.h"
#include "IdentityProvider.h"
#include "LessonVideos.h"
#include "MailRelay.h"
#include "Outbox.h"
#include "Ownership.h"
#include "PasswordHasher.h"
#include "QuestionOfTheDayService.h"
#include "ResultService.h"
#include "Schema.h"
#include "Secrets.h"
#include "SessionStore.h"
#include "SyncService.h"
#include "VideoRoute.h"
#include "WalCheckpointer.h"
#include "content/ContentBank.h"

namespace zaviro::devserver {

namespace {
// A session lasts a month; the app signs in again by itself after that.
constexpr std::int64_t kSessionSeconds = 30 * 24 * 3600;
}  // namespace

DevServer::DevServer(ServerOptions options, const Clock& clock, ServerLog& log)
    : options_(std::move(options)), clock_(clock), log_(log) {}

DevServer::~DevServer() {
  stop();
}

namespace {

// Makes `path` if missing and leaves it readable by its owner only.
bool ownerOnly(const std::string& path, std::string& error) {
  // O_NOFOLLOW makes the open fail when the path itself is a symbolic link. The mode given to
  // open() counts only for a new file, so fchmod() is needed to narrow one that already exists.
  // The message is built before close(), which could change errno.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || ::fchmod(fd, 0600) != 0) {
    error = "cannot restrict " + path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace

// Zero until start() has made the hasher.
long DevServer::passwordChecks() const {
  return hasher_ ? hasher_->checks() : 0;
}

std::string DevServer::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

// Each step may return early and leaves what was built so far in the members. stop() tests every
// part before use, so it also serves after a start that ended midway.
bool DevServer::start(std::string& error) {
  // libsodium has to be initialised before its other functions are used, so this precedes all work
  // with keys and passwords.
  if (!Secrets::initialise()) {
    error = "libsodium cannot start";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(options_.dataDir, ec);
  if (ec) {
    error = "cannot make the data folder " + options_.dataDir.string() + ": " + ec.message();
    return false;
  }
  // The folder holds e-mails, password hashes and the code key: for this
  // user only, also when an older server made it open to others.
  std::filesystem::permissions(options_.dataDir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  if (ec) {
    error = "cannot restrict the data folder " + options_.dataDir.string() + ": " + ec.message();
    return false;
  }
  const bool sqlite = options_.sqliteStore();
  if (sqlite) {
    // One server per SQLite file: one process holds its connection.
    const auto lockPath = options_.dataDir / "devserver.lock";
    // The descriptor stays open in lockFd_ because the lock lasts only as long as it does.
    // O_CLOEXEC keeps a program started by the server from inheriting it and holding the folder
    // after the server has gone.
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB makes a second server fail at once instead of waiting for the first to end.
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
      error = "the data folder " + options_.dataDir.string() + " is in use by another server";
      if (lockFd_ >= 0) ::close(lockFd_);
      lockFd_ = -1;
      return false;
    }
  }
  const std::string address = options_.databaseAddress();
  if (sqlite) {
    // Drops the 7 characters of "sqlite:". The file is made and narrowed before the store opens
    // it, so the data is never written to a file others can read.
    const std::string dbPath = address.substr(7);
    // SQLite gives its -wal and -shm files the mode of the database file.
    if (!ownerOnly(dbPath, error)) return false;
    // Side files left by an earlier run keep their old mode, so they are narrowed as well; missing
    // ones are not created here.
    for (const char* suffix : {"-wal", "-shm"})
      if (std::filesystem::exists(dbPath + suffix) && !ownerOnly(dbPath + suffix, error))
        return false;
  }
  db_ = Database::open(address, {options_.databasePool, options_.databaseWaitMs}, error);
  if (!db_) {
    error = "database: " + error;
    return false;
  }
  if (sqlite) {
    checkpointer_ = std::make_unique<WalCheckpointer>(address.substr(7), log_, db_.get());
    if (!checkpointer_->start(error)) {
      error = "database: " + error;
      return false;
    }
  }
  // Servers starting together on one database take turns until the shared
  // tables (schema, catalogue, content bank, demo account) are in place.
  auto startupLock = db_->lockForStartup(error);
  if (!startupLock) {
    error = "database: " + error;
    return false;
  }
  // The keys in the shared data folder are made by the first server, under
  // the same lock, and read by the others.
  auto codeKey = Secrets::loadOrMakeKey(options_.dataDir / "code.key", error);
  // The key waits in this local until the account service exists, much further down.
  if (!codeKey) return false;
  if (!Schema::prepare(*db_, error)) {
    error = "database schema: " + error;
    return false;
  }
  // Read from the database, so it has to follow the schema step.
  catalogue_ = std::make_unique<Catalogue>();
  if (!catalogue_->load(*db_, error)) {
    error = "level catalogue: " + error;
    return false;
  }
  bank_ = std::make_unique<ContentBank>();
  {
    // The bank as the folder gives it now. loadOrStore() sets it against the stored one and leaves
    // the bank to serve in bank_; this copy goes at the end of the block.
    ContentBank current;
    const auto folder = options_.content();
    log_.line("content bank read from " + folder.string());
    if (!ContentBank::make(folder, current, error) || !bank_->loadOrStore(*db_, current, error)) {
      error = "content bank: " + error;
      return false;
    }
    const auto& c = bank_->changes();
    // A start that changes nothing writes no counts.
    if (c.added + c.replaced + c.kept + c.retired > 0)
      log_.line("content bank: " + std::to_string(c.added) + " items added, " +
                std::to_string(c.replaced) + " replaced, " + std::to_string(c.kept) +
                " changed ones kept as stored exams showed them, " + std::to_string(c.retired) +
                " no longer drawn");
  }
  hasher_ = std::make_unique<PasswordHasher>(options_.reducedPasswordCost);
  outbox_ =
      std::make_unique<Outbox>(options_.dataDir / "outbox", options_.mailSender, clock_, log_);
  if (!outbox_->prepare(error)) return false;
  // Without an SMTP address relay_ stays null, which is why later uses of it are guarded.
  if (!options_.smtpUrl.empty()) {
    MailRelay::Settings smtp;
    smtp.url = options_.smtpUrl;
    smtp.startTls = options_.smtpStartTls;
    smtp.user = options_.smtpUser;
    smtp.password = options_.smtpPassword;
    smtp.timeoutSeconds = options_.smtpTimeoutSeconds;
    smtp.certificateAuthorities = options_.smtpCertificateAuthorities;
    smtp.sender = options_.mailSender;
    relay_ = std::make_unique<MailRelay>(options_.dataDir / "mailqueue", smtp, clock_, log_);
    if (!relay_->prepare(error)) return false;
    // The outbox gets a plain pointer while relay_ keeps ownership, and only once the queue is
    // prepared.
    outbox_->relayThrough(relay_.get());
  }
  AccountService::Policy policy;
  policy.registrations = options_.registrationsPerAddress;
  accounts_ = std::make_unique<AccountService>(*db_, *hasher_, *outbox_, clock_, log_, policy);
  // Set before the service is first used, for the demo account just below.
  accounts_->setCodeKey(*codeKey);
  if (options_.seedDemo && !accounts_->seedDemo(options_.demoEmail, options_.demoPassword, error))
    return false;
  store_ = std::make_unique<ExamStore>(*db_, *bank_, *catalogue_, clock_);
  // On PostgreSQL a second commit lane where the pool can spare the
  // connection it holds while committing (a quarter of the pool at most):
  // the next batch no longer waits for the one before it.
  writer_ = std::make_unique<AnswerWriter>(*db_, clock_, log_, ExamService::kLateAnswerSeconds,
                                           std::clamp(options_.databasePool / 4, 1, 2));
  exams_ = std::make_unique<ExamService>(*db_, *store_, *accounts_, *writer_, log_);
  results_ = std::make_unique<ResultService>(*db_, *store_, *accounts_);
  sync_ = std::make_unique<SyncService>(*db_, *store_, *accounts_);
  questionOfTheDay_ = std::make_unique<QuestionOfTheDayService>(*db_, *store_, *accounts_);
  videos_ = std::make_unique<LessonVideos>(options_.videos(), options_.ffmpeg, options_.font,
                                           *bank_, log_);
  if (!videos_->prepare(error)) return false;
  videoRoute_ = std::make_unique<VideoRoute>(*videos_, options_.accessCode, clock_);
  // One SQLite file has one process: its limits stay in that process's memory.
  if (!sqlite) {
    // Several server processes can share one PostgreSQL database, so the limits go there to hold
    // across all of them.
    accounts_->shareLimitsIn(*db_);
    videoRoute_->shareLimitsIn(*db_);
  }
  sessions_ = std::make_unique<SessionStore>(*db_, clock_, kSessionSeconds);
  owners_ = std::make_unique<Ownership>(*db_, *store_);
  provider_ = std::make_unique<IdentityProvider>(clock_, options_.dataDir / "provider-signing.key");
  if (!provider_->prepare(error)) return false;
  provider_->storeIn(*db_);
  // Released here and not at the end of start(), so a waiting server can go on while this one
  // opens its port. The provider's key file above is still made under the lock. Early returns
  // release it through the unique_ptr.
  startupLock.reset();
  // The routes work on services the members own. routes_ and http_ are declared after those, so
  // they are destroyed before them.
  routes_ = std::make_unique<ApiRoutes>(
      ApiRoutes::Services{*accounts_, *sync_, *exams_, *results_, *questionOfTheDay_, *videoRoute_,
                          *sessions_, *owners_, *provider_,
                          options_.outboxPage ? &outbox_->folder() : nullptr, options_.frontAddress,
                          options_.frontSecret},
      log_);
  log_.setRequestLines(options_.requestLog);

  HttpLimits limits;
  limits.threads = options_.threads;
  limits.readTimeoutMs = options_.readTimeoutMs;
  limits.keepAliveTimeoutMs = options_.keepAliveTimeoutMs;
  limits.maxConnections = options_.maxConnections;
  limits.maxConnectionsPerAddress = options_.maxConnectionsPerAddress;
  http_ = std::make_unique<HttpServer>(
      limits,
      [this](const httplib::Request& req, httplib::Response& res) { routes_->handle(req, res); },
      log_);
  std::string bindError;
  // port_ takes the port bind() reports, not the option, so baseUrl() names the one in use.
  // Binding apart from start() means a port that cannot be had is found before any request is
  // served.
  port_ = http_->bind(options_.port, bindError);
  if (port_ <= 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(options_.port) + ": " + bindError;
    port_ = 0;
    http_.reset();
    return false;
  }
  http_->start();
  // Background work begins only once the port is held, so a failed bind starts none of it.
  if (options_.pregenerateVideos) videos_->startBackground();
  if (relay_ && options_.smtpBackground) relay_->startBackground();
  return true;
}

void DevServer::forgetSessions() {
  if (sessions_) sessions_->forgetAll();
}

// The listener stops first, so no request hands new work to the parts stopped after it. The folder
// lock goes last: another server can enter only when this one has finished with the data. The
// destructor calls this again after an explicit stop(), so each part's own stop() must bear being
// repeated.
void DevServer::stop() {
  if (http_) http_->stop();
  if (videos_) videos_->stopBackground();
  if (relay_) relay_->stop();
  if (writer_) writer_->stop();
  if (checkpointer_) checkpointer_->stop();
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

}  // namespace zaviro::devserver
