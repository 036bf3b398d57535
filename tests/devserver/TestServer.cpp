/*
 * Starts a dev server inside the test process, talks to it through one HTTP client, and clears up
 * afterwards. Each request takes the same path: headersFor signs it, the client sends it, keep
 * picks up a new session token, and record stores the answer. Mails and log lines are read back
 * from the outbox folder and from a list that the server's threads fill.
 */
#include "TestServer.h"

#include "IdentityProvider.h"
#include "support/PrivatePostgres.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace zaviro::devserver::test {

// The real time is read once, here. From then on time moves only through the virtual clock, which
// must outlive this object because it is held by reference.
VirtualServerClock::VirtualServerClock(const platform::VirtualClock& clock)
    : clock_(clock),
      base_(std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count()) {}

ServerOptions TestServer::defaults() {
  ServerOptions o;
  // Port 0 lets the system pick a free one, so several test processes can run side by side.
  o.port = 0;
  o.reducedPasswordCost = true;
  o.pregenerateVideos = false;
  o.videoDir = ZAVIRO_TEST_VIDEO_DIR;
  o.threads = 16;
  return o;
}

// An empty path makes the other constructor create a temporary folder.
TestServer::TestServer(ServerOptions options) : TestServer(std::move(options), {}) {}

TestServer::TestServer(ServerOptions options, const std::filesystem::path& dataDir)
    : serverLog_([this](std::string_view line) {
        // Log lines may come from several server threads at once, hence the lock, which logLines
        // takes as well.
        std::lock_guard lock(logMutex_);
        log_.emplace_back(line);
      }) {
  if (dataDir.empty()) {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zaviro-devserver-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
    dataDir_ = made;
    ownsData_ = true;
  } else {
    dataDir_ = dataDir;
  }
  options.dataDir = dataDir_;
  // A database chosen by the caller is kept; only an empty option is filled in.
  if (options.database.empty()) options.database = testsupport::PrivatePostgres::suiteDatabase();
  server_ = std::make_unique<DevServer>(options, serverClock_, serverLog_);
  std::string error;
  if (!server_->start(error)) throw std::runtime_error("the dev server did not start: " + error);
  // The client can be made only after the start, when the port is known.
  client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  client_->set_keep_alive(true);
  client_->set_tcp_nodelay(true);
  client_->set_read_timeout(30, 0);
}

// The order matters: the client closes its kept-open connection, the server stops and is
// destroyed, and only then are its database and folder removed.
TestServer::~TestServer() {
  client_.reset();
  server_->stop();
  // A copy, because the options go away with the server before the name is used.
  const std::string database = server_->options().database;
  server_.reset();
  testsupport::PrivatePostgres::dropSuiteDatabase(database);
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor. A folder
  // given by the caller stays.
  if (ownsData_) std::filesystem::remove_all(dataDir_, ignored);
}

// No bearer means the kept token, a given one replaces it for this request, and a given empty one
// sends no Authorization header at all.
httplib::Headers TestServer::headersFor(const std::optional<std::string>& bearer) {
  const std::string& token = bearer ? *bearer : jar_;
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  if (!proof_.empty()) headers.emplace("X-Provider-Token", proof_);
  // The proof is used up here, so later requests do not carry it by accident.
  proof_.clear();
  return headers;
}

std::string TestServer::proofFor(std::int32_t socialType, const std::string& socialUserId,
                                 const std::string& email, const std::string& name) {
  using Provider = IdentityProvider;
  Provider::Identity who{
      "", static_cast<Provider::Network>(socialType), socialUserId, name, email, false, ""};
  return socialType == 2 ? server_->provider().idTokenFor(who)
                         : server_->provider().accessTokenFor(who);
}

// An answer without a token, or no answer, empties lastIssued_ but leaves jar_ alone. After a
// sign-in and then a plain request, lastIssued_ is empty while requests are still signed.
void TestServer::keep(const httplib::Result& result) {
  lastIssued_ = result ? result->get_header_value("X-Session-Token") : std::string();
  if (!lastIssued_.empty()) jar_ = lastIssued_;
}

void TestServer::signInDemo() {
  auto answer = get("/user/?u=demo%40zaviro.test&p=zaviro-demo");
  // Checks the token as well as the answer, since later requests depend on it.
  if (!answer || lastIssued_.empty()) ADD_FAILURE() << "the demo account did not sign in";
}

httplib::Result TestServer::get(const std::string& path, const std::optional<std::string>& bearer) {
  auto result = client_->Get(path.c_str(), headersFor(bearer));
  keep(result);
  return record(path, std::move(result));
}

httplib::Result TestServer::post(const std::string& path, const std::string& body,
                                 const std::optional<std::string>& bearer) {
  auto result = client_->Post(path.c_str(), headersFor(bearer), body, "application/json");
  keep(result);
  return record(path, std::move(result));
}

httplib::Result TestServer::record(const std::string& path, httplib::Result result) {
  // A request that got no answer leaves no entry.
  if (result) answers_.push_back({path, result->status, result->body});
  return result;
}

std::vector<std::filesystem::path> TestServer::mails() const {
  std::vector<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir_ / "outbox"))
    if (entry.path().extension() == ".eml") out.push_back(entry.path());
  // Directory order is unspecified, and lastCode depends on the newest mail coming last.
  std::sort(out.begin(), out.end());
  return out;
}

std::string TestServer::lastCode(const std::string& to, const std::string& purpose) const {
  std::string code;
  for (const auto& path : mails()) {
    std::ifstream in(path);
    // Declared inside the loop so that no header value carries over from the previous mail.
    std::string line, recipient, kind, found;
    // Reads the headers only, stopping at the blank line before the mail's text, which is a lone
    // carriage return when lines end in CRLF.
    while (std::getline(in, line) && line != "\r" && !line.empty()) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("To: ", 0) == 0) recipient = line.substr(4);
      if (line.rfind("X-Zaviro-Purpose: ", 0) == 0) kind = line.substr(18);
      if (line.rfind("X-Zaviro-Code: ", 0) == 0) found = line.substr(15);
    }
    if (recipient == to && kind == purpose) code = found;  // files sort by time, then sequence
  }
  return code;
}

std::vector<std::string> TestServer::logLines() const {
  // Returns a copy made under the lock, so the caller can read it while the server goes on
  // logging.
  std::lock_guard lock(logMutex_);
  return log_;
}

std::string TestServer::encode(const std::string& value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes above 127 give a valid index into the hex digits. For '@', 0x40, the
  // halves are 4 and 0, which gives %40.
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

}  // namespace zaviro::devserver::test
