/*
 * Checks the synchronisation request that start-up sends for an automatically signed-in user, and
 * what its answer does to the level rows in the local database. The fixture prepares a signed-in
 * user with two levels and points the app at a scripted local server. A test sets the answer,
 * starts the loading screen, advances time and then reads the rows back through levelRows. The
 * answer has to be scripted before start, because the request goes out within the first tenth of a
 * second.
 */
#include "core/requests/SyncDataVerification.h"

#include <gtest/gtest.h>

#include "api/Endpoints.h"
#include "core/ScreenNames.h"
#include "support/PumpUntil.h"
#include "support/SqliteFile.h"
#include "support/StubServer.h"
#include "support/TestApp.h"

namespace zaviro::core {
namespace {

namespace fs = std::filesystem;
using testsupport::StubServer;

// Start-up with automatic sign-in on for user 70 (login record 7), with the
// synchronisation check answered by a scripted server.
class LoadingSyncTest : public ::testing::Test {
 protected:
  explicit LoadingSyncTest(std::chrono::milliseconds ioWait = std::chrono::seconds(5))
      : app_(options(ioWait)) {
    // The database, the credentials, the device id and the server address are all set here and not
    // in the tests, so they are in place before a test calls start.
    fs::copy_file(fs::path(ZAVIRO_BUILD_ASSETS_DIR) / "ZAVIRO.s3db", app_.data / "ZAVIRO.s3db");
    testsupport::SqliteFile db(app_.data / "ZAVIRO.s3db");
    db.exec("UPDATE UserPreferences SET Value='1' WHERE CatPreferenceId=1");
    db.exec(
        "INSERT INTO UserLoginInfo (Id, UserProfileId, Email, ActivationCode, IsVerified,"
        " CatExamModuleId, IsLastLogin, AuthenticationType, SocialType, SocialUserId)"
        " VALUES (7, 70, 'sara@zaviro.test', '', 1, 2, 1, 1, 0, '')");
    db.exec("INSERT INTO UserProfile (Id, FullName) VALUES (70, 'Sara')");
    // Progress already on the device: level 1001 completed, 1002 in progress.
    db.exec(
        "INSERT INTO UserAttempts (UserProfileId, RelationGameLevelandStageId, ExamAttemptId,"
        " ExamScopeMainId, MyScore, LevelStatus) VALUES (70, 1001, 3, 4, 9.0, 4),"
        " (70, 1002, 5, 6, 0.0, 3)");
    // The key ends in the login record's Id, 7, and not in the profile's 70. Later checks read it
    // to see that the password was kept.
    app_.credentials.set("login/7", "pass-word");
    app_.headless.device.setId("device-Ω 1");
    app_.global.WebApiServerURL = stub_.baseUrl();
  }

  static testsupport::TestApp::Options options(std::chrono::milliseconds ioWait) {
    testsupport::TestApp::Options o;
    o.ioWait = ioWait;
    return o;
  }

  std::string levelRows() {
    testsupport::SqliteFile db(app_.data / "ZAVIRO.s3db");
    // Gives one "level:status:attempt:scope" group per row, so the prepared rows read "1001:4:3:4
    // 1002:3:5:6". ifnull is needed because joining NULL with || makes the whole group NULL, and
    // group_concat would then leave the row out.
    return db.scalar(
        "SELECT group_concat(RelationGameLevelandStageId || ':' || LevelStatus || ':' ||"
        " ifnull(ExamAttemptId,0) || ':' || ifnull(ExamScopeMainId,0), ' ') FROM"
        " (SELECT * FROM UserAttempts WHERE UserProfileId = 70 ORDER BY RelationGameLevelandStageId)");
  }

  // Declared before the app, so the server is still running when the app and its requests are
  // destroyed.
  StubServer stub_;
  testsupport::TestApp app_;
};

TEST_F(LoadingSyncTest, SendsTheHandBuiltQueryForTheRestoredUser) {
  stub_.on("GET", "/user/", {200, R"({"Reason":17,"Status":1})"});
  app_.start(core::screens::Loading);
  app_.advance(0.1);
  ASSERT_EQ(stub_.requestCount(), 1u);
  const auto request = stub_.received().front();
  // The device's identifier, then this database copy's installation id.
  const std::string installation = testsupport::SqliteFile(app_.data / "ZAVIRO.s3db")
                                       .scalar("SELECT InstallationId FROM DeviceInstallation");
  ASSERT_EQ(installation.size(), 32u);
  // The spacing is part of the check, since the encoded address is compared character by
  // character. The Ω and the space in the device id make sure that the encoding matters.
  const std::string json =
      R"({ "UserProfileId": 70,"DeviceId":"device-Ω 1.)" + installation + R"(" })";
  EXPECT_EQ(request.target, "/user/?sud=" + api::Endpoints::encodeComponent(json));
  EXPECT_EQ(request.queryValue("sud"), json);
  app_.advance(5);
  EXPECT_EQ(app_.screen(), core::screens::QudratStages);
}

TEST_F(LoadingSyncTest, SameDeviceWritesNothing) {
  stub_.on("GET", "/user/", {200, R"({"Reason":17,"Status":1,"UserAttempts":[]})"});
  const std::string before = levelRows();
  app_.start(core::screens::Loading);
  app_.advance(5);
  // Reason 17 leaves the rows alone although the answer has an empty UserAttempts list, which must
  // not be taken as an order to delete them.
  EXPECT_EQ(levelRows(), before);
  EXPECT_EQ(app_.credentials.get("login/7"), "pass-word");
}

TEST_F(LoadingSyncTest, SuccessRewritesTheUsersLevelsWithTheStatusMapping) {
  stub_.on("GET", "/user/", {200, R"({"Reason":2,"Status":1,
    "UserData":{"UserProfileId":70,"AuthenticationType":1},
    "UserAttempts":[
      {"RelationGamelevelStageId":1003,"Status":2,"ExamAttemptId":8,"ExamScopeMainId":9,"Score":7},
      {"RelationGamelevelStageId":1004,"Status":1,"ExamAttemptId":10,"ExamScopeMainId":11},
      {"RelationGamelevelStageId":1005,"Status":0,"ExamAttemptId":0,"ExamScopeMainId":55},
      {"RelationGamelevelStageId":1006,"Status":0,"ExamAttemptId":7,"ExamScopeMainId":55},
      {"RelationGamelevelStageId":1007,"Status":5}]})"});
  app_.start(core::screens::Loading);
  app_.advance(0.5);
  // The device's rows of user 70 are replaced by the server's.
  EXPECT_EQ(levelRows(), "1003:4:8:9 1004:3:10:11 1005:2:0:55 1006:1:7:55 1007:1:0:0");
  // The account signs in the same way: its password stays.
  EXPECT_EQ(app_.credentials.get("login/7"), "pass-word");
  app_.advance(5);
  EXPECT_EQ(app_.screen(), core::screens::QudratStages);
}

TEST_F(LoadingSyncTest, FailureReasonsAndUnreadableAnswersChangeNothingAndShowNothing) {
  // The last body claims success with Reason 2, but its list has the wrong type, so the answer as
  // a whole is rejected.
  for (const char* body : {R"({"Reason":3,"Status":0})", R"({"Reason":5})", "<html>500</html>", "",
                           R"({"UserAttempts":"not a list","Reason":2})"}) {
    StubServer stub;
    stub.on("GET", "/user/", {200, body});
    // A new app for each body, so nothing carries over. The fixture's own app is not started here;
    // its database only serves as the template.
    testsupport::TestApp app;
    fs::copy_file(app_.data / "ZAVIRO.s3db", app.data / "ZAVIRO.s3db");
    app.credentials.set("login/7", "pass-word");
    app.global.WebApiServerURL = stub.baseUrl();
    app.start(core::screens::Loading);
    app.advance(5);
    EXPECT_EQ(stub.requestCount(), 1u) << body;
    EXPECT_EQ(app.screen(), core::screens::QudratStages) << body;
    testsupport::SqliteFile db(app.data / "ZAVIRO.s3db");
    // The two rows are the prepared levels 1001 and 1002.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM UserAttempts WHERE UserProfileId = 70"), "2") << body;
    auto* dialog = app.element("MessageDialoge");
    // The screen may have no message dialog at all, which counts as showing nothing.
    EXPECT_TRUE(dialog == nullptr || !dialog->visible()) << body;
  }
}

class LoadingSyncReplacedTest : public LoadingSyncTest {
 protected:
  // Answers the test holds back cost only a tenth of a second of real time.
  LoadingSyncReplacedTest() : LoadingSyncTest(std::chrono::milliseconds(100)) {}
};

TEST_F(LoadingSyncReplacedTest, AnswerAfterTheLoadingScreenIsGoneWritesNothing) {
  stub_.on("GET", "/user/",
           {200, R"({"Reason":2,"UserData":{"UserProfileId":70,"AuthenticationType":1},
                    "UserAttempts":[{"RelationGamelevelStageId":1010,"Status":2}]})",
            "application/json", StubServer::Delivery::WhenReleased});
  const std::string before = levelRows();
  app_.start(core::screens::Loading);
  app_.advance(0.5);
  ASSERT_EQ(stub_.requestCount(), 1u);
  EXPECT_EQ(app_.http.inFlight(), 1u);
  // Five seconds have now passed in all. The next screen opens although the answer is still held
  // back, so start-up does not depend on it.
  app_.advance(4.5);
  EXPECT_EQ(app_.screen(), core::screens::QudratStages);
  // Released only after the screen has changed; any earlier, the answer would be taken in normally
  // and write level 1010.
  stub_.release("GET", "/user/");
  // Gives a request that is still running up to two real seconds to finish, so that a late write
  // would show in the rows below.
  testsupport::pumpUntil(
      app_.curl, [&] { return app_.http.inFlight() == 0; }, std::chrono::seconds(2));
  app_.advance(1);
  EXPECT_EQ(levelRows(), before);
  EXPECT_EQ(app_.http.inFlight(), 0u);  // the request ended with its screen
}

}  // namespace
}  // namespace zaviro::core
