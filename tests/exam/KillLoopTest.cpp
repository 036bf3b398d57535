// The program killed with SIGKILL again and again at random moments of its
// exams (while answering, while changing an answer, while reporting the
// time, during the finish, on the result), started each time the way a
// student starts it: loading, automatic sign-in, the start-up
// synchronisation, the level opened, begin. Counted: kills, answers chosen,
// answers lost (an answer chosen before a kill that the next start does not
// show, or that the server lacks after the finish), answers that come back
// different, and resumed countdowns that are not the time last stored (goal
// 0 for all of those). The seed of the randomness is printed; set
// ZAVIRO_KILL_SEED to replay one.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "ChildProcess.h"
#include "ReferenceServerExamFixture.h"
#include "support/SqliteFile.h"

namespace zaviro::exam {
namespace {

struct Resumed {
  std::map<std::int64_t, std::int64_t> answers;
  int countdown = -1;  // seconds
  std::int64_t attempt = 0;
  std::string lastKill;  // what the last kill cut short, for the failure messages
};

Resumed parseResumed(const std::string& line) {
  Resumed r;
  std::istringstream words(line.substr(std::string("resumed").size()));
  std::string word;
  while (words >> word) {
    if (word == "countdown") {
      words >> word;
      const auto colon = word.find(':');
      r.countdown = std::stoi(word.substr(0, colon)) * 60 + std::stoi(word.substr(colon + 1));
    } else if (word == "attempt") {
      words >> r.attempt;
    } else {
      const auto colon = word.find(':');
      r.answers[std::stoll(word.substr(0, colon))] = std::stoll(word.substr(colon + 1));
    }
  }
  return r;
}

class KillLoopTest : public ReferenceServerExamTest {
 protected:
  // The answers the server holds for an attempt, finished or not.
  std::map<std::int64_t, std::int64_t> serverAnswers(std::int64_t attempt) {
    testsupport::SqliteFile db(server->options().dataDir / "devserver.sqlite");
    std::map<std::int64_t, std::int64_t> held;
    std::istringstream rows(
        db.scalar("SELECT group_concat(a.AssessmentItemId || ':' || a.ReplyOptionId, ' ') FROM "
                  "ExamAnswer a JOIN ExamAttempt t ON t.Seq = a.AttemptSeq WHERE t.Id = " +
                  std::to_string(attempt) + " AND a.ReplyOptionId <> 0"));
    std::string pair;
    while (rows >> pair) {
      const auto colon = pair.find(':');
      held[std::stoll(pair.substr(0, colon))] = std::stoll(pair.substr(colon + 1));
    }
    return held;
  }
  void openLevelOnServer(std::int64_t level) {
    const auto user = app.global.signedInLogin()->UserProfileId;
    auto opened = postTo<wire::UnlockLevelResponse>("Game/UL/{ULR}",
                                                    wire::UnLockLevelRequest{user, level, 2});
    ASSERT_EQ(opened.Status, 1) << "level " << level << ": reason " << opened.Reason;
  }
};

TEST_F(KillLoopTest, FiftyKillsAtRandomMomentsLoseNoAnswerAndNoSecond) {
  unsigned seed = std::random_device{}();
  if (const char* fixed = std::getenv("ZAVIRO_KILL_SEED")) seed = std::stoul(fixed);
  std::cout << "kill loop seed " << seed << std::endl;
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 random(seed);
  auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };

  const auto user = app.global.signedInLogin()->UserProfileId;
  {
    // Automatic sign-in on, the Qudrat module stored: the child starts as a
    // student who signed in before does.
    testsupport::SqliteFile db(app.data / "ZAVIRO.s3db");
    db.exec("UPDATE UserPreferences SET Value = '1' WHERE CatPreferenceId = 1");
    db.exec("UPDATE UserLoginInfo SET CatExamModuleId = 2, IsLastLogin = 1");
  }
  const auto session = app.data / "session.txt";
  std::ofstream(session) << token();

  std::int64_t level = 1001;
  openLevelOnServer(level);

  const int kKillsWanted = 50;
  int kills = 0, chosenCount = 0, lost = 0, changed = 0, wrongTimes = 0, finished = 0;
  int killsWhile[6] = {};  // answering, changing, time, finish, result, at rest
  std::map<std::int64_t, std::int64_t> chosen;  // this attempt's answers confirmed before a kill
  bool choiceInFlight = false;                  // killed while choosing: one may differ
  int confirmedTime = -1;                       // seconds left as last stored
  int beatInFlight = -1;                        // killed while reporting this many seconds
  std::int64_t attempt = 0;
  std::string lastKill;  // what the last kill cut short, for the failure messages

  for (int round = 0; kills < kKillsWanted && round < 3 * kKillsWanted; ++round) {
    Child child({ZAVIRO_STARTUP_CHILD, server->baseUrl(), app.data.path().string(),
                 session.string(), std::to_string(user), std::to_string(level)});
    const auto first = child.readLine();
    if (first == "completed") {
      // The finish landed: the server keeps every answer of the attempt.
      const auto held = serverAnswers(attempt);
      int mismatches = 0;
      for (const auto& [item, option] : chosen) {
        auto it = held.find(item);
        if (it == held.end()) {
          ++lost;
          ADD_FAILURE() << "round " << round << ": the server lacks the answer of " << item;
        } else if (it->second != option) {
          ++mismatches;
        }
      }
      if (mismatches > (choiceInFlight ? 1 : 0)) {
        changed += mismatches;
        ADD_FAILURE() << "round " << round << ": " << mismatches << " answers differ on the server";
      }
      ++finished;
      chosen.clear();
      choiceInFlight = false;
      confirmedTime = beatInFlight = -1;
      openLevelOnServer(++level);
      continue;
    }
    ASSERT_TRUE(first.starts_with("resumed")) << "round " << round << ": " << first;
    const auto shown = parseResumed(first);
    if (shown.attempt != attempt) {
      // A new attempt: nothing of the last one carries over.
      ASSERT_TRUE(chosen.empty()) << "round " << round << ": the attempt changed under answers";
      attempt = shown.attempt;
      confirmedTime = shown.countdown;
    }
    // Only the choice the kill cut short may differ or be new.
    int mismatches = 0;
    for (const auto& [item, option] : chosen) {
      auto it = shown.answers.find(item);
      if (it == shown.answers.end()) {
        ++lost;
        ADD_FAILURE() << "round " << round << ": the answer of " << item << " is lost";
      } else if (it->second != option) {
        ++mismatches;
      }
    }
    for (const auto& [item, option] : shown.answers) mismatches += chosen.count(item) == 0;
    if (mismatches > (choiceInFlight ? 1 : 0)) {
      changed += mismatches;
      ADD_FAILURE() << "round " << round << ": " << mismatches << " answers came back different";
    }
    for (const auto& [item, option] : shown.answers) chosen[item] = option;
    // The countdown starts where the last stored report left it; a report
    // cut by the kill may have landed, never more than its own seconds.
    const bool timeRight =
        shown.countdown == confirmedTime || (beatInFlight >= 0 && shown.countdown < confirmedTime &&
                                             shown.countdown >= confirmedTime - beatInFlight - 1);
    if (!timeRight) {
      ++wrongTimes;
      ADD_FAILURE() << "round " << round << ": countdown " << shown.countdown << " s, stored "
                    << confirmedTime << " s, after " << lastKill;
    }
    confirmedTime = shown.countdown;
    lastKill = "at rest";
    choiceInFlight = false;
    beatInFlight = -1;

    // A few things done, then killed: at rest, or in the middle of one.
    const int actions = static_cast<int>(random() % 7);
    bool killed = false;
    for (int a = 0; a <= actions && !killed; ++a) {
      const bool midway = a == actions;  // the last one is cut short unless at rest
      const bool atRest = midway && chance(0.3);
      const double what = std::uniform_real_distribution<>(0, 1)(random);
      if (what < 0.7) {
        const bool change = what >= 0.5;
        const std::string command =
            std::string(change ? "change " : "answer ") + std::to_string(random() % 4);
        child.write(command);
        if (midway && !atRest) {
          choiceInFlight = true;
          lastKill = command;
          ++killsWhile[change ? 1 : 0];
          killed = true;
          break;
        }
        const auto line = child.readLine();
        if (!line.starts_with("chose ")) continue;  // nothing shown (the end confirmation)
        std::istringstream words(line.substr(6));
        std::int64_t item = 0, option = 0;
        words >> item >> option;
        chosen[item] = option;
        ++chosenCount;
      } else if (what < 0.95) {
        const int seconds = 1 + static_cast<int>(random() % 15);
        child.write("beat " + std::to_string(seconds));
        if (midway && !atRest) {
          beatInFlight = std::max(beatInFlight, 0) + seconds;
          lastKill = "beat " + std::to_string(seconds);
          ++killsWhile[2];
          killed = true;
          break;
        }
        std::istringstream words(child.readLine().substr(5));
        int m = 0, s = 0;
        std::string state;
        words >> m >> s >> state;
        if (state == "stored") {
          confirmedTime = m * 60 + s;
          beatInFlight = -1;
        } else {
          // Not answered yet: it may still land.
          beatInFlight = std::max(beatInFlight, 0) + seconds;
        }
      } else {
        child.write("finish");
        lastKill = "finish";
        ASSERT_EQ(child.readLine(), "finish sent") << "round " << round;
        if (chance(0.5)) {
          ++killsWhile[3];
        } else {
          const auto line = child.readLine();
          EXPECT_EQ(line, "result") << "round " << round;
          ++killsWhile[4];
        }
        // Either way the next start finds the attempt finished or resumes it.
        choiceInFlight = true;
        killed = true;
        break;
      }
    }
    if (!killed) ++killsWhile[5];
    child.kill9();
    ++kills;
  }
  std::cout << "kill loop: " << kills << " kills (answering " << killsWhile[0] << ", changing "
            << killsWhile[1] << ", reporting the time " << killsWhile[2] << ", during the finish "
            << killsWhile[3] << ", on the result " << killsWhile[4] << ", at rest " << killsWhile[5]
            << "), " << chosenCount << " answers chosen, " << lost << " lost, " << changed
            << " changed, " << wrongTimes << " wrong times, " << finished << " exams finished"
            << std::endl;
  EXPECT_GE(kills, kKillsWanted);
  EXPECT_GT(chosenCount, 0);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(wrongTimes, 0);

  // The attempt in progress: once settled, the server holds every answer.
  if (!chosen.empty()) {
    Child last({ZAVIRO_STARTUP_CHILD, server->baseUrl(), app.data.path().string(), session.string(),
                std::to_string(user), std::to_string(level)});
    const auto first = last.readLine();
    if (first.starts_with("resumed")) {
      last.write("settle");
      ASSERT_EQ(last.readLine(), "settled");
      const auto shown = parseResumed(first);
      const auto held = serverAnswers(shown.attempt);
      for (const auto& [item, option] : shown.answers) {
        auto it = held.find(item);
        ASSERT_TRUE(it != held.end()) << "the server lacks the answer of " << item;
        EXPECT_EQ(it->second, option);
      }
    }
  }
}

// The server stopped for 40 seconds in the middle of an exam while the
// student goes on pressing next and choosing: the page keeps showing the
// question it has, every choice lands on the question shown, and once the
// server is back the exam goes on and finishes with exactly the answers
// chosen.
TEST_F(KillLoopTest, TheServerDownFortySecondsMidExamRecordsNoWrongAnswerAndTheExamFinishes) {
  const auto u = begin(1001);
  ASSERT_TRUE(u.ExamQuestions && !u.ExamQuestions->empty());
  const int count = static_cast<int>(u.ExamQuestions->size());
  std::map<std::int64_t, std::int64_t> chosen;
  int presses = 0, choices = 0, refusedMoves = 0;
  bool ended = false;
  // What the page shows: the last question drawn since it last had to wait.
  auto shown = [&]() {
    const auto all = calls();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (it->starts_with("showQuestionLoading(")) break;
      if (!it->starts_with("displayItemSingle(")) continue;
      const auto json = it->substr(18, it->rfind(',', it->rfind(',') - 1) - 18);
      auto item = wire::fromJson<wire::ExamAssessmentItemResponse>(json);
      if (item && item->nAssessmentItemOption && !item->nAssessmentItemOption->empty())
        return std::make_pair(item->nAssessmentItemId, *item->nAssessmentItemOption);
      break;
    }
    return std::make_pair(std::int64_t{0}, std::vector<wire::nAssessmentItemOption>{});
  };
  auto step = [&](int i) {
    const auto before = mark();
    if (names(before == 0 ? 0 : before - 1) == std::vector<std::string>{"displayItemPaired"})
      send("proceed");
    auto [item, options] = shown();
    if (item != 0) {
      const auto option = options[static_cast<std::size_t>(i) % options.size()].Id;
      send("option-" + std::to_string(option));
      chosen[item] = option;
      ++choices;
    }
    const auto m = mark();
    send("next");
    ++presses;
    if (called("summaryClickSecEndsTimeRemaining", m)) send("nextSection");
    if (called("displayConfirmEndExam", m)) ended = true;
    if (names(m).size() > 0 && names(m).back() == "displayItemPaired") send("proceed");
  };
  int i = 0;
  for (; i < 3; ++i) step(i);
  server->stop();
  for (double t = 0; t < 40; t += 2, ++i) {
    const auto before = app.log().entries().size();
    step(i);
    const auto& lines = app.log().entries();
    refusedMoves +=
        std::any_of(lines.begin() + static_cast<long>(before), lines.end(), [](const auto& e) {
          return e.text.find("a question report was not answered") != std::string::npos;
        });
    app.advance(1.9);
  }
  EXPECT_TRUE(called("showInternetDisConnectivity"));
  server->restart();
  for (int k = 0; k < 3 * count && !ended; ++k, ++i) step(i);
  ASSERT_TRUE(ended) << "the exam reached its end";
  send("finishExam", 3);
  app.advance(ExamConduction::FinishRetrySeconds + 1);
  EXPECT_TRUE(screenRequested("ExamResultLevel")) << app.screen();

  testsupport::SqliteFile db(server->options().dataDir / "devserver.sqlite");
  std::istringstream rows(db.scalar(
      "SELECT group_concat(a.AssessmentItemId || ':' || a.ReplyOptionId, ' ') FROM ExamAnswer a "
      "JOIN ExamAttempt t ON t.Seq = a.AttemptSeq WHERE t.Id = " +
      std::to_string(u.ExamAttemptId) + " AND a.ReplyOptionId <> 0"));
  std::map<std::int64_t, std::int64_t> held;
  std::string pair;
  while (rows >> pair) {
    const auto colon = pair.find(':');
    held[std::stoll(pair.substr(0, colon))] = std::stoll(pair.substr(colon + 1));
  }
  int wrong = 0, missing = 0;
  for (const auto& [item, option] : held) {
    auto it = chosen.find(item);
    wrong += it == chosen.end() || it->second != option;
  }
  for (const auto& [item, option] : chosen) missing += held.count(item) == 0;
  std::cout << "outage: " << presses << " presses of next, " << choices << " choices, "
            << refusedMoves << " moves the stopped server refused, " << chosen.size()
            << " questions answered, " << held.size() << " answers on the server, " << wrong
            << " wrong, " << missing << " missing" << std::endl;
  EXPECT_GT(refusedMoves, 0) << "the server was really away";
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(missing, 0);
}

}  // namespace
}  // namespace zaviro::exam
