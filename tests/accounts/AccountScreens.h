#pragma once

// What the account tests share: the client on the headless platform, the
// dialogs read back as "heading | text", the local records, and a check that
// no typed password reached a log line.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "core/GlobalData.h"
#include "database/DatabaseManager.h"
#include "support/SqliteFile.h"
#include "support/TestApp.h"

namespace zaviro::accounts::test {

class AccountScreens {
 public:
  AccountScreens() = default;

  testsupport::TestApp app;
  std::set<std::string> passwords;

  void open(const std::string& screen) {
    // The working copy of the database exists from here on, as after start-up.
    db::DatabaseManager(app.headless.platform(), app.global).getUserPreference(1);
    app.start(screen);
    ASSERT_EQ(app.screen(), screen);
  }
  // Types into an input; a password is remembered for the log check.
  void type(const std::string& element, const std::string& text, bool secret = false) {
    if (secret && !text.empty()) passwords.insert(text);
    ASSERT_TRUE(app.headless.screens.type(element, text)) << element;
  }
  void tap(const std::string& element) {
    ASSERT_TRUE(app.headless.screens.tap(element)) << element;
  }
  std::string text(const std::string& element) {
    auto* e = app.element(element);
    return e != nullptr ? e->text() : "<missing " + element + ">";
  }
  bool visible(const std::string& element) {
    auto* e = app.element(element);
    return e != nullptr && e->visible();
  }
  // The message dialog's heading and text, or "" when it is hidden.
  std::string dialog() {
    if (!visible("MessageDialoge")) return "";
    return text("txtAlertHeading") + " | " + text("txtUserMessage");
  }
  std::string shown(const std::string& heading, const std::string& message) {
    return app.headless.shaper.display(heading) + " | " + app.headless.shaper.display(message);
  }
  std::string alert(const std::string& message) {
    return shown(core::GlobalData::Alert_Dialog_Heading, message);
  }
  std::string error(const std::string& message) {
    return shown(core::GlobalData::Error_Dialog_Heading, message);
  }
  std::string shape(const std::string& text) { return app.headless.shaper.display(text); }
  void closeDialog() {
    if (visible("MessageDialoge")) tap("btnAlert");
  }

  std::string scalar(const std::string& sql) {
    testsupport::SqliteFile db(app.data / "ZAVIRO.s3db");
    return db.scalar(sql);
  }
  std::string preference(int id) {
    return scalar("SELECT Value FROM UserPreferences WHERE CatPreferenceId = " +
                  std::to_string(id));
  }
  std::string autoLogin() { return preference(1); }
  int localAccounts() { return std::stoi(scalar("SELECT COUNT(*) FROM UserLoginInfo")); }

  // No password typed in the test is in the database file's bytes (the
  // credential store holds them).
  void expectNoPasswordInDatabaseFile() {
    const auto path = app.data / "ZAVIRO.s3db";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& password : passwords) {
      // A few letters can be found in any file; real passwords are longer.
      if (password.size() < 6) continue;
      EXPECT_EQ(bytes.find(password), std::string::npos)
          << "the database file holds a password in the clear";
    }
  }

  // No password typed in the test shows in any log line.
  void expectNoPasswordLogged() {
    expectNoPasswordInDatabaseFile();
    for (const auto& password : passwords) {
      for (const auto& entry : app.log().entries()) {
        EXPECT_EQ(entry.text.find(password), std::string::npos)
            << "a log line shows a password: " << entry.text;
      }
    }
  }
};

}  // namespace zaviro::accounts::test
