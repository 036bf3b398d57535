#include "DevServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "AccountService.h"
#include "AnswerWriter.h"
#include "ApiRoutes.h"
#include "Catalogue.h"
#include "Database.h"
#include "ExamService.h"
#include "ExamStore.h"
#include "LessonVideos.h"
#include "Outbox.h"
#include "PasswordHasher.h"
#include "QuestionOfTheDayService.h"
#include "ResultService.h"
#include "Schema.h"
#include "Secrets.h"
#include "SyncService.h"
#include "VideoRoute.h"
#include "WalCheckpointer.h"
#include "content/ContentBank.h"

namespace zaviro::devserver {

DevServer::DevServer(ServerOptions options, const Clock& clock, ServerLog& log)
    : options_(std::move(options)), clock_(clock), log_(log) {}

DevServer::~DevServer() {
  stop();
}

std::string DevServer::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

bool DevServer::start(std::string& error) {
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
  // One server per data folder: its caches assume nobody else writes.
  const auto lockPath = options_.dataDir / "devserver.lock";
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    error = "the data folder " + options_.dataDir.string() + " is in use by another server";
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }

  const std::string dbPath = (options_.dataDir / "devserver.sqlite").string();
  db_ = Database::open(dbPath, error);
  if (!db_) {
    error = "database: " + error;
    return false;
  }
  checkpointer_ = std::make_unique<WalCheckpointer>(dbPath, log_);
  if (!checkpointer_->start(error)) {
    error = "database: " + error;
    return false;
  }
  if (!Schema::prepare(*db_, error)) {
    error = "database schema: " + error;
    return false;
  }
  catalogue_ = std::make_unique<Catalogue>();
  if (!catalogue_->load(*db_, error)) {
    error = "level catalogue: " + error;
    return false;
  }
  bank_ = std::make_unique<ContentBank>();
  if (!bank_->loadOrStore(*db_, ContentBank::generate(), error)) {
    error = "content bank: " + error;
    return false;
  }
  hasher_ = std::make_unique<PasswordHasher>(options_.reducedPasswordCost);
  outbox_ =
      std::make_unique<Outbox>(options_.dataDir / "outbox", options_.mailSender, clock_, log_);
  if (!outbox_->prepare(error)) return false;
  accounts_ = std::make_unique<AccountService>(*db_, *hasher_, *outbox_, clock_, log_,
                                               AccountService::Policy{});
  if (options_.seedDemo && !accounts_->seedDemo(options_.demoEmail, options_.demoPassword, error))
    return false;
  store_ = std::make_unique<ExamStore>(*db_, *bank_, *catalogue_, clock_);
  writer_ = std::make_unique<AnswerWriter>(*db_, clock_, log_, ExamService::kLateAnswerSeconds);
  exams_ = std::make_unique<ExamService>(*db_, *store_, *accounts_, *writer_, log_);
  results_ = std::make_unique<ResultService>(*db_, *store_, *accounts_);
  sync_ = std::make_unique<SyncService>(*db_, *store_, *accounts_);
  questionOfTheDay_ = std::make_unique<QuestionOfTheDayService>(*db_, *store_, *accounts_);
  videos_ = std::make_unique<LessonVideos>(options_.videos(), options_.ffmpeg, options_.font,
                                           *bank_, log_);
  if (!videos_->prepare(error)) return false;
  videoRoute_ = std::make_unique<VideoRoute>(*videos_, options_.accessCode);
  routes_ = std::make_unique<ApiRoutes>(
      ApiRoutes::Services{*accounts_, *sync_, *exams_, *results_, *questionOfTheDay_, *videoRoute_,
                          options_.outboxPage ? &outbox_->folder() : nullptr},
      log_);
  log_.setRequestLines(options_.requestLog);

  http_ = std::make_unique<httplib::Server>();
  const int threads = options_.threads;
  http_->new_task_queue = [threads] {
    return new httplib::ThreadPool(static_cast<size_t>(threads));
  };
  http_->set_tcp_nodelay(true);
  http_->set_keep_alive_max_count(1'000'000);
  http_->set_keep_alive_timeout(5);
  http_->set_read_timeout(10);
  http_->set_write_timeout(10);
  http_->set_payload_max_length(256 * 1024);
  auto entry = [this](const httplib::Request& req, httplib::Response& res) {
    routes_->handle(req, res);
  };
  http_->Get(".*", entry);
  http_->Post(".*", entry);
  http_->Put(".*", entry);
  http_->Delete(".*", entry);
  http_->Patch(".*", entry);
  http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    routes_->logUnhandled(req, res);
  });
  http_->set_exception_handler(
      [this](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        log_.line("failure while answering a request");
        res.status = 500;
        res.set_content(R"({"Status":0,"Reason":3})", "application/json; charset=utf-8");
      });

  // The library's own socket options would add SO_REUSEPORT, which lets
  // another program bind the same port beside this one: only SO_REUSEADDR.
  int listening = -1;
  http_->set_socket_options([&listening](int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = sock;
  });
  if (options_.port == 0) {
    port_ = http_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = http_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
  }
  // The library listens with a backlog of 5: hundreds of clients connecting
  // at once would wait for retransmitted handshakes. Listening again on the
  // bound socket raises the backlog.
  if (port_ > 0 && listening >= 0) ::listen(listening, SOMAXCONN);
  if (port_ <= 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(options_.port);
    port_ = 0;
    return false;
  }
  serving_ = std::thread([this] {
    http_->listen_after_bind();
    servingEnded_ = true;
  });
  // The library ignores a stop() that comes before its loop runs: wait for
  // the loop, so that a stop right after the start is never lost.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!http_->is_running() && !servingEnded_ && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!http_->is_running()) {
    error = "the HTTP server did not start";
    stop();
    return false;
  }
  if (options_.pregenerateVideos) videos_->startBackground();
  return true;
}

void DevServer::stop() {
  if (http_) http_->stop();
  if (serving_.joinable()) serving_.join();
  if (videos_) videos_->stopBackground();
  if (writer_) writer_->stop();
  if (checkpointer_) checkpointer_->stop();
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

}  // namespace zaviro::devserver
