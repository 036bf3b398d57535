/*
 * Runs the client's result screens on a headless platform against a stub server that gives
 * prepared answers, with a signed-in user already in the session. A test first sets the stub's
 * answers or the session's result, then opens a screen and advances the app so that requests can
 * complete. It then reads elements, dialogs, log entries and received requests. The stub and the
 * session are shared by a whole test, so a screen opened a second time sees what the first one
 * left behind.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ScreenNames.h"
#include "platform/headless/HeadlessElement.h"
#include "support/StubServer.h"
#include "support/TestApp.h"
#include "wire/JsonMapper.h"

namespace zaviro::results::test {

namespace screens = core::screens;
using core::GlobalData;

inline constexpr std::int64_t kProfileId = 70;

// The whole client on the headless platform, signed in, against a scripted
// server.
class ResultsFixture : public ::testing::Test {
 protected:
  ResultsFixture() {
    app.global.WebApiServerURL = stub.baseUrl();
    app.global.CatExamModuleId = 2;
    wire::AuthenticationResponse user;
    user.UserLoginInfo = wire::UserLoginInfo{};
    user.UserLoginInfo->Id = 7;
    user.UserLoginInfo->UserProfileId = kProfileId;
    user.UserLoginInfo->Email = "huda@zaviro.test";
    user.UserLoginInfo->IsVerified = true;
    app.global.LoggedInUserDetail = user;
  }

  // Covers POST requests only. Tests call it again for the same path to change the answer between
  // two openings.
  void answer(const std::string& path, const std::string& body, int status = 200) {
    stub.on("POST", path, {status, body});
  }
  template <typename T>
  void answerWith(const std::string& path, const T& record) {
    answer(path, wire::toJson(record));
  }

  // Opens a screen the way the screen before it would, and lets its requests
  // come back.
  void open(const std::string& screen, double seconds = 2) {
    app.start(screen);
    app.advance(seconds);
  }

  // Joins heading and message in the form shown() builds, so one comparison checks both. Empty
  // means no dialog is up.
  std::string dialog() {
    auto* panel = app.element("MessageDialoge");
    if (panel == nullptr || !panel->visible()) return "";
    return app.element("txtAlertHeading")->text() + " | " + app.element("txtUserMessage")->text();
  }
  std::string shown(const std::string& text, bool tashkeel = false) {
    const auto& shaper = app.headless.shaper;
    const std::string heading = shaper.display(GlobalData::Alert_Dialog_Heading);
    return heading + " | " + (tashkeel ? shaper.displayWithTashkeel(text) : shaper.display(text));
  }
  std::string text(const std::string& element) {
    auto* e = app.element(element);
    return e != nullptr ? e->text() : "<missing " + element + ">";
  }
  // A missing element counts as not visible.
  bool visible(const std::string& element) {
    auto* e = app.element(element);
    return e != nullptr && e->visible();
  }
  std::vector<platform::HeadlessElement*> items(const std::string& parent) {
    return app.headless.listItems.itemsUnder(parent);
  }
  static void tapItem(platform::HeadlessElement* item) {
    // ASSERT returns from this helper only; the calling test goes on after the failure.
    ASSERT_TRUE(item->tapHandler()) << item->name();
    auto handler = item->tapHandler();
    handler();
  }
  std::vector<testsupport::StubServer::Received> requestsTo(const std::string& path) {
    std::vector<testsupport::StubServer::Received> found;
    for (const auto& r : stub.received())
      if (r.path == path) found.push_back(r);
    return found;
  }
  bool logged(const std::string& part) {
    for (const auto& e : app.log().entries())
      if (e.text.find(part) != std::string::npos) return true;
    return false;
  }

  // Built before the client and destroyed after it, so the address in the session stays served for
  // the client's whole life.
  testsupport::StubServer stub;
  testsupport::TestApp app;
};

// Counts are given as total first, then correct: row(id, 4, 3) is 75 percent.
inline wire::ResultDetails row(std::int32_t courseId, std::int64_t total, std::int32_t correct,
                               std::int64_t scope = 0, const std::string& title = "") {
  wire::ResultDetails d;
  d.CourseId = courseId;
  d.TotalQuestions = total;
  d.CorrectQuestions = correct;
  d.ExamScopeCourseId = scope;
  d.CourseTitleSlang = title;
  return d;
}

inline wire::ExamResultResponse result(std::int32_t total, std::int32_t correct,
                                       std::vector<wire::ResultDetails> rows = {}) {
  wire::ExamResultResponse r;
  r.TotalQuestions = total;
  r.CorrectQuestions = correct;
  // Tests rely on this id, for example when they mark a previous result as belonging to attempt
  // 5001.
  r.ExamAttemptId = 5001;
  r.TitleSLang = "اختبار المرحلة 1";
  r.AttemptDateString = "24/12/2026";
  // The same number as kProfileId, which makes the signed-in user the highest scorer; change both
  // together.
  r.HighestScorer = 70;
  r.HighestScore = correct;
  r.Status = 1;
  r.Reason = 2;
  // Without rows the list is present but empty, which is a different case from no result at all.
  r.ResultDetails = std::move(rows);
  return r;
}

}  // namespace zaviro::results::test
