// The server's configuration file: every command-line option has its key,
// options on the command line win, and a file the server cannot use stops it
// with the file and line named.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ServerOptions.h"

namespace zaviro::devserver::test {
namespace {

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zaviro-config-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    folder_ = ::mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // Each call overwrites the same server.conf, so a path returned earlier leads to the newest
  // text. The default mode keeps others out, as a file holding a password is refused when they may
  // read it.
  std::string write(const std::string& text, mode_t mode = 0600) {
    const auto file = folder_ / "server.conf";
    std::ofstream(file) << text;
    ::chmod(file.c_str(), mode);
    return file.string();
  }
  // Takes its arguments by value because the program name goes in front, as in a real argv. The
  // pointers are collected after that insertion, which may move the strings.
  std::optional<ServerOptions> parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "zaviro-devserver");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    bool help = false;
    return ServerOptions::parse(static_cast<int>(argv.size()), argv.data(), error, help);
  }
  std::filesystem::path folder_;
};

TEST_F(ConfigFile, EveryKeyReachesItsSettingAndTheCommandLineWins) {
  // The values are picked for their edge cases: no, off and false all switch a setting off, and
  // the password contains an equals sign, so a line has to be split at its first one.
  const auto file = write(
      "# a comment\n"
      "port = 6001\n"
      "data = /srv/zaviro\n"
      "access-code = 55123\n"
      "demo = no\n"
      "outbox-page = true\n"
      "request-log = off\n"
      "video-pregeneration = false\n"
      "threads = 8\n"
      "read-timeout = 3\n"
      "max-connections-per-address = 40\n"
      "mail-from = Zaviro <mail@school.example>\n"
      "smtp-url = smtps://mail.school.example:465\n"
      "smtp-user = zaviro\n"
      "smtp-password = s3cret = with equals\n"
      "smtp-starttls = false\n"
      "smtp-timeout = 12\n");
  std::string error;
  auto o = parse({"--config", file, "--port", "7000"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->port, 7000);
  EXPECT_EQ(o->dataDir, "/srv/zaviro");
  EXPECT_EQ(o->accessCode, "55123");
  EXPECT_FALSE(o->seedDemo);
  EXPECT_TRUE(o->outboxPage);
  EXPECT_FALSE(o->requestLog);
  EXPECT_FALSE(o->pregenerateVideos);
  EXPECT_EQ(o->threads, 8);
  // Given in seconds and kept in milliseconds, unlike the SMTP timeout below, which stays in
  // seconds.
  EXPECT_EQ(o->readTimeoutMs, 3000);
  EXPECT_EQ(o->maxConnectionsPerAddress, 40);
  EXPECT_EQ(o->mailSender, "Zaviro <mail@school.example>");
  EXPECT_EQ(o->smtpUrl, "smtps://mail.school.example:465");
  EXPECT_EQ(o->smtpUser, "zaviro");
  EXPECT_EQ(o->smtpPassword, "s3cret = with equals");
  EXPECT_FALSE(o->smtpStartTls);
  EXPECT_EQ(o->smtpTimeoutSeconds, 12);
}

TEST_F(ConfigFile, AFileTheServerCannotUseIsRefusedWithItsLine) {
  // The text is searched for inside the message, so it may be just a part of it. The first case
  // puts the unknown key on the second line to prove that lines are counted from 1 and that a good
  // line before it does not hide the mistake.
  struct Case {
    std::string text;
    mode_t mode;
    std::string said;
  } cases[] = {
      {"port = 1\nwarp = 9\n", 0600, "server.conf:2: unknown setting \"warp\""},
      {"port = eighty\n", 0600, "server.conf:1: --port takes a number"},
      {"demo = maybe\n", 0600, "server.conf:1: demo takes true or false"},
      {"just words\n", 0600, "server.conf:1: expected \"key = value\""},
      {"smtp-url = http://mail\n", 0600, "smtp:// or smtps://"},
      {"smtp-password = x\n", 0644, "holds a password (smtp-password) but others may read it"},
      {"demo-password = x\n", 0640, "others may read it"},
  };
  for (const auto& c : cases) {
    std::string error;
    // The file is written while the arguments are being built, so it is in place when parse runs.
    EXPECT_FALSE(parse({"--config", write(c.text, c.mode)}, error)) << c.text;
    EXPECT_NE(error.find(c.said), std::string::npos) << c.text << " → " << error;
  }
  std::string error;
  EXPECT_FALSE(parse({"--config", (folder_ / "missing.conf").string()}, error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
  // A password given on the command line is no option at all.
  EXPECT_FALSE(parse({"--smtp-password", "x"}, error));
  // The error string still holds the message of the missing file, so this passes only if the
  // second call puts its own message there.
  EXPECT_NE(error.find("unknown option"), std::string::npos);
}

}  // namespace
}  // namespace zaviro::devserver::test
