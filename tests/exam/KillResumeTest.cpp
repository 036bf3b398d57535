// The program killed with SIGKILL at random moments of an exam: every
// answer it had chosen before the kill comes back on the restart, and the
// server holds them all after the next report.
#include <fstream>
#include <random>
#include <sstream>

#include "ChildProcess.h"
#include "ReferenceServerExamFixture.h"

namespace zaviro::exam {
namespace {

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
