/*
 * Builds an exam from a few numbers, puts it into the program's memory and database, opens the
 * exam screen on it and reads back what the screen did. The constructor signs a student in and
 * scripts the replies; then makeExam feeds store, and openStored starts the screen from what was
 * stored. After that a test drives the page with send and looks at three records: the scripts run
 * in the web view, the requests the stub received and the rows in the SQLite file. Script helpers
 * take a start index from mark, so a test can look only at what followed its last action.
 */
#pragma once

// The exam screen of the program on the headless platform, its page played
// by the recording web view, talking to a scripted server or the reference
// server, on the virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "database/DatabaseManager.h"
#include "exam/ExamConduction.h"
#include "support/SqliteFile.h"
#include "support/StubServer.h"
#include "support/TestApp.h"
#include "wire/JsonMapper.h"

namespace zaviro::exam {

using testsupport::StubServer;

// The braces are part of the path as sent: bodies and count compare the received path with these
// strings character by character.
inline constexpr const char* kItemPath = "/Game/GEAI/{EAIR}";
inline constexpr const char* kTimePath = "/Game/UEAT/{UEATR}";
inline constexpr const char* kFinishPath = "/Game/FE/{FER}";

// What a level and its exam look like to the engine.
struct ExamShape {
  int questions = 30;
  int sections = 3;
  // Nothing ties the times together: the defaults agree because 3 sections of 20 minutes make 60,
  // so a test that changes one sets the others too.
  double sectionMinutes = 20;
  double totalMinutes = 60;
  std::int64_t levelId = 101;
  int consumedMinutes = 0;
  int consumedSeconds = 0;
  int attemptedSection = 0;
  std::vector<int> answered;  // positions answered before (resume)
  std::vector<int> paired;    // positions sharing passage 77
};

inline std::int64_t itemId(int position) {
  return 5000 + position;
}
// Every scripted question offers the options 11 to 14.
inline std::int64_t optionOf(int /*position*/, int n = 1) {
  return 10 + n;
}

// With the default id 0 one reply text serves whatever question is asked for; pass an id when the
// reply has to name its item.
inline std::string itemJson(std::int64_t id = 0) {
  wire::ExamAssessmentItemResponse r;
  r.nAssessmentItemId = id;
  r.nAssessmentQuestion = wire::nAssessmentQuestion{1, "<p>ما ناتج ٢ + ٣؟</p>"};
  r.nAssessmentItemOption = std::vector<wire::nAssessmentItemOption>{};
  // The options get the ids 11 to 14 and the texts 4 to 7. Only n = 2 has its last field true: id
  // 12, text 5, the sum asked for in the question.
  for (int n = 1; n <= 4; ++n)
    r.nAssessmentItemOption->push_back({optionOf(0, n), std::to_string(n + 3), n, n == 2});
  r.Status = 1;
  r.Reason = 2;
  return wire::toJson(r);
}

class ExamFixture : public ::testing::Test {
 protected:
  ExamFixture() {
    app.global.WebApiServerURL = stub.baseUrl();
    wire::AuthenticationResponse a;
    a.UserLoginInfo = wire::UserLoginInfo{};
    a.UserLoginInfo->Id = 3;
    // The profile id 30 recurs in UserProfile below and in makeExam, so the attempt belongs to the
    // signed-in student; change them together.
    a.UserLoginInfo->UserProfileId = 30;
    a.UserLoginInfo->CatExamModuleId = 2;
    a.UserProfile = wire::UserProfile{};
    a.UserProfile->Id = 30;
    app.global.LoggedInUserDetail = a;
    answerItemsWith(StubServer::Reply{200, itemJson()});
    stub.on("POST", kTimePath, {200, R"({"Status":1})"});
    stub.on("POST", kFinishPath, {200, R"({"Status":1,"Reason":2})"});
  }

  void answerItemsWith(StubServer::Reply reply) { stub.on("POST", kItemPath, std::move(reply)); }

  // The exam as the start screen leaves it: the attempt in GlobalData and in
  // the database, the page loaded.
  wire::UnlockLevelResponse makeExam(const ExamShape& s) {
    wire::UnlockLevelResponse u;
    u.UserProfileId = 30;
    u.RelationGameLevelandStageId = s.levelId;
    u.ExamScopeMainId = 700;
    u.ExamAttemptId = 800;
    u.ExamQuestions = std::vector<wire::ExamQuestion>{};
    u.ExamAttemptDetails = std::vector<wire::ExamAttemptDetails>{};
    for (int i = 0; i < s.questions; ++i) {
      wire::ExamQuestion q;
      // Positions count from 0 but SrNo and ItemOrder from 1: position 0 is item 5000 with SrNo 1.
      q.SrNo = i + 1;
      q.ItemOrder = i + 1;
      q.nAssessmentItemId = itemId(i);
      // Integer division cuts the questions into consecutive runs, one id per section: 30
      // questions in 3 sections give 40 for positions 0 to 9, 41 for 10 to 19 and 42 for 20 to 29.
      // With no sections all get 40.
      q.CourseExpertyId = 40 + (s.sections > 0 ? i * s.sections / std::max(1, s.questions) : 0);
      // The count serves as a membership test, so a repeated position changes nothing and one
      // outside the exam matches no question.
      if (std::count(s.paired.begin(), s.paired.end(), i)) {
        q.IsPairedItem = true;
        q.nAssessmentItemVignetteId = 77;
      }
      // An earlier answer is recorded twice, on the question and in the attempt details, and both
      // must agree: position 4 gives item 5004 with option 11 in each.
      if (std::count(s.answered.begin(), s.answered.end(), i)) {
        q.ReplyOptionId = optionOf(i);
        u.ExamAttemptDetails->push_back({q.nAssessmentItemId, false, q.ReplyOptionId});
      }
      u.ExamQuestions->push_back(q);
    }
    wire::RelationGameLevelandStage L;
    L.Id = s.levelId;
    L.TotalNoofQuestion = s.questions;
    L.NoofSection = s.sections;
    L.TimeforSection = s.sectionMinutes;
    L.TotalTime = s.totalMinutes;
    L.LevelStatus = 3;
    L.ConsumedTimeMinutePart = s.consumedMinutes;
    L.ConsumedTimeSecondPart = s.consumedSeconds;
    L.ExamAttemptId = 800;
    L.ExamScopeMainId = 700;
    L.AttemptedSection = s.attemptedSection;
    u.RelationGameLevelandStageData = L;
    return u;
  }

  void store(const wire::UnlockLevelResponse& u) {
    app.global.UnlockLevelResponse = u;
    db::DatabaseManager dm(app.headless.platform(), app.global);
    dm.DumpExamAttemptDataWithAnswers(u);
    testsupport::SqliteFile file(app.data / "ZAVIRO.s3db");
    // The level data must be present, as makeExam always leaves it; a response built by hand needs
    // it too.
    const auto& L = *u.RelationGameLevelandStageData;
    // Clears the level's rows first, so that the insert below leaves a single row for it, with the
    // consumed time and section of this response.
    file.exec("DELETE FROM UserAttempts WHERE RelationGameLevelandStageId = " +
              std::to_string(L.Id));
    file.exec(
        "INSERT INTO UserAttempts (UserProfileId, RelationGameLevelandStageId, ExamAttemptId, "
        "ExamScopeMainId, MyScore, LevelStatus, ConsumedTimeMinutePart, ConsumedTimeSecondPart, "
        "AttemptedSection) VALUES (" +
        std::to_string(u.UserProfileId) + ", " + std::to_string(L.Id) + ", " +
        std::to_string(u.ExamAttemptId) + ", " + std::to_string(u.ExamScopeMainId) + ", 0, 3, " +
        std::to_string(L.ConsumedTimeMinutePart) + ", " + std::to_string(L.ConsumedTimeSecondPart) +
        ", " + std::to_string(L.AttemptedSection) + ")");
  }

  void open(const ExamShape& s) { openExam(makeExam(s)); }
  void openExam(const wire::UnlockLevelResponse& u) {
    store(u);
    openStored();
  }
  // Starts from what is already stored, so it can also be called without open. A failed assertion
  // leaves only this function, and the caller carries on.
  void openStored() {
    app.start(ExamConduction::Name);
    ASSERT_EQ(app.screen(), ExamConduction::Name);
    ASSERT_EQ(web().page(), ExamConduction::pathToFile);
    web().finishLoading();
    app.advance(0.1);
  }

  platform::RecordingWebView& web() { return app.headless.webView; }

  // A page message, then the frames until its requests are answered.
  void send(const std::string& message, double seconds = 0.1) {
    web().sendFromPage(message);
    app.advance(seconds);
  }

  // Script calls from `from` on (function names with their arguments).
  std::vector<std::string> calls(std::size_t from = 0) const {
    const auto& all = app.headless.webView.scripts();
    // The start is capped at the list's length: with 8 scripts, 5 gives the last three and 20
    // gives an empty list.
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
  }
  std::size_t mark() const { return app.headless.webView.scripts().size(); }
  // Only the function names.
  std::vector<std::string> names(std::size_t from = 0) const {
    std::vector<std::string> out;
    for (const auto& c : calls(from)) out.push_back(c.substr(0, c.find('(')));
    return out;
  }
  bool called(const std::string& name, std::size_t from = 0) const {
    auto n = names(from);
    return std::find(n.begin(), n.end(), name) != n.end();
  }

  // Bodies that do not parse are left out, so the result can be shorter than count for the same
  // path.
  std::vector<wire::ExamAssessmentItemRequest> bodies(const std::string& path) const {
    std::vector<wire::ExamAssessmentItemRequest> out;
    for (const auto& r : stub.received())
      if (r.path == path)
        if (auto b = wire::fromJson<wire::ExamAssessmentItemRequest>(r.body)) out.push_back(*b);
    return out;
  }
  std::vector<wire::ExamAssessmentItemRequest> itemReports() const { return bodies(kItemPath); }
  std::size_t count(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : stub.received()) n += r.path == path;
    return n;
  }

  std::string sql(const std::string& query) {
    testsupport::SqliteFile file(app.data / "ZAVIRO.s3db");
    return file.scalar(query);
  }
  std::int64_t storedOption(int position) {
    auto v = sql("SELECT ReplyOptionId FROM ExamAttempt WHERE AssessmentItemId = " +
                 std::to_string(itemId(position)));
    // An empty result becomes -1, which keeps it apart from a stored option and keeps stoll from
    // throwing on an empty string.
    return v.empty() ? -1 : std::stoll(v);
  }

  // The screen was asked for: opened, or refused for want of a layout.
  bool screenRequested(const std::string& name) const {
    // The second half matches the wording of a log line, so the two must change together.
    return app.screen() == name || app.log().contains("There is no screen named " + name);
  }

  // Declared before app, so it is built first and destroyed last: the server object outlives the
  // program that talks to it.
  StubServer stub;
  testsupport::TestApp app;
};

}  // namespace zaviro::exam
