// The program killed with SIGKILL at random moments of an exam: every
// answer it had chosen before the kill comes back on the restart, and the
// server holds them all after the next report.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "ReferenceServerExamFixture.h"

namespace zaviro::exam {
namespace {

// A child process with its standard input and output on pipes.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Child() {
    kill9();
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
  }

  void write(const std::string& line) {
    const std::string text = line + "\n";
    (void)!::write(in_, text.data(), text.size());
  }
  // The next line, or "" when the child ends or says nothing for a long
  // (real-time) while.
  std::string readLine() {
    while (true) {
      auto nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) return "";
      char chunk[4096];
      const auto n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  void kill9() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
};

std::map<std::int64_t, std::int64_t> parseResumed(const std::string& line) {
  std::map<std::int64_t, std::int64_t> answers;
  std::istringstream words(line.substr(std::string("resumed").size()));
  std::string pair;
  while (words >> pair) {
    const auto colon = pair.find(':');
    answers[std::stoll(pair.substr(0, colon))] = std::stoll(pair.substr(colon + 1));
  }
  return answers;
}

class KillResumeTest : public ReferenceServerExamTest {};

TEST_F(KillResumeTest, TwentyKillsAtRandomMomentsLoseNoAnswer) {
  const std::int64_t level = 1001;
  const auto u = prepare(level);
  ASSERT_TRUE(u.ExamQuestions && !u.ExamQuestions->empty());
  const auto login = app.data / "login.json";
  std::ofstream(login) << wire::toJson(*app.global.LoggedInUserDetail);
  const auto session = app.data / "session.txt";
  std::ofstream(session) << token();
  const std::vector<std::string> args{ZAVIRO_EXAM_CHILD,
                                      server->baseUrl(),
                                      app.data.path().string(),
                                      login.string(),
                                      std::to_string(u.ExamScopeMainId),
                                      std::to_string(u.ExamAttemptId),
                                      std::to_string(level),
                                      session.string()};
  std::mt19937 random(20261224);
  std::map<std::int64_t, std::int64_t> chosen;  // every answer confirmed before a kill
  bool killedMidChoice = false;                 // then the last answer may have changed once more
  for (int round = 0; round < 20; ++round) {
    Child child(args);
    const auto resumed = child.readLine();
    ASSERT_TRUE(resumed.starts_with("resumed")) << "round " << round << ": " << resumed;
    const auto shown = parseResumed(resumed);
    for (const auto& [item, option] : chosen) {
      auto it = shown.find(item);
      ASSERT_TRUE(it != shown.end()) << "round " << round << ": answer of " << item << " lost";
      if (!killedMidChoice) EXPECT_EQ(it->second, option) << "round " << round;
    }
    for (auto& [item, option] : chosen) option = shown.at(item);
    const int answers = static_cast<int>(random() % 3);
    for (int a = 0; a < answers; ++a) {
      child.write("answer " + std::to_string(random() % 4));
      const auto line = child.readLine();
      ASSERT_TRUE(line.starts_with("chose ")) << line;
      std::istringstream words(line.substr(6));
      std::int64_t item = 0, option = 0;
      words >> item >> option;
      chosen[item] = option;
    }
    // Killed at rest, or in the middle of choosing with its reports in flight.
    killedMidChoice = random() % 2 == 0;
    if (killedMidChoice) child.write("answer " + std::to_string(random() % 4));
    child.kill9();
  }
  ASSERT_FALSE(chosen.empty());

  Child last(args);
  const auto shown = parseResumed(last.readLine());
  for (const auto& [item, option] : chosen) EXPECT_EQ(shown.count(item), 1u) << item;
  last.write("settle");
  ASSERT_EQ(last.readLine(), "settled");
  const auto held = heldByServer(u.ExamScopeMainId);
  for (const auto& [item, option] : chosen) {
    auto it = held.find(item);
    ASSERT_TRUE(it != held.end()) << "the server lacks the answer of " << item;
    EXPECT_EQ(it->second, shown.at(item));
  }
}

}  // namespace
}  // namespace zaviro::exam
