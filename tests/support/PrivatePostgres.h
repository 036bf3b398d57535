#pragma once

#include <sys/wait.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace zaviro::testsupport {

// A private PostgreSQL server for a test (tests/support/private-postgres):
// its own cluster in a temporary folder, run as an unprivileged user on a free
// loopback port; stopped and removed when this goes. `installed()` is false
// only when PostgreSQL is missing (the test then skips); any other failure is
// `error()`.
//
//   testsupport::PrivatePostgres pg;
//   if (!pg.installed()) GTEST_SKIP() << pg.error();
//   ASSERT_TRUE(pg.running()) << pg.error();
//   std::string url = pg.createDatabase("fresh");
class PrivatePostgres {
 public:
  // `script` is the path of tests/support/private-postgres.
  explicit PrivatePostgres(std::string script = defaultScript()) : script_(std::move(script)) {
    std::string out;
    const int status = run(quote(script_) + " start", out);
    if (status == 77) {
      installed_ = false;
      error_ = "PostgreSQL is not installed (scripts/setup.sh installs it)";
      return;
    }
    for (std::size_t at = 0; at < out.size();) {
      const std::size_t end = out.find('\n', at);
      const std::string line = out.substr(at, end == std::string::npos ? end : end - at);
      if (line.rfind("PGURL=", 0) == 0) url_ = line.substr(6);
      if (line.rfind("PGDIR=", 0) == 0) dir_ = line.substr(6);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    if (status != 0 || url_.empty() || dir_.empty())
      error_ = "private-postgres start failed (status " + std::to_string(status) + ")";
  }
  ~PrivatePostgres() {
    if (!dir_.empty()) {
      std::string ignored;
      run(quote(script_) + " stop " + quote(dir_), ignored);
    }
  }
  PrivatePostgres(const PrivatePostgres&) = delete;
  PrivatePostgres& operator=(const PrivatePostgres&) = delete;

  bool installed() const { return installed_; }
  bool running() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // postgresql://zaviro:PASSWORD@127.0.0.1:PORT/zaviro, an empty database.
  const std::string& url() const { return url_; }
  const std::string& folder() const { return dir_; }

  // A new empty database; its URL ("" on failure). `name`: [a-z][a-z0-9_]*.
  std::string createDatabase(const std::string& name) {
    std::string out;
    if (run(quote(script_) + " createdb " + quote(dir_) + " " + quote(name), out) != 0) return "";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  // The same URL with another password: what a wrong credential looks like.
  std::string urlWithPassword(const std::string& password) const {
    const std::size_t userEnd = url_.find(':', url_.find("//") + 2);
    const std::size_t at = url_.find('@');
    return url_.substr(0, userEnd + 1) + password + url_.substr(at);
  }
  // Stops the server but keeps its files; resume() starts it on the same port.
  bool halt() {
    std::string ignored;
    return run(quote(script_) + " halt " + quote(dir_), ignored) == 0;
  }
  bool resume() {
    std::string ignored;
    return run(quote(script_) + " resume " + quote(dir_), ignored) == 0;
  }
  // Hangs the server without stopping it (SIGSTOP to it and its backends):
  // connections stay open and nothing answers. thaw() lets it go on.
  bool freeze() {
    std::string ignored;
    return run(quote(script_) + " freeze " + quote(dir_), ignored) == 0;
  }
  bool thaw() {
    std::string ignored;
    return run(quote(script_) + " thaw " + quote(dir_), ignored) == 0;
  }

  // The store a suite's servers use: "" (their SQLite file) unless the run
  // gives a private PostgreSQL server in ZAVIRO_TEST_POSTGRES_ENV (the file
  // support/postgres-for-suite wrote; the postgresql CTest variants set it
  // up), then a new database on it: a copy of its template when it names one
  // (schema and content, no accounts), else empty. Throws when that server
  // cannot give one.
  static std::string suiteDatabase() {
    const char* env = std::getenv("ZAVIRO_TEST_POSTGRES_ENV");
    if (env == nullptr || *env == '\0') return "";
    std::ifstream in(env);
    std::string line, dir, templateName;
    while (std::getline(in, line)) {
      if (line.rfind("PGDIR=", 0) == 0) dir = line.substr(6);
      if (line.rfind("PGTEMPLATE=", 0) == 0) templateName = line.substr(11);
    }
    if (dir.empty()) throw std::runtime_error(std::string("no private PostgreSQL in ") + env);
    static std::atomic<int> made{0};
    const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++made);
    std::string out;
    if (run(quote(defaultScript()) + " createdb " + quote(dir) + " " + name +
                (templateName.empty() ? "" : " " + quote(templateName)),
            out) != 0)
      throw std::runtime_error("cannot make a database on the private PostgreSQL in " + dir);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  // Removes a database suiteDatabase() made (its URL); nothing for "".
  static void dropSuiteDatabase(const std::string& url) {
    const char* env = std::getenv("ZAVIRO_TEST_POSTGRES_ENV");
    const auto slash = url.rfind('/');
    if (env == nullptr || url.empty() || slash == std::string::npos) return;
    std::ifstream in(env);
    std::string line, dir;
    while (std::getline(in, line))
      if (line.rfind("PGDIR=", 0) == 0) dir = line.substr(6);
    std::string ignored;
    if (!dir.empty())
      run(quote(defaultScript()) + " dropdb " + quote(dir) + " " + quote(url.substr(slash + 1)),
          ignored);
  }

  static std::string defaultScript() {
#ifdef ZAVIRO_PRIVATE_POSTGRES
    return ZAVIRO_PRIVATE_POSTGRES;
#else
    return "tests/support/private-postgres";
#endif
  }

 private:
  static std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  // Runs a shell command; its exit status (-1 when it could not run).
  static int run(const std::string& command, std::string& out) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string script_;
  bool installed_ = true;
  std::string error_;
  std::string url_;
  std::string dir_;
};

}  // namespace zaviro::testsupport
