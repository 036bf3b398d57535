/*
 * Runs the start-up sequence of the loading screen and checks which screen opens next, what the
 * user is told, and what ends up in the global state and the database file. Tests first put files
 * into a temporary data or assets folder, then call start and move time on with advance. The files
 * have to be in place before start, because the sequence works on them from then on.
 * prepareSignedInUser supplies the usual starting point, a database with a preference for
 * automatic sign-in and a login record whose module decides the screen.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/LocalizedText.h"
#include "core/ScreenNames.h"
#include "support/SqliteFile.h"
#include "support/TestApp.h"

namespace zaviro::core {
namespace {

namespace fs = std::filesystem;

// A copy of the build's packaged assets that a test may change.
class AssetsCopy {
 public:
  // `folder` is declared last but is still ready here, since members are built before the
  // constructor's body runs. The recursive copy lets a test delete or replace an asset without
  // touching the build's own.
  AssetsCopy() { fs::copy(ZAVIRO_BUILD_ASSETS_DIR, folder.path(), fs::copy_options::recursive); }
  fs::path path() const { return folder.path(); }
  testsupport::TempFolder folder;
};

testsupport::TestApp::Options withAssets(const fs::path& assets) {
  testsupport::TestApp::Options options;
  options.assets = assets;
  return options;
}

// Puts a working copy into the data folder with automatic sign-in on and a
// last-login record of the given module.
void prepareSignedInUser(testsupport::TestApp& t, int module, const char* autoLogin = "1",
                         bool lastLogin = true) {
  fs::copy_file(fs::path(ZAVIRO_BUILD_ASSETS_DIR) / "ZAVIRO.s3db", t.data / "ZAVIRO.s3db");
  testsupport::SqliteFile db(t.data / "ZAVIRO.s3db");
  db.exec(std::string("UPDATE UserPreferences SET Value='") + autoLogin +
          "' WHERE CatPreferenceId=1");
  // Login 7 belongs to profile 70, whose row follows. AuthenticationType here and ContactEmail
  // below are NULL, so the sign-in test also covers NULL being read as 0 and as an empty string.
  db.exec(
      "INSERT INTO UserLoginInfo (Id, UserProfileId, Email, ActivationCode, IsVerified,"
      " CatExamModuleId, IsLastLogin, AuthenticationType, SocialType, SocialUserId) VALUES"
      " (7, 70, 'sara@zaviro.test', '', 1, " +
      std::to_string(module) + ", " + (lastLogin ? "1" : "0") + ", NULL, NULL, NULL)");
  db.exec("INSERT INTO UserProfile (Id, FullName, ContactEmail) VALUES (70, 'سارة', NULL)");
}

// The checks fall at 3.2, 3.4, 4.25 and 4.45 s. The bar fills at about 3.33 s and the pause ends
// about one second later, at 4.33 s, so each pair of checks encloses one of the two moments.
TEST(Startup, FreshDataFolderOpensLoginOptionsAfterTheBarAndAPause) {
  testsupport::TestApp t;
  t.start(screens::Loading);
  EXPECT_EQ(t.screen(), screens::Loading);
  EXPECT_TRUE(t.headless.screens.landscapeLeft());
  t.advance(3.2);
  EXPECT_EQ(t.screen(), screens::Loading);
  t.advance(0.2);  // the bar is full at about 3.33 s
  ASSERT_NE(t.element("Percentage"), nullptr);
  // The percentage is shown in Arabic-Indic digits, so a search for "100%" would not find it.
  EXPECT_EQ(t.element("Percentage")->text(), "١٠٠%");
  ASSERT_NE(t.element("FillBar"), nullptr);
  EXPECT_GE(t.element("FillBar")->fillAmount(), 1.0);
  t.advance(0.85);  // one second's pause after the bar is full
  EXPECT_EQ(t.screen(), screens::Loading);
  t.advance(0.2);
  EXPECT_EQ(t.screen(), screens::ZaviroLoginOptions);
  EXPECT_FALSE(t.global.LoggedInUserDetail.has_value());

  testsupport::SqliteFile db(t.data / "ZAVIRO.s3db");
  // The data folder was empty at the start, so these rows show that a filled working copy was put
  // there.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RelationGameLevelandStage"), "272");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM UserPreferences"), "5");
}

// A data file that opens but is damaged is set aside for a fresh one, and
// the student reads so on the loading screen, which stays long enough.
TEST(Startup, ADamagedDataFileIsReportedInOneSentenceBeforeTheNextScreen) {
  testsupport::TestApp t;
  prepareSignedInUser(t, 2, "0");
  {
    testsupport::SqliteFile db(t.data / "ZAVIRO.s3db");
    // The file stays a valid SQLite database; one missing table is enough for it to count as
    // damaged.
    db.exec("DROP TABLE ExamAttempt");
  }
  t.start(screens::Loading);
  ASSERT_NE(t.element("txtError"), nullptr);
  EXPECT_TRUE(t.element("txtError")->visible());
  EXPECT_EQ(t.element("txtError")->text(),
            t.headless.shaper.display(GlobalData::DamagedDatabaseReplacedMessage));
  // Without a notice the next screen would be open by now, at about 4.33 s. With it the loading
  // screen is still there at 4.5 s and gone by 11.5 s.
  t.advance(4.5);
  EXPECT_EQ(t.screen(), screens::Loading) << "the notice is not cut short";
  t.advance(7);
  EXPECT_EQ(t.screen(), screens::ZaviroLoginOptions);
  // The name of the kept file is not fixed by this test: it only has to begin with the database's
  // name and differ from it.
  bool backup = false;
  for (const auto& entry : fs::directory_iterator(t.data.path()))
    backup |= entry.path().filename().string() != "ZAVIRO.s3db" &&
              entry.path().filename().string().starts_with("ZAVIRO.s3db");
  EXPECT_TRUE(backup) << "the damaged file is kept aside";
}

TEST(Startup, AutomaticSignInRestoresTheUserAndOpensTheModuleScreen) {
  struct Case {
    int module;
    const char* screen;
  };
  // No screen belongs to module 7, so the login options open, but the user is restored as in the
  // other cases.
  for (const Case c : {Case{2, screens::QudratStages}, Case{1, screens::TehsiliStages},
                       Case{0, screens::ZaviroExams}, Case{7, screens::ZaviroLoginOptions}}) {
    testsupport::TestApp t;
    prepareSignedInUser(t, c.module);
    t.start(screens::Loading);
    t.advance(5);
    EXPECT_EQ(t.screen(), c.screen) << "module " << c.module;
    ASSERT_TRUE(t.global.LoggedInUserDetail && t.global.LoggedInUserDetail->UserLoginInfo);
    const auto& login = *t.global.LoggedInUserDetail->UserLoginInfo;
    EXPECT_EQ(login.Id, 7);
    EXPECT_EQ(login.UserProfileId, 70);
    EXPECT_EQ(login.Email, "sara@zaviro.test");
    EXPECT_EQ(login.AuthenticationType, 0);  // NULL column reads as 0
    ASSERT_TRUE(t.global.LoggedInUserDetail->UserProfile);
    EXPECT_EQ(t.global.LoggedInUserDetail->UserProfile->FullName, "سارة");
    EXPECT_EQ(t.global.LoggedInUserDetail->UserProfile->ContactEmail, "");
    EXPECT_EQ(t.global.CurrentLoginAuthenticationType, 0);
  }
}

TEST(Startup, NoUserIsRestoredWhenAutomaticSignInIsOffOrThereIsNoLastLogin) {
  struct Case {
    const char* autoLogin;
    bool lastLogin;
  };
  for (const Case c : {Case{"0", true}, Case{"1", false}}) {
    testsupport::TestApp t;
    prepareSignedInUser(t, 2, c.autoLogin, c.lastLogin);
    std::size_t requests = 0;
    // Set before start, so that a request sent early in the sequence would be counted too.
    t.http.setSendObserver([&requests](const platform::HttpRequestSpec&) { ++requests; });
    t.start(screens::Loading);
    t.advance(5);
    EXPECT_EQ(t.screen(), screens::ZaviroLoginOptions);
    EXPECT_FALSE(t.global.LoggedInUserDetail.has_value());
    EXPECT_EQ(requests, 0u);
  }
}

TEST(Startup, MissingPackagedDatabaseIsLoggedAndLoginOptionsStillOpen) {
  AssetsCopy assets;
  fs::remove(assets.path() / "ZAVIRO.s3db");
  testsupport::TestApp t(withAssets(assets.path()));
  t.start(screens::Loading);
  t.advance(5);
  EXPECT_TRUE(t.log().contains("DB not prepared"));
  EXPECT_EQ(t.screen(), screens::ZaviroLoginOptions);
}

TEST(Startup, CorruptOrTruncatedWorkingCopyDoesNotStopStartUp) {
  // SQLite opens a zero-length file as an empty database but rejects one with a foreign header, so
  // these are two different kinds of damage.
  for (const std::string& content : {std::string("this is not a database"), std::string()}) {
    testsupport::TestApp t;
    std::ofstream(t.data / "ZAVIRO.s3db", std::ios::binary) << content;
    t.start(screens::Loading);
    t.advance(5);
    EXPECT_EQ(t.screen(), screens::ZaviroLoginOptions);
    EXPECT_FALSE(t.global.LoggedInUserDetail.has_value());
  }
}

TEST(Startup, ResourceFileFillsLabelsOnceAndTheFirstKeyWins) {
  AssetsCopy assets;
  std::ofstream(assets.path() / "zavirodata_ar.json")
      << R"({"LocalizationItems":[{"key":"k","value":"أوّل"},{"key":"k","value":"ثانٍ"},)"
      << R"({"key":"other","value":"نص 12"}]})";
  testsupport::TestApp t(withAssets(assets.path()));
  t.start(screens::Loading);
  // Half a second is enough: the resource file is read while the bar is still filling.
  t.advance(0.5);
  EXPECT_TRUE(t.global.WWWWRequestCompleated);
  EXPECT_EQ(t.global.localizedKeyValues.at("k"), "أوّل");
  EXPECT_EQ(LocalizedText::textFor(t.global, t.headless.shaper, "k"), "أوّل");  // diacritics shown
  // textFor also converts digits, so the stored "12" comes out in Arabic-Indic form, while the map
  // keeps the value as read.
  EXPECT_EQ(LocalizedText::textFor(t.global, t.headless.shaper, "other"), "نص ١٢");
  EXPECT_EQ(LocalizedText::textFor(t.global, t.headless.shaper, "missing"), "N/A");
}

TEST(Startup, UnreadableResourceFileLeavesEveryLabelNotAvailable) {
  AssetsCopy assets;
  std::ofstream(assets.path() / "zavirodata_ar.json") << "{ this is not json";
  testsupport::TestApp t(withAssets(assets.path()));
  t.start(screens::Loading);
  t.advance(5);
  // The flag stays down after a failed read, and start-up reaches its next screen without it.
  EXPECT_FALSE(t.global.WWWWRequestCompleated);
  EXPECT_TRUE(t.global.localizedKeyValues.empty());
  EXPECT_EQ(LocalizedText::textFor(t.global, t.headless.shaper, "anything"), "N/A");
  EXPECT_EQ(t.screen(), screens::ZaviroLoginOptions);  // nothing is shown to the user
}

TEST(Startup, AnErrorInTheSequenceIsShownAndStopsItBeforeTheResourceFile) {
  testsupport::TestApp t;
  prepareSignedInUser(t, 2);
  // Set before start, because the error is expected on the screen directly after start, before
  // time moves on.
  t.headless.device.setIdError("the device identifier cannot be read");
  t.start(screens::Loading);
  auto* txtError = t.element("txtError");
  ASSERT_NE(txtError, nullptr);
  EXPECT_TRUE(txtError->visible());
  // Only part of the text is compared, so other words may stand around the device's own message.
  EXPECT_NE(txtError->text().find("the device identifier cannot be read"), std::string::npos)
      << txtError->text();
  // The resource test has its labels after 0.5 s, so after a full second an empty map means the
  // step was not reached.
  t.advance(1);
  EXPECT_FALSE(t.global.WWWWRequestCompleated);
  EXPECT_TRUE(t.global.localizedKeyValues.empty());
  // The bar runs on and the screen chosen before the error opens.
  t.advance(4);
  EXPECT_EQ(t.screen(), screens::QudratStages);
}

}  // namespace
}  // namespace zaviro::core
