// The local database lost or damaged on a device whose user has progress on
// the reference server: after the next sign-in the device holds that
// progress again, and what could still be read of the old copy is kept.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "api/Endpoints.h"
#include "core/ScreenNames.h"
#include "support/ReferenceServer.h"
#include "support/SqliteFile.h"
#include "support/TestApp.h"
#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"
#include "wire/JsonMapper.h"

namespace zaviro::accounts {
namespace {

namespace fs = std::filesystem;
namespace screens = core::screens;

constexpr std::int64_t kStartLevel = 1;

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string logText(const testsupport::TestApp& app) {
  std::string all;
  for (const auto& entry : app.log().entries()) all += entry.text + "\n";
  return all;
}

std::vector<fs::path> backupsIn(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".backup-") != std::string::npos) {
      found.push_back(entry.path());
    }
  }
  return found;
}

class LocalDataRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The demo user has progress on the server: Qudrat chosen and the start
    // level opened, made before this device ever synchronised.
    core::GlobalData g;
    g.WebApiServerURL = server.baseUrl();
    const std::string base = server.baseUrl();
    httplib::Client client(base.substr(0, base.size() - 1));
    const std::string signIn =
        api::Endpoints(g.serverAddress())
            .signIn(server.options().demoEmail, server.options().demoPassword);
    auto answer = client.Get(signIn.substr(base.size() - 1));
    ASSERT_TRUE(answer);
    auto user = wire::fromJson<wire::AuthenticationResponse>(answer->body);
    ASSERT_TRUE(user && user->UserLoginInfo);
    profileId = user->UserLoginInfo->UserProfileId;
    // The demo user's own requests, signed with its session.
    const httplib::Headers signedIn = {
        {"Authorization", "Bearer " + answer->get_header_value("X-Session-Token")}};
    auto module = client.Post("/user/UEP/{UEPR}", signedIn,
                              wire::toJson(wire::UpdateModuleRequest{user->UserLoginInfo->Id, 2}),
                              "application/json");
    ASSERT_TRUE(module);
    ASSERT_EQ(wire::fromJson<wire::UpdateModuleResponse>(module->body)->Reason, 2);
    const std::string stage = "{\"UserProfileId\": " + std::to_string(profileId) +
                              ", \"RelationGameLevelandStageId\": 1, \"CatExamModuleId\": 2 }";
    auto opened = client.Post("/Game/GCE/{CER}", signedIn, stage, "application/json");
    ASSERT_TRUE(opened);
    ASSERT_EQ(wire::fromJson<wire::UnlockLevelResponse>(opened->body)->Reason, 2);
  }

  void prepare(testsupport::TestApp& app) { app.global.WebApiServerURL = server.baseUrl(); }

  // From the login options: sign in with the demo account's e-mail and password.
  void signIn(testsupport::TestApp& app) {
    ASSERT_EQ(app.screen(), screens::ZaviroLoginOptions);
    ASSERT_TRUE(app.headless.screens.tap("btnLoginWithEmail"));
    app.advance(0.5);
    ASSERT_EQ(app.screen(), screens::zaviroLogin);
    app.headless.screens.type("txtUserName", server.options().demoEmail);
    app.headless.screens.type("Password", server.options().demoPassword);
    ASSERT_TRUE(app.headless.screens.tap("btnLogin"));
    app.advance(2);
  }

  // Every level of the catalogue, and the start level as the server has it.
  void expectWholeProgress(testsupport::TestApp& app) {
    testsupport::SqliteFile db(app.data / "ZAVIRO.s3db");
    const std::string user = std::to_string(profileId);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM UserAttempts WHERE UserProfileId = " + user), "272");
    EXPECT_EQ(db.scalar("SELECT COUNT(DISTINCT RelationGameLevelandStageId) FROM UserAttempts "
                        "WHERE UserProfileId = " +
                        user),
              "272");
    EXPECT_EQ(db.scalar("SELECT LevelStatus FROM UserAttempts WHERE UserProfileId = " + user +
                        " AND RelationGameLevelandStageId = " + std::to_string(kStartLevel)),
              "2");  // AVAILABLE
  }

  // The device signs in and synchronises once, and keeps its database and
  // password for the next start.
  void firstDevice() {
    prepare(first);
    first.start(screens::Loading);
    first.advance(5);
    signIn(first);
    EXPECT_EQ(first.screen(), screens::QudratStages);
    expectWholeProgress(first);
  }
  void carryCredentials(testsupport::TestApp& from, testsupport::TestApp& to) {
    const auto* login = from.global.signedInLogin();
    ASSERT_NE(login, nullptr);
    const std::string key = "login/" + std::to_string(login->Id);
    to.credentials.set(key, *from.credentials.get(key));
  }

  testsupport::ReferenceServer server;
  std::int64_t profileId = 0;
  testsupport::TestApp first;
};

TEST_F(LocalDataRecoveryTest, AFreshDatabaseGetsTheWholeProgressBackAtTheNextSignIn) {
  firstDevice();
  // The same device with its data folder reset.
  testsupport::TestApp reset;
  prepare(reset);
  reset.start(screens::Loading);
  reset.advance(5);
  signIn(reset);
  EXPECT_EQ(reset.screen(), screens::QudratStages);
  expectWholeProgress(reset);

  // The working copy kept: the next start is the same installation, and the
  // server has nothing new for it.
  testsupport::TestApp again;
  fs::copy_file(reset.data / "ZAVIRO.s3db", again.data / "ZAVIRO.s3db");
  carryCredentials(reset, again);
  prepare(again);
  again.start(screens::Loading);
  again.advance(5);
  EXPECT_EQ(again.screen(), screens::QudratStages);
  expectWholeProgress(again);
}

struct Damage {
  const char* name;
  // Overwrites pages of the file, the header page always kept.
  void (*apply)(std::string& bytes);
};
void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

class DamagedWorkingCopy : public LocalDataRecoveryTest,
                           public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedWorkingCopy, IsReplacedAtStartUpAndTheNextSignInBringsTheProgressBack) {
  firstDevice();
  testsupport::TestApp next;
  std::string bytes = readBytes(first.data / "ZAVIRO.s3db");
  ASSERT_GT(bytes.size(), 8u * 4096);
  GetParam().apply(bytes);
  writeBytes(next.data / "ZAVIRO.s3db", bytes);
  carryCredentials(first, next);
  prepare(next);

  next.start(screens::Loading);
  // The damaged copy is kept aside as it was, and the log says so.
  auto backups = backupsIn(next.data.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(readBytes(backups[0]), bytes);
  EXPECT_TRUE(next.log().contains("The database working copy is damaged")) << logText(next);
  EXPECT_TRUE(next.log().contains("kept as " + backups[0].filename().string()));
  {
    testsupport::SqliteFile db(next.data / "ZAVIRO.s3db");
    EXPECT_EQ(db.scalar("PRAGMA quick_check"), "ok");
    // What could be read is kept: the catalogue is whole, the login survived.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RelationGameLevelandStage"), "272");
  }
  // The loading screen stays long enough to read the sentence about the
  // damaged data.
  next.advance(12);
  // A start that could restore the user signed in by itself; one that could
  // not shows the sign-in, and the user signs in.
  if (next.screen() == screens::ZaviroLoginOptions) signIn(next);
  EXPECT_EQ(next.screen(), screens::QudratStages);
  expectWholeProgress(next);
  EXPECT_EQ(backupsIn(next.data.path()).size(), 1u);

  // What the sign-in stored is kept: the start after signs in by itself.
  testsupport::TestApp later;
  fs::copy_file(next.data / "ZAVIRO.s3db", later.data / "ZAVIRO.s3db");
  carryCredentials(next, later);
  prepare(later);
  later.start(screens::Loading);
  later.advance(5);
  EXPECT_EQ(later.screen(), screens::QudratStages);
  EXPECT_TRUE(backupsIn(later.data.path()).empty());
  expectWholeProgress(later);
}

INSTANTIATE_TEST_SUITE_P(Pages, DamagedWorkingCopy,
                         ::testing::Values(Damage{"SecondAndThirdPages",
                                                  [](std::string& bytes) {
                                                    for (std::size_t i = 4096; i < 3 * 4096; ++i)
                                                      bytes[i] = static_cast<char>(i * 13 + 5);
                                                  }},
                                           Damage{"LastPages",
                                                  [](std::string& bytes) {
                                                    for (std::size_t i = bytes.size() - 3 * 4096;
                                                         i < bytes.size(); ++i)
                                                      bytes[i] = static_cast<char>(i * 13 + 5);
                                                  }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zaviro::accounts
