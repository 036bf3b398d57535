// A client that is killed, started the way a student starts it: the loading
// screen with automatic sign-in (the start-up synchronisation included), the
// level opened as the level list opens it, the start screen's begin button,
// then the exam. Its database lives in a folder that outlives the process.
// Driven by lines on standard input, it says on standard output what it did:
//   (start)  "completed" when the level is finished, or
//            "resumed ITEM:OPTION ... countdown M:S attempt ID" every answer
//            the exam shows, where its countdown starts, and the attempt
//   "answer K" → chooses option K of the shown question → "chose ITEM OPTION",
//                then leaves it with next (no line)
//   "change K" → chooses option K of the shown question → "chose ITEM OPTION"
//   "beat N"   → N seconds pass on the page's countdown, which reports the time
//                left → "beat M S stored" or "beat M S unstored"
//   "finish"   → the page's "finishExam" → "finish sent", then, once the
//                result screen shows its figures, "result"
//   "settle"   → two seconds of frames → "settled"
// Usage: exam_startup_child SERVER_URL DATA_DIR SESSION_FILE USER_PROFILE_ID LEVEL_ID
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ChildClient.h"
#include "database/DatabaseManager.h"
#include "wire/JsonMapper.h"

using namespace zaviro;

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  const std::string url = argv[1];
  const std::filesystem::path data = argv[2];
  const std::int64_t user = std::stoll(argv[4]), levelId = std::stoll(argv[5]);

  testsupport::ChildClient client(url, data);
  client.keepSession(user, argv[3]);

  // The loading screen signs the student in from the database and runs the
  // start-up synchronisation before the stage map opens.
  client.app.start("Loading");
  client.frames.advance(6);
  if (client.global.signedInLogin() == nullptr) return 3;

  // The level as the level list opens it.
  db::DatabaseManager dm(client.headless.platform(), client.global);
  auto level = dm.GetRelationGameLevelandStageById(levelId, user);
  if (level.LevelStatus == wire::Enumerations::LevelStatus::COMPLETED) {
    std::cout << "completed" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
  }
  if (level.LevelStatus != wire::Enumerations::LevelStatus::AVAILABLE &&
      level.LevelStatus != wire::Enumerations::LevelStatus::INPROGRESS) {
    std::cout << "status " << level.LevelStatus << std::endl;
    return 4;
  }
  client.global.UnlockLevelResponse =
      dm.GetExamQueastionsByRelationGameLevelandStageId(levelId, user);
  client.global.UnlockLevelResponse->RelationGameLevelandStageData = level;
  client.app.start("StartExam");
  client.frames.advance(0.5);
  if (!client.headless.screens.tap("btnBeginYourJourny")) return 5;
  client.frames.advance(3);
  if (client.headless.screens.currentScreen() != "ExamConduction") {
    std::cout << "not started on " << client.headless.screens.currentScreen() << std::endl;
    return 6;
  }
  client.headless.webView.finishLoading();
  client.frames.advance(0.5);

  // The page's countdown: where its last start call put it, and when.
  std::size_t scriptsSeen = 0;
  int countdownFrom = 0;
  double countdownAt = 0;
  double now = 0;
  auto follow = [&]() {
    const auto& s = client.headless.webView.scripts();
    for (; scriptsSeen < s.size(); ++scriptsSeen) {
      int q = 0, m = 0, sec = 0, full = 0;
      if (std::sscanf(s[scriptsSeen].c_str(), "updateQTMinSec(%d,%d,%d,%d)", &q, &m, &sec, &full) ==
          4) {
        countdownFrom = m * 60 + sec;
        countdownAt = now;
      }
    }
  };
  auto run = [&](double seconds) {
    client.frames.advance(seconds);
    now += seconds;
    follow();
  };
  follow();
  const auto& u = *client.global.UnlockLevelResponse;
  std::cout << "resumed";
  for (const auto& q : *u.ExamQuestions)
    if (q.ReplyOptionId != 0) std::cout << ' ' << q.nAssessmentItemId << ':' << q.ReplyOptionId;
  std::cout << " countdown " << countdownFrom / 60 << ':' << countdownFrom % 60 << " attempt "
            << u.ExamAttemptId << std::endl;

  auto shownOptions = [&]() {
    const auto& all = client.headless.webView.scripts();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (it->starts_with("showQuestionLoading(")) break;
      if (!it->starts_with("displayItemSingle(")) continue;
      const auto json = it->substr(18, it->rfind(',', it->rfind(',') - 1) - 18);
      auto item = wire::fromJson<wire::ExamAssessmentItemResponse>(json);
      if (item && item->nAssessmentItemOption)
        return std::make_pair(item->nAssessmentItemId, *item->nAssessmentItemOption);
      break;
    }
    return std::make_pair(std::int64_t{0}, std::vector<wire::nAssessmentItemOption>{});
  };
  auto page = [&](const std::string& m) {
    client.headless.webView.sendFromPage(m);
    run(0.2);
  };
  auto choose = [&](const std::string& k) {
    auto [item, options] = shownOptions();
    if (options.empty()) {
      std::cout << "nothing shown" << std::endl;
      return false;
    }
    const auto& option = options[std::stoul(k) % options.size()];
    page("option-" + std::to_string(option.Id));
    std::cout << "chose " << item << ' ' << option.Id << std::endl;
    return true;
  };

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.starts_with("answer ")) {
      if (!choose(line.substr(7))) continue;
      page("next");
      const auto& s = client.headless.webView.scripts();
      if (!s.empty() && s.back().starts_with("summaryClickSecEndsTimeRemaining"))
        page("nextSection");
      if (!s.empty() && s.back().starts_with("displayItemPaired")) page("proceed");
    } else if (line.starts_with("change ")) {
      choose(line.substr(7));
    } else if (line.starts_with("beat ")) {
      run(std::stod(line.substr(5)));
      const int left = std::max(0, countdownFrom - static_cast<int>(now - countdownAt));
      const int m = left / 60, sec = left % 60;
      page("timerHeartBeat-" + std::to_string(m) + "-" + std::to_string(sec));
      // Stored once the report is answered: here in memory and in the file.
      const auto& L = *client.global.UnlockLevelResponse->RelationGameLevelandStageData;
      auto stored = [&] {
        const auto row = dm.GetRelationGameLevelandStageById(levelId, user);
        return L.ConsumedTimeSecondPart == 60 - sec && row.ConsumedTimeSecondPart == 60 - sec &&
               L.ConsumedTimeMinutePart == row.ConsumedTimeMinutePart;
      };
      for (int wait = 0; wait < 50 && !stored(); ++wait) run(0.1);
      std::cout << "beat " << m << ' ' << sec << (stored() ? " stored" : " unstored") << std::endl;
    } else if (line == "finish") {
      client.headless.webView.sendFromPage("finishExam");
      std::cout << "finish sent" << std::endl;
      run(3);
      if (client.headless.screens.currentScreen() == "ExamResultLevel")
        std::cout << "result" << std::endl;
      else
        std::cout << "not finished" << std::endl;
    } else if (line == "settle") {
      run(2);
      std::cout << "settled" << std::endl;
    }
  }
  return 0;
}
