// A client that is killed: the exam screen on the headless platform with
// its database in a folder that outlives the process, resuming the attempt
// from that database the way the start screen does. Driven by lines on
// standard input, it says on standard output what it has done:
//   (start)  "resumed ITEM:OPTION ..."  every answer the resumed exam shows
//   "answer K" → chooses option K of the shown question → "chose ITEM OPTION",
//                then leaves it with next (no line)
//   "settle"  → a time report and two seconds of frames → "settled"
// Usage: exam_resume_child SERVER_URL DATA_DIR LOGIN_JSON SCOPE_ID ATTEMPT_ID LEVEL_ID SESSION_FILE
#include <fstream>
#include <iostream>
#include <sstream>

#include "ChildClient.h"
#include "database/DatabaseManager.h"
#include "wire/JsonMapper.h"

using namespace zaviro;

int main(int argc, char** argv) {
  if (argc != 8) return 2;
  const std::string url = argv[1];
  const std::filesystem::path data = argv[2];
  std::ifstream loginFile(argv[3]);
  std::stringstream loginText;
  loginText << loginFile.rdbuf();
  const std::int64_t scope = std::stoll(argv[4]), attempt = std::stoll(argv[5]),
                     levelId = std::stoll(argv[6]);

  testsupport::ChildClient client(url, data);
  client.global.LoggedInUserDetail = wire::fromJson<wire::AuthenticationResponse>(loginText.str());
  if (!client.global.LoggedInUserDetail) return 3;
  const auto user = client.global.signedInLogin()->UserProfileId;
  client.keepSession(user, argv[7]);

  // What the start screen leaves for a resumed attempt: the stored questions
  // with the answers kept on this device, and the level's stored state.
  db::DatabaseManager dm(client.headless.platform(), client.global);
  client.global.UnlockLevelResponse = wire::UnlockLevelResponse{};
  auto stored = dm.GetExamQueastionsByRelationGameLevelandStageId(levelId, user);
  auto& u = *client.global.UnlockLevelResponse;
  u.ExamQuestions = stored.ExamQuestions;
  u.UserProfileId = user;
  u.ExamScopeMainId = scope;
  u.ExamAttemptId = attempt;
  u.RelationGameLevelandStageId = levelId;
  u.RelationGameLevelandStageData = dm.GetRelationGameLevelandStageById(levelId, user);
  if (!u.ExamQuestions || u.ExamQuestions->empty()) return 4;

  client.app.start("ExamConduction");
  client.frames.frame(0);
  client.headless.webView.finishLoading();
  client.frames.advance(0.2);
  std::cout << "resumed";
  for (const auto& q : *u.ExamQuestions)
    if (q.ReplyOptionId != 0) std::cout << ' ' << q.nAssessmentItemId << ':' << q.ReplyOptionId;
  std::cout << std::endl;

  auto shownOptions = [&]() {
    const auto& all = client.headless.webView.scripts();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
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
    client.frames.advance(0.2);
  };

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.starts_with("answer ")) {
      auto [item, options] = shownOptions();
      if (options.empty()) {
        std::cout << "nothing shown" << std::endl;
        continue;
      }
      const auto k = std::stoul(line.substr(7)) % options.size();
      page("option-" + std::to_string(options[k].Id));
      std::cout << "chose " << item << ' ' << options[k].Id << std::endl;
      page("next");
      const auto& s = client.headless.webView.scripts();
      if (!s.empty() && s.back().starts_with("summaryClickSecEndsTimeRemaining"))
        page("nextSection");
      if (!s.empty() && s.back().starts_with("displayItemPaired")) page("proceed");
    } else if (line == "settle") {
      page("timerHeartBeat-10-0");
      client.frames.advance(2);
      std::cout << "settled" << std::endl;
    }
  }
  return 0;
}
