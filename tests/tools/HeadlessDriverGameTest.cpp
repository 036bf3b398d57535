// Whole games played through the real zaviro-headless over pipes against the
// reference server: a scripted player reads the page calls the engine makes
// and answers with the exam page's own messages.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/DriverProcess.h"
#include "support/ExamTaker.h"
#include "support/Journey.h"
#include "support/ReferenceServer.h"
#include "support/TempFolder.h"
#include "wire/JsonMapper.h"

namespace zaviro::tools {
namespace {

namespace json = boost::json;

using testsupport::attemptOf;
using testsupport::calls;
using testsupport::driverArgs;
using testsupport::DriverProcess;
using testsupport::heldByServer;
using testsupport::openStartStage;
using testsupport::playExam;
using testsupport::request;
using testsupport::scripts;
using testsupport::signIn;
using testsupport::signInToTheModuleChoice;

class DriverAgainstTheReferenceServer : public ::testing::Test {
 protected:
  std::vector<std::string> args() { return driverArgs(data.path(), server.baseUrl()); }

  testsupport::ReferenceServer server;
  testsupport::TempFolder data;
};

TEST_F(DriverAgainstTheReferenceServer, TheCredentialFileKeepsTheSessionTokenNeverThePassword) {
  // A file from before, with a password in it.
  { std::ofstream(data / "credentials.json") << R"({"login/99":"an-old-password"})"; }
  {
    DriverProcess driver(ZAVIRO_HEADLESS_BINARY, args());
    ASSERT_NO_FATAL_FAILURE(signInToTheModuleChoice(driver));
    driver.quit();
  }
  std::ifstream in(data / "credentials.json");
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(file.find("\"session/"), std::string::npos) << "the token is kept";
  EXPECT_EQ(file.find(server.options().demoPassword), std::string::npos) << file;
  EXPECT_EQ(file.find("an-old-password"), std::string::npos) << file;
  EXPECT_EQ(file.find("login/"), std::string::npos) << file;

  // The next start signs in by itself, and its requests are signed with the
  // kept token: the server answers them.
  DriverProcess again(ZAVIRO_HEADLESS_BINARY, args());
  ASSERT_TRUE(again.running());
  again.advance(4.5);
  EXPECT_EQ(again.screen(), "ZaviroExams");
  again.tap("btnQudrat", 3);
  EXPECT_EQ(again.screen(), "QudratStages");
  again.quit();
}

TEST_F(DriverAgainstTheReferenceServer, ASessionTheServerNoLongerAcceptsEndsAtSignInWithTheEmail) {
  {
    DriverProcess driver(ZAVIRO_HEADLESS_BINARY, args());
    ASSERT_NO_FATAL_FAILURE(signInToTheModuleChoice(driver));
    driver.quit();
  }
  // The kept token is one the server does not know (expired, or its data
  // was reset); no password is kept to sign in again with.
  {
    std::ifstream in(data / "credentials.json");
    auto kept = json::parse(std::string((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>()))
                    .as_object();
    ASSERT_FALSE(kept.empty());
    for (auto& entry : kept) entry.value() = "no-longer-valid";
    std::ofstream(data / "credentials.json", std::ios::trunc) << json::serialize(kept);
  }
  DriverProcess again(ZAVIRO_HEADLESS_BINARY, args());
  ASSERT_TRUE(again.running());
  again.advance(4.5);  // automatic sign-in and the start-up check
  // Refused at the start-up check already, or at the next request.
  if (again.screen() == "ZaviroExams") again.tap("btnQudrat", 3);
  EXPECT_EQ(again.screen(), "zaviroLogin");
  const auto dumped = again.dump();
  ASSERT_TRUE(dumped.contains("elements")) << json::serialize(dumped);
  const auto shown = dumped.at("elements").as_object();
  ASSERT_TRUE(shown.contains("txtUserName") && shown.contains("Password"))
      << json::serialize(dumped);
  EXPECT_EQ(shown.at("txtUserName").at("text").as_string(), server.options().demoEmail);
  const auto* typed = shown.at("Password").as_object().if_contains("text");
  EXPECT_TRUE(typed == nullptr || typed->as_string().empty())
      << json::serialize(shown.at("Password"));
  bool told = false;
  for (const auto& e : again.all()) {
    if (e.at("event") == "dialog" &&
        std::string(e.at("text").as_string()).find("انتهت جلستك") != std::string::npos)
      told = true;
  }
  EXPECT_TRUE(told) << "the student is told why";

  // Signing in again gives a fresh token that the server accepts.
  again.run({{"cmd", "type"}, {"element", "Password"}, {"text", server.options().demoPassword}});
  again.tap("btnLogin", 3);
  EXPECT_EQ(again.screen(), "ZaviroExams");
  again.quit();
}

// Reads every line a driver prints until it ends (or says nothing for long).
std::vector<json::object> linesUntilEnd(FILE* from) {
  std::vector<json::object> events;
  char buffer[65536];
  while (fgets(buffer, sizeof buffer, from) != nullptr) {
    boost::system::error_code ec;
    auto value = json::parse(buffer, ec);
    if (!ec && value.is_object()) events.push_back(value.as_object());
  }
  return events;
}

TEST_F(DriverAgainstTheReferenceServer, ASecondProgramOnTheSameDataFolderStopsBeforeItsSync) {
  DriverProcess first(ZAVIRO_HEADLESS_BINARY, args());
  ASSERT_NO_FATAL_FAILURE(signInToTheModuleChoice(first));

  // The second one is the real program over a pipe, started as a person
  // would start it a second time.
  std::string command = std::string(ZAVIRO_HEADLESS_BINARY);
  for (const auto& a : args()) command += " '" + a + "'";
  command += " < /dev/null";
  FILE* second = popen(command.c_str(), "r");
  ASSERT_NE(second, nullptr);
  const auto events = linesUntilEnd(second);
  const int status = pclose(second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].at("event"), "error");
  EXPECT_EQ(events[0].at("message"), "the data folder is in use by another program");

  // The first one goes on as before, and once it has ended the folder is
  // free for the next start.
  first.tap("btnQudrat", 3);
  EXPECT_EQ(first.screen(), "QudratStages");
  first.quit();
  DriverProcess next(ZAVIRO_HEADLESS_BINARY, args());
  ASSERT_TRUE(next.running());
  next.advance(4.5);
  EXPECT_EQ(next.screen(), "QudratStages");
  bool synced = false;
  for (const auto& e : next.all()) synced |= e.at("event") == "request";
  EXPECT_TRUE(synced) << "the next start synchronises as usual";
  next.quit();
}

TEST_F(DriverAgainstTheReferenceServer, StartStageToItsResultThenTheLessonVideo) {
  DriverProcess driver(ZAVIRO_HEADLESS_BINARY, args());
  ASSERT_NO_FATAL_FAILURE(signInToTheModuleChoice(driver));
  const auto firstFrame = openStartStage(driver);
  ASSERT_EQ(driver.screen(), "ExamConduction");
  EXPECT_EQ(driver.dump().at("page").as_string(), "/Conduction/ExamConduction.html");
  const auto chosen = playExam(driver, firstFrame);
  ASSERT_EQ(driver.screen(), "ExamResult");
  const auto attempt = attemptOf(driver.all());
  ASSERT_NE(attempt, 0);
  EXPECT_FALSE(request(driver.all(), "Game/FE/").empty()) << "finished on the server";

  driver.tap("btnRecommendations", 5);
  ASSERT_EQ(driver.screen(), "ExamRecommendations");
  // The list's rows, one an objective, are elements of the screen.
  const auto list = driver.dump().at("elements").as_object();
  ASSERT_TRUE(list.contains("Recomendation_PreFeb_Controller#1")) << json::serialize(list);
  driver.tap("Recomendation_PreFeb_Controller#1", 5);
  ASSERT_EQ(driver.screen(), "RecommendationDetail");
  EXPECT_FALSE(driver.dump().at("elements").at("PageReference").at("text").as_string().empty());
  driver.tap("btnObjectiveVideo", 1);
  ASSERT_EQ(driver.screen(), "PlayRecommendationVideo");
  // The lesson is asked of the server the game plays against, its access
  // code never shown.
  auto video = driver.dump().at("video").as_object();
  const std::string url(video.at("url").as_string());
  EXPECT_EQ(url.rfind(server.baseUrl() + "ContentAuthorization/UpLoadFile/", 0), 0u) << url;
  EXPECT_NE(url.find("?accesscode=***"), std::string::npos) << url;
  EXPECT_FALSE(video.at("playing").as_bool());
  driver.run({{"cmd", "video"}, {"frames", 600}});
  driver.advance(1);
  video = driver.dump().at("video").as_object();
  EXPECT_TRUE(video.at("playing").as_bool());
  EXPECT_EQ(video.at("frames").to_number<int>(), 600);
  driver.run({{"cmd", "back"}});
  driver.advance(3);
  EXPECT_EQ(driver.screen(), "RecommendationDetail");
  EXPECT_FALSE(driver.dump().contains("video")) << "the player has gone with its screen";
  // Again, and this time the player cannot play it.
  driver.tap("btnObjectiveVideo", 1);
  ASSERT_EQ(driver.screen(), "PlayRecommendationVideo");
  driver.run({{"cmd", "video"}, {"error", "no such file"}});
  bool told = false;
  for (const auto& e : driver.advance(2))
    told = told || (e.at("event") == "dialog" &&
                    std::string(e.at("text").as_string()).starts_with("تعذر تشغيل الفيديو"));
  EXPECT_TRUE(told);
  driver.quit();

  ASSERT_FALSE(chosen.empty());
  std::int32_t total = 0;
  EXPECT_EQ(heldByServer(server.baseUrl(), attempt, total), chosen);
  EXPECT_EQ(total, static_cast<std::int32_t>(chosen.size()));
}

}  // namespace
}  // namespace zaviro::tools

namespace zaviro::tools {
namespace {

TEST_F(DriverAgainstTheReferenceServer, SubjectLevelFromTheMapToItsResult) {
  std::int64_t profile = 0;
  {
    // The start stage finished before: the quantitative stage is open.
    testsupport::ExamTaker taker(server.baseUrl());
    taker.signIn(server.options().demoEmail, server.options().demoPassword);
    taker.takeLevel(1, [](std::size_t, const wire::ExamAssessmentItemResponse& q) {
      return testsupport::ExamTaker::firstOption(q);
    });
    profile = taker.profileId();
  }
  DriverProcess driver(ZAVIRO_HEADLESS_BINARY, args());
  ASSERT_TRUE(driver.running());
  signIn(driver);
  ASSERT_EQ(driver.screen(), "QudratStages");
  driver.tap("btnQudrat_QuantitativeStage", 1);
  driver.tap("btnPlayStage", 3);
  ASSERT_EQ(driver.screen(), "Qudrat_Quantitative_Subjects");
  driver.tap("btnSubjectAlgebra", 3);
  ASSERT_EQ(driver.screen(), "QudratSubjectLevels");
  driver.tap("Level1", 1);
  EXPECT_EQ(driver.dump().at("elements").at("LevelNo").at("text").as_string(), "١");
  driver.tap("btnConfirmLevelUnlock", 3);
  EXPECT_EQ(request(driver.all(), "Game/UL/"),
            R"({"UserProfileId":)" + std::to_string(profile) +
                R"(,"RelationGameLevelandStageId":1031,"CatExamModuleId":2})");
  driver.tap("btnStartUnlockedLevel", 2);
  ASSERT_EQ(driver.screen(), "StartExam");
  driver.tap("btnBeginYourJourny", 3);
  ASSERT_EQ(driver.screen(), "ExamConduction");
  driver.run({{"cmd", "pageLoaded"}});
  const auto chosen = playExam(driver, driver.advance(1));
  EXPECT_EQ(driver.screen(), "ExamResultLevel");
  const auto attempt = attemptOf(driver.all());
  ASSERT_NE(attempt, 0);
  driver.quit();

  ASSERT_FALSE(chosen.empty());
  std::int32_t total = 0;
  EXPECT_EQ(heldByServer(server.baseUrl(), attempt, total), chosen);
  EXPECT_EQ(total, static_cast<std::int32_t>(chosen.size()));
}

}  // namespace
}  // namespace zaviro::tools
