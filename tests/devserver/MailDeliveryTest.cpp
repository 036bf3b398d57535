// Mail over SMTP against a real SMTP sink on loopback (Debian's aiosmtpd): the
// verification mail arrives with its code, a refusing server gets the mail
// later, a server that never answers holds a delivery for a bounded time and
// the mail stays queued.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

#include "MailRelay.h"
#include "Player.h"
#include "TestServer.h"

// POSIX leaves this declaration to the program; it hands the test's environment on to the sink.
extern char** environ;

namespace zaviro::devserver::test {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

// The sink as a child process: its lines on a pipe, its end when its
// standard input closes.
class SmtpSink {
 public:
  // Returns once the sink has reported its port or the wait has failed. A failure leaves port_ at
  // 0 instead of throwing, which is why the tests assert a port above 0 first.
  SmtpSink(const std::filesystem::path& folder, const std::string& mode) : folder_(folder) {
    int in[2], out[2];
    // Close-on-exec keeps the original pipe ends out of the child. If it inherited the write end
    // of its own input, closing stdin_ here would never reach it as end of file.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0 and 1 stay
    // open in the child.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string script = std::string(ZAVIRO_TEST_SOURCE_DIR) + "/smtp_sink.py";
    std::vector<std::string> args = {kPython, script, folder.string(), mode};
    // These pointers refer into args, which must stay alive and unchanged until the spawn; the
    // list ends with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // On failure pid_ is -1, and the destructor then neither signals nor waits.
    if (posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The child's ends are closed on this side by now, so a sink that dies shows up as end of file
    // on stdout_ and line() returns early instead of using up its bound.
    stdin_ = in[1];
    stdout_ = out[0];
    const auto ready = line("listening ", std::chrono::seconds(60));
    // The prefix is 10 characters long, so "listening 2525" gives 2525.
    if (ready) port_ = std::stoi(ready->substr(10));
  }
  // Closing the input asks the sink to end, SIGTERM covers one that is still running, and waitpid
  // collects it so no zombie remains. The check on pid_ matters because kill with -1 would signal
  // every process it may reach.
  ~SmtpSink() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) ::close(stdout_);
  }

  int port() const { return port_; }
  std::string url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }

  // The next line that starts with `prefix`; the real-time bound only stops
  // a hang.
  std::optional<std::string> line(const std::string& prefix, std::chrono::seconds bound) {
    // Real time, not the test's virtual clock, because the sink is a separate process.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
      // Lines are used up as they are examined: those before the match are dropped, those after it
      // stay for the next call. Waits must therefore follow the order in which the sink prints.
      for (auto end = buffer_.find('\n'); end != std::string::npos; end = buffer_.find('\n')) {
        std::string text = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (text.starts_with(prefix)) return text;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{stdout_, POLLIN, 0};
      // Polling first keeps the read from blocking beyond the deadline; a time-out and an error
      // both end the wait.
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t n = ::read(stdout_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      // A chunk may end in the middle of a line; the rest waits in the buffer until its newline
      // arrives.
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  std::vector<std::string> messages() const {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder_)) files.push_back(e.path());
    // Directory iteration has no set order, so sorting by path makes the result repeatable.
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      out.push_back(ss.str());
    }
    return out;
  }

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1;
  int port_ = 0;
  std::string buffer_;
};

// The body of a received message, decoded from its base64.
std::string bodyOf(const std::string& message) {
  // The first blank line separates the headers from the body; without one the result is empty.
  const auto start = message.find("\r\n\r\n");
  if (start == std::string::npos) return {};
  std::string encoded;
  // Line breaks are taken out because the decoder is given no characters to ignore and would fail
  // on them.
  for (char c : message.substr(start + 4))
    if (c != '\r' && c != '\n') encoded.push_back(c);
  // Base64 turns 4 characters into at most 3 bytes, so the encoded size is always room enough; the
  // real length is set after decoding.
  std::string out(encoded.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), encoded.data(),
                        encoded.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return {};
  out.resize(length);
  return out;
}

ServerOptions throughSmtp(const std::string& url) {
  auto o = TestServer::defaults();
  o.smtpUrl = url;
  o.smtpStartTls = false;  // the sink speaks plain SMTP on loopback
  o.smtpTimeoutSeconds = 3;
  // With this off, a mail goes out when the test calls deliverDue(), which makes the counts below
  // predictable.
  o.smtpBackground = false;  // delivered on the test's clock
  return o;
}

class MailDelivery : public ::testing::Test {
 protected:
  // Created on first use and the same for the rest of the test, so the sink and the queue can
  // share it.
  std::filesystem::path folder() {
    if (folder_.empty()) {
      // A writable array, since mkdtemp puts the chosen name over the X characters.
      char pattern[] = "/tmp/zaviro-smtp-sink-XXXXXX";
      folder_ = ::mkdtemp(pattern);
    }
    return folder_;
  }
  void TearDown() override {
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  std::filesystem::path folder_;
};

TEST_F(MailDelivery, TheVerificationMailArrivesWithItsCodeAndTheCodeVerifies) {
  SmtpSink sink(folder() / "received", "accept");
  ASSERT_GT(sink.port(), 0) << "the SMTP sink did not start";
  TestServer s(throughSmtp(sink.url()));
  Player p(s);
  // The account flow answers at once: the mail is only queued.
  ASSERT_EQ(p.registerEmail("student@example.com", "pw-student-1", "طالب").Reason, 2);
  MailRelay& relay = *s.server().mailRelay();
  EXPECT_EQ(relay.queued(), 1u);
  EXPECT_TRUE(s.mails().empty()) << "with SMTP the mail does not stay in the outbox";

  EXPECT_EQ(relay.deliverDue(), 1);
  // Waiting for the sink's own report comes before reading its folder, which another process
  // fills.
  ASSERT_TRUE(sink.line("accepted", std::chrono::seconds(30)));
  EXPECT_EQ(relay.queued(), 0u);
  const auto messages = sink.messages();
  ASSERT_EQ(messages.size(), 1u);
  const std::string& mail = messages[0];
  EXPECT_NE(mail.find("X-Envelope-To: student@example.com"), std::string::npos);
  EXPECT_NE(mail.find("Subject: =?UTF-8?B?"), std::string::npos) << "the Arabic subject is encoded";
  EXPECT_EQ(mail.find("X-Zaviro-Code"), std::string::npos) << "the code travels in the text only";
  std::smatch code;
  const std::string body = bodyOf(mail);
  // The code is two groups of four capitals or digits, such as AB12-CD34, and is then used just as
  // the user would type it.
  ASSERT_TRUE(std::regex_search(body, code, std::regex("[A-Z0-9]{4}-[A-Z0-9]{4}"))) << body;
  EXPECT_EQ(p.verify(code.str()).Reason, 2);
  EXPECT_TRUE(p.signIn("student@example.com", "pw-student-1").UserLoginInfo->IsVerified);
}

// On the virtual clock the tries fall at 0 s (refused), 30 s (refused) and 90 s (accepted). The
// call at 60 s must not try, because the second delay runs from 30 s to 90 s.
TEST_F(MailDelivery, ARefusedMailIsKeptAndDeliveredOnALaterTry) {
  SmtpSink sink(folder() / "received", "refuse:2");
  ASSERT_GT(sink.port(), 0);
  TestServer s(throughSmtp(sink.url()));
  Player p(s);
  ASSERT_EQ(p.registerEmail("later@example.com", "pw-later-1", "لاحقًا").Reason, 2);
  MailRelay& relay = *s.server().mailRelay();

  EXPECT_EQ(relay.deliverDue(), 0);
  ASSERT_TRUE(sink.line("refused 1", std::chrono::seconds(30)));
  EXPECT_EQ(relay.queued(), 1u);
  // Not due again yet: nothing is tried.
  EXPECT_EQ(relay.deliverDue(), 0);
  s.clock().advance(30 * platform::kMicrosPerSecond);
  EXPECT_EQ(relay.deliverDue(), 0);
  ASSERT_TRUE(sink.line("refused 2", std::chrono::seconds(30)));
  // The second delay is twice the first.
  s.clock().advance(30 * platform::kMicrosPerSecond);
  EXPECT_EQ(relay.deliverDue(), 0) << "tried before its delay";
  s.clock().advance(30 * platform::kMicrosPerSecond);
  EXPECT_EQ(relay.deliverDue(), 1);
  EXPECT_EQ(relay.queued(), 0u);
  ASSERT_EQ(sink.messages().size(), 1u);
}

TEST_F(MailDelivery, AServerThatNeverAnswersHoldsADeliveryForABoundedTime) {
  SmtpSink hang(folder() / "received", "hang");
  ASSERT_GT(hang.port(), 0);
  TestServer s(throughSmtp(hang.url()));
  Player p(s);
  ASSERT_EQ(p.registerEmail("hung@example.com", "pw-hung-12", "معلق").Reason, 2);
  MailRelay& relay = *s.server().mailRelay();
  // The delivery gives up after the SMTP time-out (3 s here) and keeps the mail.
  EXPECT_EQ(relay.deliverDue(), 0);
  EXPECT_EQ(relay.queued(), 1u);
  bool logged = false;
  // One matching line anywhere in the log is enough.
  for (const auto& line : s.logLines())
    logged = logged || line.find("not delivered") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(MailDelivery, AQueuedMailSurvivesARestart) {
  SmtpSink sink(folder() / "received", "accept");
  ASSERT_GT(sink.port(), 0);
  const auto queue = folder() / "queue";
  platform::VirtualClock clock;
  VirtualServerClock serverClock(clock);
  std::vector<std::string> lines;
  ServerLog log([&](std::string_view line) { lines.emplace_back(line); });
  MailRelay::Settings settings;
  settings.url = "smtp://127.0.0.1:1";  // nobody there: the first try fails
  settings.startTls = false;
  settings.sender = "Zaviro <no-reply@zaviro.test>";
  settings.timeoutSeconds = 3;
  {
    // The inner scope ends this relay before the second one opens the same folder, so the mail can
    // pass between them only through the queue on disk.
    MailRelay first(queue, settings, serverClock, log);
    std::string error;
    ASSERT_TRUE(first.prepare(error)) << error;
    ASSERT_TRUE(first.enqueue("kept@example.com", "رمز", "الرمز ١٢٣٤"));
    EXPECT_EQ(first.deliverDue(), 0);
  }
  settings.url = sink.url();
  MailRelay second(queue, settings, serverClock, log);
  std::string error;
  ASSERT_TRUE(second.prepare(error)) << error;
  EXPECT_EQ(second.queued(), 1u);
  // The clock has not moved since the failed try, so the new relay must treat the mail it found as
  // due at once.
  EXPECT_EQ(second.deliverDue(), 1);
  ASSERT_TRUE(sink.line("accepted", std::chrono::seconds(30)));
  EXPECT_EQ(bodyOf(sink.messages().at(0)), "الرمز ١٢٣٤");
}

// Servers sharing one data folder share its queue: each queues, one of them
// delivers, and a message goes out once; when that one ends, another takes
// over.
TEST_F(MailDelivery, ServersSharingAQueueDeliverEachMailOnce) {
  SmtpSink sink(folder() / "received", "accept");
  ASSERT_GT(sink.port(), 0);
  const auto queue = folder() / "queue";
  platform::VirtualClock clock;
  VirtualServerClock serverClock(clock);
  ServerLog log([](std::string_view) {});
  MailRelay::Settings settings;
  settings.url = sink.url();
  settings.startTls = false;
  settings.sender = "Zaviro <no-reply@zaviro.test>";
  settings.timeoutSeconds = 3;
  // Held by pointer so that the test can end this server halfway through with reset().
  auto first = std::make_unique<MailRelay>(queue, settings, serverClock, log);
  MailRelay second(queue, settings, serverClock, log);
  std::string error;
  ASSERT_TRUE(first->prepare(error)) << error;
  ASSERT_TRUE(second.prepare(error)) << error;
  ASSERT_TRUE(first->enqueue("one@example.com", "رمز", "الأول"));
  ASSERT_TRUE(second.enqueue("two@example.com", "رمز", "الثاني"));
  // Two, because the mail queued through the second relay is in the shared queue as well.
  EXPECT_EQ(first->deliverDue(), 2);
  EXPECT_EQ(second.deliverDue(), 0) << "the other server delivers";
  ASSERT_TRUE(sink.line("accepted", std::chrono::seconds(30)));
  ASSERT_TRUE(sink.line("accepted", std::chrono::seconds(30)));
  first.reset();
  ASSERT_TRUE(second.enqueue("three@example.com", "رمز", "الثالث"));
  EXPECT_EQ(second.deliverDue(), 1);
  ASSERT_TRUE(sink.line("accepted", std::chrono::seconds(30)));
  // Exactly three files for three mails: a repeated delivery would add another.
  EXPECT_EQ(sink.messages().size(), 3u);
}

}  // namespace
}  // namespace zaviro::devserver::test
