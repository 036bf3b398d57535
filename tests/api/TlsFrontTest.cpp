// HTTPS through a real nginx front with a certificate made by the test from a
// private authority: the client refuses the server until the authority is
// named in its settings, and says why in its log.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/curl/CurlHttpClient.h"
#include "support/PumpUntil.h"
#include "support/StubServer.h"
#include "support/TempFolder.h"

// POSIX leaves it to the program to declare environ. It stands outside the namespaces because it
// names the C library's variable.
extern char** environ;

namespace zaviro::platform {
namespace {

using testsupport::pumpUntil;
using testsupport::StubServer;

// Runs a program to its end and returns its exit code, or -1 if it could not be started or was
// ended by a signal. args is taken by value because argv needs writable pointers into the strings;
// the vector must not change once those are taken.
int runProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // openssl's progress dots say nothing a failure would not.
  posix_spawn_file_actions_t quiet;
  // These actions apply in the child alone: its standard output and error go to /dev/null while
  // the test keeps its own.
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  // The p variant looks the program up in PATH, so "openssl" needs no folder. Failure comes back
  // as the return value, not through errno.
  const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// nginx on 127.0.0.1 with TLS in front of `backend`. The listening socket is
// made here and handed to nginx (its NGINX variable), so it takes
// connections from the first moment: no waiting for it to start.
class NginxFront {
 public:
  // Makes the certificates, opens the socket, writes the configuration and starts nginx, in that
  // order, since each step uses what the earlier ones left behind. A failure is kept in ok_
  // instead of being thrown, so callers must check ok() before using url().
  NginxFront(const std::filesystem::path& folder, int backendPort) {
    const auto cert = folder / "server.pem";
    const auto key = folder / "server.key";
    // A private authority, and the server's certificate signed by it for
    // 127.0.0.1.
    ok_ = runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                      "-subj", "/CN=Zaviro test authority", "-keyout", (folder / "ca.key").string(),
                      "-out", (folder / "ca.pem").string()}) == 0;
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openssl reads it. It names the address that the certificate vouches for.
    std::ofstream(folder / "ext.cnf") << "subjectAltName=IP:127.0.0.1\n";
    // The chain stops at the first failure, because signing needs both the authority's files and
    // the server's request.
    ok_ = ok_ &&
          runProgram({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                      "-keyout", key.string(), "-out", (folder / "server.csr").string()}) == 0 &&
          runProgram({"openssl", "x509", "-req", "-in", (folder / "server.csr").string(), "-CA",
                      (folder / "ca.pem").string(), "-CAkey", (folder / "ca.key").string(),
                      "-CAcreateserial", "-days", "2", "-extfile", (folder / "ext.cnf").string(),
                      "-out", cert.string()}) == 0;

    // Opened without a close-on-exec flag, so the descriptor stays open in the nginx process; with
    // that flag the handover would fail.
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in address is still zero, so bind lets the system choose a free one and getsockname
    // then reads back which it was.
    ok_ = ok_ && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
          ::listen(listener_, 64) == 0 &&
          ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    port_ = ntohs(address.sin_port);
    // nginx's workers take inherited sockets as they take their own: non-blocking.
    ::fcntl(listener_, F_SETFL, ::fcntl(listener_, F_GETFL) | O_NONBLOCK);

    // With "daemon off" nginx stays the very process that was spawned, so pid_ remains the one to
    // signal and wait for. The listen address must equal that of the inherited socket, since nginx
    // matches the two by address. The temporary paths point into the test's folder, away from the
    // system's own directories.
    std::ofstream(folder / "nginx.conf")
        << "daemon off;\nworker_processes 1;\n"
        << "error_log " << (folder / "error.log").string() << " info;\n"
        << "pid " << (folder / "nginx.pid").string() << ";\n"
        << "events { worker_connections 64; }\n"
        << "http {\n  access_log off;\n"
        << "  client_body_temp_path " << folder.string() << "/body;\n"
        << "  proxy_temp_path " << folder.string() << "/proxy;\n"
        << "  fastcgi_temp_path " << folder.string() << "/fastcgi;\n"
        << "  uwsgi_temp_path " << folder.string() << "/uwsgi;\n"
        << "  scgi_temp_path " << folder.string() << "/scgi;\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << " ssl;\n"
        << "    ssl_certificate " << cert.string() << ";\n"
        << "    ssl_certificate_key " << key.string() << ";\n"
        << "    location / { proxy_pass http://127.0.0.1:" << backendPort << "; }\n  }\n}\n";

    // Leaving here keeps pid_ at -1, so the destructor has no process to stop and just closes the
    // socket.
    if (!ok_) return;
    // nginx reads this variable as descriptor numbers, each ended by a semicolon: descriptor 5
    // gives NGINX=5;
    const std::string inherited = "NGINX=" + std::to_string(listener_) + ";";
    // This list replaces the whole environment of the child. envp points into these strings, so
    // the vector has to be complete before the pointers are taken.
    std::vector<std::string> env = {inherited, "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {"/usr/sbin/nginx", "-p", folder.string(), "-c",
                                     (folder / "nginx.conf").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Success means that the process was started, not that nginx accepted its configuration; a
    // refusal there shows up later as a failed request.
    ok_ = posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0;
  }
  // Waiting after the signal reaps the child and makes sure that nginx has ended before the
  // fixture removes the folder it writes to.
  ~NginxFront() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (listener_ >= 0) ::close(listener_);
  }
  bool ok() const { return ok_; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  bool ok_ = false;
  int listener_ = -1;
  int port_ = 0;
  pid_t pid_ = -1;
};

class TlsFront : public ::testing::Test {
 protected:
  // Skipping in SetUp keeps the test body from running at all, so no front is built without nginx.
  void SetUp() override {
    if (!std::filesystem::exists("/usr/sbin/nginx")) GTEST_SKIP() << "nginx is not installed";
    stub.on("GET", "/Game/hello", {200, R"({"Status":1,"Reason":2})"});
  }
  struct Outcome {
    std::string body, error;
  };
  // url must end in a slash, as NginxFront::url() does. On success error is empty; on a refusal
  // body is.
  Outcome get(CurlHttpClient& http, const std::string& url) {
    auto request = http.send(HttpRequestSpec{HttpMethod::Get, url + "Game/hello", "", {}});
    EXPECT_TRUE(pumpUntil(
        http, [&] { return request->isDone(); }, std::chrono::seconds(30)));
    return {request->text(), request->error()};
  }
  // Both outlive the NginxFront that a test creates as a local, so nginx stops while its backend
  // and its files still exist.
  StubServer stub;
  testsupport::TempFolder folder;
};

// Both clients use the same front, so the named authority is the only difference between them. The
// request count goes from 0 to 1, which shows that the refused attempt never got past the TLS
// handshake to the backend.
TEST_F(TlsFront, AServerOfAPrivateAuthorityIsRefusedUntilTheAuthorityIsNamed) {
  NginxFront front(folder.path(), stub.port());
  ASSERT_TRUE(front.ok());

  CurlHttpClient plain;
  const auto refused = get(plain, front.url());
  EXPECT_EQ(refused.body, "");
  EXPECT_NE(refused.error.find("certificate"), std::string::npos) << refused.error;
  EXPECT_EQ(stub.requestCount(), 0u) << "nothing reached the server through an unverified front";

  CurlHttpClient::Options options;
  options.extraCertificateAuthorities = (folder.path() / "ca.pem").string();
  CurlHttpClient trusting(options);
  const auto accepted = get(trusting, front.url());
  EXPECT_EQ(accepted.error, "");
  EXPECT_EQ(accepted.body, R"({"Status":1,"Reason":2})");
  EXPECT_EQ(stub.requestCount(), 1u);
}

// The authority is accepted here, so what remains to refuse is the name. An error of any wording
// will do, but the backend must have seen no request.
TEST_F(TlsFront, TheNamedAuthorityDoesNotVouchForAnotherName) {
  NginxFront front(folder.path(), stub.port());
  ASSERT_TRUE(front.ok());
  CurlHttpClient::Options options;
  options.extraCertificateAuthorities = (folder.path() / "ca.pem").string();
  CurlHttpClient trusting(options);
  // The certificate is for 127.0.0.1, not for "localhost".
  std::string url = front.url();
  url.replace(url.find("127.0.0.1"), 9, "localhost");
  const auto refused = get(trusting, url);
  EXPECT_EQ(refused.body, "");
  EXPECT_FALSE(refused.error.empty());
  EXPECT_EQ(stub.requestCount(), 0u);
}

}  // namespace
}  // namespace zaviro::platform
