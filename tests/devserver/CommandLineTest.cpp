/*
 * Runs the server as a child process and checks it from outside: the line it prints, what it
 * answers over HTTP, its exit status and its error text. The tests with a running server take a
 * new data folder, start the child on port 0, wait for its "listening" line, stop it with a signal
 * and then remove the folder. The tests for connection limits and for the front's secret call
 * ServerOptions::parse in this process instead, because they compare the parsed values themselves.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ChildServer.h"
#include "ServerOptions.h"

namespace zaviro::devserver::test {
namespace {

// Returns a path that does not exist yet; the server, or the test itself, has to create the
// folder. The process id keeps test programs that run side by side out of each other's folders.
std::filesystem::path freshFolder(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("zaviro-cli-" + name + "-" + std::to_string(::getpid()));
  // Process ids come round again, so a folder of an aborted run may still lie here. Removing a
  // path that does not exist is not an error.
  std::filesystem::remove_all(dir);
  return dir;
}

// Port 0 lets the system choose a free port, so servers of parallel tests cannot collide; the
// chosen port has to be read from the child's first line.
std::vector<std::string> serve(const std::filesystem::path& data) {
  return {"--port",
          "0",
          "--data",
          data.string(),
          "--reduced-password-cost",
          "--no-video-pregeneration"};
}

// The parameter is the number of the signal that stops the server.
class StopSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalTest, ListensOnLoopbackFirstAndStopsCleanly) {
  const auto data = freshFolder("signal" + std::to_string(GetParam()));
  ChildServer child(serve(data));
  const std::string first = child.line();
  std::smatch m;
  // regex_match has to cover the whole line, so any other address or extra text fails. The match
  // points into the string it was made from, which is why the line is kept in a variable. ASSERT
  // ends the test here because no port is known without a match.
  ASSERT_TRUE(std::regex_match(first, m, std::regex(R"(listening http://127\.0\.0\.1:(\d+)/)")))
      << first;
  httplib::Client client("127.0.0.1", std::stoi(m[1].str()));
  // The demo account has to exist in a brand-new folder without any registration. %40 is the @ of
  // the address.
  auto answer = client.Get("/user/?u=demo%40zaviro.test&p=zaviro-demo");
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->body.find("\"Reason\":2"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(data / "outbox"));
  child.signal(GetParam());
  // The default action of either signal would kill the process without an exit status of its own;
  // 0 stands for an orderly end.
  EXPECT_EQ(child.wait(), 0);
  std::filesystem::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                           // These names end up in the test's full name, where gtest accepts
                           // letters, digits and underscores.
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

TEST(CommandLine, TheOutboxPageOnlyWithItsOption) {
  // The run without the option proves that the page is off by default, the other that the option
  // turns it on.
  for (bool page : {false, true}) {
    const auto data = freshFolder(page ? "outbox-page" : "no-outbox-page");
    auto args = serve(data);
    if (page) args.push_back("--outbox-page");
    ChildServer child(args);
    const std::string first = child.line();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first, m, std::regex(R"(listening http://127\.0\.0\.1:(\d+)/)")))
        << first;
    httplib::Client client("127.0.0.1", std::stoi(m[1].str()));
    auto answer = client.Get("/outbox");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, page ? 200 : 404);
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait(), 0);
    std::filesystem::remove_all(data);
  }
}

TEST(CommandLine, OneServerPerDataFolder) {
  const auto data = freshFolder("shared");
  ChildServer first(serve(data));
  // Reading the line first makes sure the first server is up before the second one starts;
  // otherwise either might win the folder. rfind with position 0 tests for a prefix.
  ASSERT_EQ(first.line().rfind("listening ", 0), 0u);
  ChildServer second(serve(data));
  // The second server gets no signal, so it has to give up by itself. Its status 1 differs from
  // the 2 that bad options give.
  EXPECT_EQ(second.wait(), 1);
  EXPECT_NE(second.errors().find("in use"), std::string::npos);
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(), 0);
  std::filesystem::remove_all(data);
}

struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  int status;
};

// The case by its name in test listings.
void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << c.name;
}

class OptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionTest, BadOptionsAreRefusedWithTheUsage) {
  // Nobody signals this child either: the options alone have to make it end, or wait would not
  // return.
  ChildServer child(GetParam().args);
  EXPECT_EQ(child.wait(), GetParam().status);
  // The usage may come on standard output or with the errors, so both are joined before the
  // search.
  const std::string said = child.line() + child.errors();
  EXPECT_NE(said.find("usage: zaviro-devserver"), std::string::npos) << said;
}

// 70000 is past 65535, the highest port there is, and --data stands last so that no value follows
// it. Asking for help is no mistake and ends with 0.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionTest,
    ::testing::Values(OptionCase{"Help", {"--help"}, 0},
                      OptionCase{"PortNotANumber", {"--port", "abc"}, 2},
                      OptionCase{"PortTooLarge", {"--port", "70000"}, 2},
                      OptionCase{"ValueMissing", {"--data"}, 2},
                      OptionCase{"Unknown", {"--host", "0.0.0.0"}, 2},
                      OptionCase{"ReadTimeoutZero", {"--read-timeout", "0"}, 2},
                      OptionCase{"CapNotANumber", {"--max-connections", "many"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, ConnectionLimitsAreSettings) {
  const char* const argv[] = {"zaviro-devserver",
                              "--read-timeout",
                              "3",
                              "--keep-alive-timeout",
                              "2",
                              "--max-connections",
                              "100",
                              "--max-connections-per-address",
                              "7",
                              "--registrations-per-address",
                              "40"};
  std::string error;
  bool help = false;
  // 11 counts the program name and five pairs of option and value.
  auto o = ServerOptions::parse(11, argv, error, help);
  ASSERT_TRUE(o) << error;
  // Timeouts are typed in seconds and kept in milliseconds, so 3 becomes 3000.
  EXPECT_EQ(o->readTimeoutMs, 3000);
  EXPECT_EQ(o->keepAliveTimeoutMs, 2000);
  EXPECT_EQ(o->maxConnections, 100);
  EXPECT_EQ(o->maxConnectionsPerAddress, 7);
  EXPECT_EQ(o->registrationsPerAddress, 40);
}

// The front's secret comes from a file only its owner reads, and --front is
// taken only with it: a front's address alone proves nothing.
TEST(CommandLine, TheFrontIsTrustedOnlyWithItsSecretFile) {
  const auto dir = freshFolder("front-secret");
  std::filesystem::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& text, std::filesystem::perms mode) {
    const auto file = dir / name;
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // mode changes.
    std::ofstream(file) << text;
    // Replacing the mode makes it exact, whatever the umask of the test run left.
    std::filesystem::permissions(file, mode, std::filesystem::perm_options::replace);
    return file.string();
  };
  using P = std::filesystem::perms;
  const std::string secret = "0123456789abcdef0123456789abcdef";
  // The file ends in a newline but the parsed secret is compared without one, so the line end must
  // not become part of it.
  const auto good = write("good", secret + "\n", P::owner_read | P::owner_write);
  const auto shared =
      write("shared", secret + "\n", P::owner_read | P::owner_write | P::others_read);
  const auto shortOne = write("short", "abc\n", P::owner_read | P::owner_write);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // null: accepted
  };
  for (const Case& k :
       {Case{"with its file", {"--front", "127.0.0.1", "--front-secret-file", good}, nullptr},
        Case{"no file", {"--front", "127.0.0.1"}, "--front needs --front-secret-file"},
        Case{"read by others",
             {"--front", "127.0.0.1", "--front-secret-file", shared},
             "others may read it"},
        Case{"too short",
             {"--front", "127.0.0.1", "--front-secret-file", shortOne},
             "16 characters or more"},
        Case{"missing",
             {"--front", "127.0.0.1", "--front-secret-file", (dir / "none").string()},
             "cannot read"}}) {
    SCOPED_TRACE(k.name);
    // The pointers borrow the strings of the case, which outlives the call.
    std::vector<const char*> argv = {"zaviro-devserver"};
    for (const auto& a : k.args) argv.push_back(a.c_str());
    std::string error;
    bool help = false;
    auto o = ServerOptions::parse(static_cast<int>(argv.size()), argv.data(), error, help);
    if (k.error == nullptr) {
      ASSERT_TRUE(o) << error;
      EXPECT_EQ(o->frontSecret, secret);
    } else {
      EXPECT_FALSE(o);
      EXPECT_NE(error.find(k.error), std::string::npos) << error;
      // This matters most for the file that others may read: it holds the real secret, and the
      // message must name the problem without quoting it.
      EXPECT_EQ(error.find(secret), std::string::npos) << "the secret is never shown";
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zaviro::devserver::test
