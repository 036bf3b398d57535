#pragma once

// The steps of a game the headless driver plays against a server address:
// one reference server (the tools suite) or the front before several (the
// cluster suite).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/DriverProcess.h"
#include "support/ExamTaker.h"

namespace zaviro::testsupport {

inline const std::string kDemoEmail = "demo@zaviro.test";
inline const std::string kDemoPassword = "zaviro-demo";

// The driver on a data folder of its own, pointed at `server`.
inline std::vector<std::string> driverArgs(const std::filesystem::path& data,
                                           const std::string& server) {
  return {"--data", data.string(), "--server", server};
}

// From the start screen to the module choice, with the demo account.
inline void signIn(DriverProcess& driver) {
  driver.advance(4.5);
  driver.tap("btnLoginWithEmail");
  driver.run({{"cmd", "type"}, {"element", "txtUserName"}, {"text", kDemoEmail}});
  driver.run({{"cmd", "type"}, {"element", "Password"}, {"text", kDemoPassword}});
  driver.tap("btnLogin", 3);
}

// A running driver signed in with the demo account, on the module choice
// (the account has chosen none yet).
inline void signInToTheModuleChoice(DriverProcess& driver) {
  ASSERT_TRUE(driver.running());
  signIn(driver);
  ASSERT_EQ(driver.screen(), "ZaviroExams");
}

// From the module choice into the start stage's exam page; what its first
// frame showed.
inline std::vector<json::object> openStartStage(DriverProcess& driver) {
  driver.tap("btnQudrat", 3);
  EXPECT_EQ(driver.screen(), "QudratStages");
  driver.tap("btnAlert");  // the welcome to the journey
  driver.tap("btnQudrat_StartStage");
  driver.tap("btnPlayStage");
  driver.tap("btnConfirmStage", 3);
  EXPECT_EQ(driver.screen(), "StartExam");
  driver.tap("btnBeginYourJourny", 3);
  EXPECT_EQ(driver.screen(), "ExamConduction");
  driver.run({{"cmd", "pageLoaded"}});
  return driver.advance(1);
}

// What the server holds of a finished attempt, asked at `server`: item id →
// option.
inline std::map<std::int64_t, std::int64_t> heldByServer(const std::string& server,
                                                         std::int64_t attemptId,
                                                         std::int32_t& total) {
  ExamTaker taker(server);
  taker.signIn(kDemoEmail, kDemoPassword);
  const auto result = taker.result(attemptId);
  EXPECT_EQ(result.Status, 1) << result.Reason;
  total = result.TotalQuestions;
  std::map<std::int64_t, std::int64_t> held;
  if (result.QuestionsSummary)
    for (const auto& q : *result.QuestionsSummary)
      if (q.ReplyOptionId != 0) held[q.nAssessmentItemId] = q.ReplyOptionId;
  return held;
}

}  // namespace zaviro::testsupport
