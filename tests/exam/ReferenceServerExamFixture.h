/*
 * Joins the app under test to a live server: SetUp points the app at it and signs in through the
 * screens, and the helpers then talk to the same server over their own HTTP client, sharing the
 * app's session token. begin or prepare opens a level and fetches its attempt, takeExam plays the
 * page's part by sending its messages, and heldByServer reads back what the server stored, so a
 * test can compare the two sides.
 */
#pragma once

// The exam fixture against the reference server, signed in with its demo
// account and the Qudrat module.

#include <httplib.h>

#include <map>

#include "ExamFixture.h"
#include "api/SignedHttpClient.h"
#include "support/ReferenceServer.h"

namespace zaviro::exam {

class ReferenceServerExamTest : public ExamFixture {
 protected:
  void SetUp() override {
    // Must come before signIn, whose login goes to this URL.
    app.global.WebApiServerURL = server->baseUrl();
    signIn();
  }

  // A failure is recorded without stopping the test, since a fatal assertion needs a void
  // function; the caller then gets a default Answer. The path has no leading slash, and braces in
  // it are not filled in here.
  template <typename Answer, typename Body>
  Answer postTo(const std::string& path, const Body& body) {
    httplib::Client client("127.0.0.1", port());
    auto res =
        client.Post(("/" + path).c_str(), signature(), wire::toJson(body), "application/json");
    EXPECT_TRUE(res) << path;
    auto answer = res ? wire::fromJson<Answer>(res->body) : std::nullopt;
    EXPECT_TRUE(answer.has_value()) << path << ": " << (res ? res->body : "");
    return answer.value_or(Answer{});
  }
  wire::UnlockLevelResponse startExam(std::int64_t scope) {
    httplib::Client client("127.0.0.1", port());
    auto res = client.Get(("/Game/SE/" + std::to_string(scope) + "/2/1").c_str(), signature());
    // Fails only when no response came; an error status with a body passes here and usually shows
    // up as a default result.
    EXPECT_TRUE(res);
    return wire::fromJson<wire::UnlockLevelResponse>(res ? res->body : "")
        .value_or(wire::UnlockLevelResponse{});
  }
  // The session the app's sign-in left in its credential store.
  std::string token() {
    const auto* login = app.global.signedInLogin();
    if (login == nullptr) return "";
    return app.credentials.get(api::SignedHttpClient::tokenKey(login->UserProfileId)).value_or("");
  }
  httplib::Headers signature() { return {{"Authorization", "Bearer " + token()}}; }
  // Searching from the end skips the scheme's colon: a URL ending in ":8080" gives 8080.
  int port() const { return std::stoi(server->baseUrl().substr(server->baseUrl().rfind(':') + 1)); }

  // The demo account, signed in as the sign-in screen would, with the Qudrat
  // module chosen.
  void signIn() {
    app.start("Loading");
    app.advance(5);
    ASSERT_TRUE(app.headless.screens.tap("btnLoginWithEmail"));
    app.advance(0.5);
    app.headless.screens.type("txtUserName", server->options().demoEmail);
    app.headless.screens.type("Password", server->options().demoPassword);
    ASSERT_TRUE(app.headless.screens.tap("btnLogin"));
    app.advance(2);
    auto* login = app.global.signedInLogin();
    ASSERT_NE(login, nullptr);
    auto moved = postTo<wire::UpdateModuleResponse>("user/UEP/{UEPR}",
                                                    wire::UpdateModuleRequest{login->Id, 2});
    // The module change was posted past the app, so its copy of the login is updated by hand.
    login->CatExamModuleId = 2;
  }

  // Opens the level on the server and starts its attempt, as the start
  // screen does, then opens the exam screen on it.
  wire::UnlockLevelResponse begin(std::int64_t levelId) {
    const auto user = app.global.signedInLogin()->UserProfileId;
    // Levels 1 and 902 open through Game/GCE, others such as 1001 through Game/UL.
    const bool stage = levelId == 1 || levelId == 902;
    auto opened = postTo<wire::UnlockLevelResponse>(stage ? "Game/GCE/{CER}" : "Game/UL/{ULR}",
                                                    wire::UnLockLevelRequest{user, levelId, 2});
    EXPECT_EQ(opened.Status, 1) << opened.Reason;
    auto u = startExam(opened.ExamScopeMainId);
    EXPECT_EQ(u.Status, 1) << u.Reason;
    EXPECT_TRUE(u.ExamQuestions && !u.ExamQuestions->empty());
    openExam(u);
    return u;
  }
  // The same without opening the exam here.
  wire::UnlockLevelResponse prepare(std::int64_t levelId) {
    const auto user = app.global.signedInLogin()->UserProfileId;
    auto opened = postTo<wire::UnlockLevelResponse>("Game/UL/{ULR}",
                                                    wire::UnLockLevelRequest{user, levelId, 2});
    auto u = startExam(opened.ExamScopeMainId);
    // A client started later on the same data folder reads its questions from the database, so
    // they must be there first.
    store(u);
    return u;
  }
  std::map<std::int64_t, std::int64_t> heldByServer(std::int64_t scope) {
    std::map<std::int64_t, std::int64_t> held;
    // Starting the same scope again returns the attempt's details. An option of 0 means unanswered
    // and is left out, so skipped questions are absent from the map.
    const auto onServer = startExam(scope);
    if (onServer.ExamAttemptDetails)
      for (const auto& d : *onServer.ExamAttemptDetails)
        if (d.ReplyOptionId != 0) held[d.nAssessmentItemId] = d.ReplyOptionId;
    return held;
  }

  // The options of the question the page shows now.
  std::vector<std::int64_t> shownOptions() {
    const auto all = calls();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (!it->starts_with("displayItemSingle(")) continue;
      // 18 is the length of "displayItemSingle(". The JSON ends at the second comma from the end,
      // so commas inside it do no harm: ({"a":1,"b":2},x,y) yields {"a":1,"b":2}.
      const auto json = it->substr(18, it->rfind(',', it->rfind(',') - 1) - 18);
      auto item = wire::fromJson<wire::ExamAssessmentItemResponse>(json);
      std::vector<std::int64_t> ids;
      if (item && item->nAssessmentItemOption)
        for (const auto& o : *item->nAssessmentItemOption) ids.push_back(o.Id);
      return ids;
    }
    return {};
  }

  // Answers every question (skipping every fifth), moving on as the page
  // would; returns the answers chosen.
  std::map<std::int64_t, std::int64_t> takeExam(int questions) {
    std::map<std::int64_t, std::int64_t> chosen;
    for (int i = 0; i < questions; ++i) {
      const auto m = mark();
      // Looks one call before the mark, where a passage drawn last would be; at 0 there is no
      // earlier call.
      if (called("displayItemPaired", m == 0 ? 0 : m - 1)) send("proceed");
      auto options = shownOptions();
      EXPECT_FALSE(options.empty()) << "question " << i;
      if (options.empty()) break;
      // Holds only while the page shows the questions in list order from the first.
      const auto id = app.global.UnlockLevelResponse->ExamQuestions->at(i).nAssessmentItemId;
      const auto before = mark();
      if (i % 5 == 4) {
        send("skip");
        if (called("displayConfirmSkipMsgForSectionLast", before) ||
            called("displayConfirmSkipMsg", before))
          send("skipYes");
      } else {
        // The choice rotates: with four options, question 6 takes index 2.
        const auto option = options[static_cast<std::size_t>(i) % options.size()];
        send("option-" + std::to_string(option));
        chosen[id] = option;
        send("next");
      }
      if (called("summaryClickSecEndsTimeRemaining", before)) send("nextSection");
      // The finish is left to the caller, which sends finishExam.
      if (called("displayConfirmEndExam", before)) break;
      // A question whose passage comes first.
      if (names(before).size() > 0 && names(before).back() == "displayItemPaired") send("proceed");
    }
    return chosen;
  }

  // Built anew for each test, after the base fixture and destroyed before it.
  std::unique_ptr<testsupport::ReferenceServer> server =
      std::make_unique<testsupport::ReferenceServer>();
};

}  // namespace zaviro::exam
