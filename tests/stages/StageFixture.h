#pragma once

// The client on the headless platform with a signed-in user, and direct SQL
// on its database file to arrange level states and read back what was stored.

#include <gtest/gtest.h>

#include <string>

#include "ServerSide.h"
#include "core/ScreenNames.h"
#include "database/DatabaseManager.h"
#include "support/SqliteFile.h"
#include "support/TestApp.h"
#include "wire/JsonMapper.h"

namespace zaviro::stages::testing {

namespace screens = core::screens;
using core::GlobalData;

class StageFixture : public ::testing::Test {
 protected:
  // Signed in as after a sign-in, without a server.
  void signedIn(std::int64_t profileId, std::int64_t loginId = 5, std::int32_t module = 2) {
    wire::AuthenticationResponse user;
    user.UserLoginInfo.emplace();
    user.UserLoginInfo->Id = loginId;
    user.UserLoginInfo->UserProfileId = profileId;
    user.UserLoginInfo->CatExamModuleId = module;
    user.UserLoginInfo->IsVerified = true;
    user.UserLoginInfo->Email = "player@zaviro.test";
    app.global.LoggedInUserDetail = user;
  }
  std::int64_t profile() const {
    const auto* login = app.global.signedInLogin();
    return login != nullptr ? login->UserProfileId : 0;
  }

  // The working copy of the database, put in place on first use.
  testsupport::SqliteFile& sql() {
    if (!file_) {
      db::DatabaseManager(app.headless.platform(), app.global).getUserPreference(1);
      file_ = std::make_unique<testsupport::SqliteFile>(app.data / "ZAVIRO.s3db");
    }
    return *file_;
  }
  // The user's attempt row of a level, with the level's top score.
  void setLevel(std::int64_t id, int status, double myScore = 0, double topScore = 0,
                std::int64_t attempt = 0, std::int64_t scope = 0, int minutes = 0,
                int seconds = 0) {
    sql().exec("DELETE FROM UserAttempts WHERE RelationGameLevelandStageId = " +
               std::to_string(id) + " AND UserProfileId = " + std::to_string(profile()));
    sql().exec(
        "INSERT INTO UserAttempts (UserProfileId, RelationGameLevelandStageId, ExamAttemptId, "
        "ExamScopeMainId, MyScore, LevelStatus, ConsumedTimeMinutePart, ConsumedTimeSecondPart, "
        "AttemptedSection) VALUES (" +
        std::to_string(profile()) + ", " + std::to_string(id) + ", " + std::to_string(attempt) +
        ", " + std::to_string(scope) + ", " + std::to_string(myScore) + ", " +
        std::to_string(status) + ", " + std::to_string(minutes) + ", " + std::to_string(seconds) +
        ", 0)");
    sql().exec("UPDATE RelationGameLevelandStage SET HighestScore = " + std::to_string(topScore) +
               " WHERE Id = " + std::to_string(id));
  }
  // Completes the first `count` levels of a subject.
  void completeLevels(int stage, int count) {
    for (int n = 1; n <= count; ++n) setLevel(levelId(stage, n), 4, 50, 60, 100 + n, 200 + n);
  }
  std::string stored(const std::string& query) { return sql().scalar(query); }
  std::string levelStatus(std::int64_t id) {
    return stored("SELECT LevelStatus FROM UserAttempts WHERE RelationGameLevelandStageId = " +
                  std::to_string(id) + " AND UserProfileId = " + std::to_string(profile()));
  }
  std::string rowCount(const std::string& table) { return stored("SELECT COUNT(*) FROM " + table); }

  void open(const std::string& screen) {
    app.start(screen);
    app.advance(0.1);
  }
  void tap(const std::string& element) {
    ASSERT_TRUE(app.headless.screens.tap(element)) << element << " on " << app.screen();
    app.advance(1);
  }
  bool visible(const std::string& element) {
    auto* e = app.element(element);
    return e != nullptr && e->visible();
  }
  std::string text(const std::string& element) {
    auto* e = app.element(element);
    return e != nullptr ? e->text() : "<missing " + element + ">";
  }
  std::string image(const std::string& element) {
    auto* e = app.element(element);
    return e != nullptr ? e->image() : "<missing " + element + ">";
  }
  // The message dialog as "heading | text", "" while it is hidden.
  std::string dialog() {
    if (!visible("MessageDialoge")) return "";
    return text("txtAlertHeading") + " | " + text("txtUserMessage");
  }
  std::string display(const std::string& t) { return app.headless.shaper.display(t); }
  std::string alert(const std::string& t) {
    return display(GlobalData::Alert_Dialog_Heading) + " | " + display(t);
  }

  testsupport::TestApp app;

 private:
  std::unique_ptr<testsupport::SqliteFile> file_;
};

}  // namespace zaviro::stages::testing
