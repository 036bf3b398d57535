#pragma once

// A fresh folder per test with the build's packaged database file as the
// packaged asset, a DatabaseManager over it, and direct SQL on the working
// copy to arrange and inspect what the operations did.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/GlobalData.h"
#include "database/DatabaseManager.h"
#include "support/TestPlatform.h"

namespace zaviro::db::testing {

namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

inline fs::path builtPackagedFile() {
  return fs::path(ZAVIRO_BUILD_ASSETS_DIR) / DatabaseManager::DatabaseName;
}

// Runs fixed SQL on a file outside the code under test. NULL reads as "NULL".
inline Rows rawQuery(const fs::path& file, const std::string& sql) {
  Rows rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  char* error = nullptr;
  auto collect = [](void* out, int count, char** values, char**) {
    auto& table = *static_cast<Rows*>(out);
    table.emplace_back();
    for (int i = 0; i < count; ++i) table.back().emplace_back(values[i] ? values[i] : "NULL");
    return 0;
  };
  if (sqlite3_exec(db, sql.c_str(), collect, &rows, &error) != SQLITE_OK) {
    ADD_FAILURE() << "SQL failed: " << (error ? error : "") << "\n" << sql;
    sqlite3_free(error);
  }
  sqlite3_close(db);
  return rows;
}

class DatabaseTest : public ::testing::Test {
 protected:
  DatabaseTest() {
    fs::copy_file(builtPackagedFile(), packagedFile(), fs::copy_options::overwrite_existing);
  }

  fs::path packagedFile() const { return tp.assetsFolder() / DatabaseManager::DatabaseName; }
  fs::path workingCopy() const { return tp.dataFolder() / DatabaseManager::DatabaseName; }

  // SQL on the working copy, which is put in place first.
  Rows query(const std::string& sql) {
    if (!fs::exists(workingCopy())) {
      DatabaseManager preparer(tp.platform, global);
      EXPECT_TRUE(preparer.BuildSqlDB(DatabaseManager::DatabaseName));
    }
    return rawQuery(workingCopy(), sql);
  }
  void exec(const std::string& sql) { query(sql); }
  std::string scalar(const std::string& sql) {
    Rows rows = query(sql);
    if (rows.empty() || rows[0].empty()) return "<no row>";
    return rows[0][0];
  }

  // Makes `loginId` of profile `profileId` the signed-in user of the session.
  void signIn(std::int64_t loginId, std::int64_t profileId) {
    wire::AuthenticationResponse user;
    user.UserLoginInfo.emplace();
    user.UserLoginInfo->Id = loginId;
    user.UserLoginInfo->UserProfileId = profileId;
    user.UserProfile.emplace();
    user.UserProfile->Id = profileId;
    global.LoggedInUserDetail = user;
  }

  static wire::UserLoginInfo login(std::int64_t id, std::int64_t profileId, std::string email,
                                   std::string password) {
    wire::UserLoginInfo info;
    info.Id = id;
    info.UserProfileId = profileId;
    info.Email = std::move(email);
    info.Password = std::move(password);
    info.ActivationCode = "";
    info.AuthenticationType = 1;
    return info;
  }

  bool logContains(std::string_view text) const { return tp.log.contains(text); }
  std::string logText() const {
    std::string all;
    for (const auto& entry : tp.log.entries()) all += entry.text + "\n";
    return all;
  }

  testsupport::TestPlatform tp;
  core::GlobalData global;
  DatabaseManager dm{tp.platform, global};
};

}  // namespace zaviro::db::testing
