/*
 * Drives the database manager `dm` through its account calls and checks what ends up in three
 * places: the SQLite tables, the credential store that holds passwords apart from them, and the
 * log. Most tests store logins through `insertUserLoginInfo`, make one call, then read back
 * through the manager or with raw SQL when a stored type, a flag or a NULL matters. Storing a
 * login also moves the last-login flag to it, so the order of inserts decides which row
 * `getLastUserLoginInfo` finds. The closing tests make one write fail, in the credential store or
 * through an SQLite trigger, and check that the other writes of the same call are undone.
 */
#include <fstream>
#include <functional>

#include "DatabaseTestFixture.h"

namespace zaviro::db::testing {
namespace {

class AccountRecordsTest : public DatabaseTest {
 protected:
  // Renders the flags in Id order as `id=flag` pairs, each followed by a space, so expected
  // strings need the trailing space too: with login 2 flagged out of two, the result is "1=0 2=1
  // ".
  std::string lastLoginFlags() {
    std::string flags;
    for (const auto& row : query("SELECT Id, IsLastLogin FROM UserLoginInfo ORDER BY Id")) {
      flags += row[0] + "=" + row[1] + " ";
    }
    return flags;
  }
};

TEST_F(AccountRecordsTest, PreferencesAreWrittenAsDecimalTextAndReadBack) {
  dm.UpdateRememberMe(true);
  dm.UpdateFillLogin(true);
  dm.UpdateUserPreferred(1, 3);
  // Profile 0 has no login rows here, so the effect to look for is preference 2, which holds the
  // module and must end as "2".
  dm.UpdateUserPreferredModule(2, 0);
  EXPECT_EQ(dm.getUserPreference(1)->Value, "1");
  EXPECT_EQ(dm.getUserPreference(2)->Value, "2");
  EXPECT_EQ(dm.getUserPreference(3)->Value, "1");
  EXPECT_EQ(dm.getUserPreference(4)->Value, "0");
  EXPECT_EQ(dm.getUserPreference(5)->Value, "1");
  // Values come back as strings either way, so only the storage class reported by SQLite shows
  // that text, not an integer, was written.
  EXPECT_EQ(scalar("SELECT typeof(Value) FROM UserPreferences WHERE CatPreferenceId = 2"), "text");
  dm.UpdateRememberMe(false);
  EXPECT_EQ(dm.getUserPreference(1)->Value, "0");
  EXPECT_FALSE(dm.getUserPreference(9).has_value());
}

TEST_F(AccountRecordsTest, TheModuleIsSetOnEveryLoginOfTheProfileAndNoOther) {
  dm.insertUserLoginInfo(login(1, 100, "a@x.org", "pa"));
  dm.insertUserLoginInfo(login(2, 100, "a2@x.org", "pa"));
  dm.insertUserLoginInfo(login(3, 200, "b@x.org", "pb"));
  // The second argument is a profile id, not a login id: logins 1 and 2 share profile 100 and both
  // change, while login 3 of profile 200 keeps 0.
  dm.UpdateUserPreferredModule(2, 100);
  EXPECT_EQ(dm.getUserLoginInfo(1)->CatExamModuleId, 2);
  EXPECT_EQ(dm.getUserLoginInfo(2)->CatExamModuleId, 2);
  EXPECT_EQ(dm.getUserLoginInfo(3)->CatExamModuleId, 0);
}

TEST_F(AccountRecordsTest, ALoginReadBackHasEveryStoredFieldAndItsPassword) {
  wire::UserLoginInfo record = login(7, 70, "Sara@Example.org", "Pw-1");
  record.ActivationCode = "A1B2";
  record.IsVerified = true;
  record.CatExamModuleId = 2;
  record.AuthenticationType = 2;
  record.SocialType = 1;
  record.SocialUserId = "fb-77";
  // Set only to show that the name is dropped: the login read back has an empty FullName.
  record.FullName = "not stored";
  dm.insertUserLoginInfo(record);
  auto read = dm.getUserLoginInfo(7);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Id, 7);
  EXPECT_EQ(read->UserProfileId, 70);
  EXPECT_EQ(read->Email, "Sara@Example.org");
  EXPECT_EQ(read->ActivationCode, "A1B2");
  EXPECT_TRUE(read->IsVerified);
  EXPECT_EQ(read->CatExamModuleId, 2);
  EXPECT_EQ(read->AuthenticationType, 2);
  EXPECT_EQ(read->SocialType, 1);
  EXPECT_EQ(read->SocialUserId, "fb-77");
  EXPECT_EQ(read->Password, "Pw-1");
  EXPECT_EQ(read->FullName, "");
  EXPECT_FALSE(dm.getUserLoginInfo(8).has_value());
}

TEST_F(AccountRecordsTest, NullColumnsOfALoginReadAsZeroAndEmpty) {
  // Raw SQL bypasses `insertUserLoginInfo`, which leaves real NULLs in the row and no entry in the
  // credential store. IsLastLogin has to be 1 here, or `getLastUserLoginInfo` would not find the
  // row.
  exec(
      "INSERT INTO UserLoginInfo (Id, UserProfileId, Email, ActivationCode, IsVerified, "
      "CatExamModuleId, IsLastLogin, AuthenticationType, SocialType, SocialUserId) "
      "VALUES (4, 40, 'n@x.org', '', 0, 0, 1, NULL, NULL, NULL)");
  auto last = dm.getLastUserLoginInfo();
  ASSERT_TRUE(last.has_value()) << logText();
  EXPECT_EQ(last->Id, 4);
  EXPECT_EQ(last->AuthenticationType, 0);
  EXPECT_EQ(last->SocialType, 0);
  EXPECT_EQ(last->SocialUserId, "");
  EXPECT_EQ(last->Password, "");
}

TEST_F(AccountRecordsTest, NullColumnsOfAProfileReadAsZeroAndEmpty) {
  exec("INSERT INTO UserProfile (Id) VALUES (40)");
  auto profile = dm.getUserProfile(40);
  ASSERT_TRUE(profile.has_value()) << logText();
  EXPECT_EQ(profile->FullName, "");
  EXPECT_EQ(profile->PhoneNo, "");
  EXPECT_EQ(profile->CurrentYearId, 0);
  EXPECT_EQ(profile->CurrInfoId, 0);
  EXPECT_FALSE(dm.getUserProfile(41).has_value());
}

TEST_F(AccountRecordsTest, AStoredValueOfTheWrongClassEndsTheReadWithWhatWasReadSoFar) {
  dm.insertUserLoginInfo(login(5, 50, "w@x.org", "never-logged"));
  // SQLite cannot turn 'two' into a number, so it keeps the text even in an integer column. Id and
  // Email are read before this column and survive; the module stays at its default 0 and the
  // password, fetched later, stays empty.
  exec("UPDATE UserLoginInfo SET CatExamModuleId = 'two' WHERE Id = 5");
  auto read = dm.getLastUserLoginInfo();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Id, 5);
  EXPECT_EQ(read->Email, "w@x.org");
  EXPECT_EQ(read->CatExamModuleId, 0);
  EXPECT_EQ(read->Password, "");  // not reached
  EXPECT_TRUE(logContains("CatExamModuleId")) << logText();
  EXPECT_FALSE(logText().find("never-logged") != std::string::npos);
}

TEST_F(AccountRecordsTest, PasswordsLiveInTheCredentialStoreNeverInTheFile) {
  dm.insertUserLoginInfo(login(9, 90, "p@x.org", "Unique-Secret-123"));
  // The key is derived from the login id, so storing login 9 again replaces its password. Both
  // passwords contain "Secret", which lets one search below cover the two of them.
  dm.insertUserLoginInfo(login(9, 90, "p@x.org", "Second-Secret-456"));
  EXPECT_EQ(tp.credentials.entries().at(DatabaseManager::passwordKey(9)), "Second-Secret-456");
  // Scanning the raw bytes finds a password in whatever table, column or leftover page it might
  // sit, which a query could miss.
  std::ifstream in(workingCopy(), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("Secret"), std::string::npos);
  EXPECT_EQ(logText().find("Secret"), std::string::npos);
}

// The second call meets an existing Id 3: the verified flag, activation code and password take the
// new values, but the address stays the one first stored.
TEST_F(AccountRecordsTest, StoringAnExistingLoginKeepsItsEmailAndUpdatesTheRest) {
  dm.insertUserLoginInfo(login(3, 30, "first@x.org", "a"));
  wire::UserLoginInfo again = login(3, 30, "changed@x.org", "b");
  again.IsVerified = true;
  again.ActivationCode = "XYZ";
  dm.insertUserLoginInfo(again);
  auto read = dm.getUserLoginInfo(3);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Email, "first@x.org");
  EXPECT_TRUE(read->IsVerified);
  EXPECT_EQ(read->ActivationCode, "XYZ");
  EXPECT_EQ(read->Password, "b");
}

// At most one login row is the last login, whatever sets the flag.
TEST_F(AccountRecordsTest, OnlyOneLoginIsEverTheLastLogin) {
  // One call on the manager and the flags expected right after it; `what` labels the step in a
  // failure message.
  struct Step {
    const char* what;
    std::function<void(DatabaseManager&)> run;
    const char* flags;
  };
  // The steps share one database, so each starts from the flags the previous one left and
  // reordering them changes the expected strings. A successful local sign-in moves the flag just
  // as storing does. Id 0 returns 0 without clearing the flag, and a wrong password for B leaves
  // it on A.
  const std::vector<Step> steps = {
      {"store A", [](DatabaseManager& m) { m.insertUserLoginInfo(login(1, 10, "a@x.org", "pa")); },
       "1=1 "},
      {"store B", [](DatabaseManager& m) { m.insertUserLoginInfo(login(2, 20, "b@x.org", "pb")); },
       "1=0 2=1 "},
      {"local sign-in A",
       [](DatabaseManager& m) { EXPECT_EQ(m.LocalAuthentication("a@x.org", "pa"), 1); },
       "1=1 2=0 "},
      {"B online again",
       [](DatabaseManager& m) { m.insertUserLoginInfo(login(2, 20, "b@x.org", "pb")); },
       "1=0 2=1 "},
      {"flag 0 changes nothing",
       [](DatabaseManager& m) { EXPECT_EQ(m.SetLAstLoginFlagByUserLoginInfoId(0), 0); },
       "1=0 2=1 "},
      {"flag A", [](DatabaseManager& m) { EXPECT_EQ(m.SetLAstLoginFlagByUserLoginInfoId(1), 1); },
       "1=1 2=0 "},
      {"failed local sign-in",
       [](DatabaseManager& m) { EXPECT_EQ(m.LocalAuthentication("b@x.org", "wrong"), 0); },
       "1=1 2=0 "},
  };
  for (const auto& step : steps) {
    step.run(dm);
    EXPECT_EQ(lastLoginFlags(), step.flags) << step.what;
  }
  EXPECT_EQ(dm.getLastUserLoginInfo()->Id, 1);
}

// `expected` is the Id of the login that must match, or 0 for no match.
struct LocalMatchCase {
  const char* typedEmail;
  const char* typedPassword;
  std::int64_t expected;
};
// GoogleTest picks this overload up by argument-dependent lookup to print the parameter; without
// it a failure would show the struct as raw bytes.
void PrintTo(const LocalMatchCase& c, std::ostream* os) {
  *os << "\"" << c.typedEmail << "\" / \"" << c.typedPassword << "\"";
}

// The fixture already derives from the GoogleTest base class, so only the parameter interface is
// added; `TestWithParam` would bring in that base a second time.
class LocalAuthenticationMatch : public AccountRecordsTest,
                                 public ::testing::WithParamInterface<LocalMatchCase> {};

TEST_P(LocalAuthenticationMatch, IgnoresEmailCaseNotPasswordCase) {
  dm.insertUserLoginInfo(login(21, 210, "Nour.Ali@Example.com", "Sesame-Open"));
  dm.insertUserLoginInfo(login(22, 220, "éclair@example.com", "Crème"));
  dm.insertUserLoginInfo(login(23, 230, "nopass@example.com", ""));
  // The inserts left login 23 flagged. Clearing the flag makes the count below depend on the
  // sign-in alone: one row after a match, none after a failure.
  exec("UPDATE UserLoginInfo SET IsLastLogin = 0");
  const auto& c = GetParam();
  EXPECT_EQ(dm.LocalAuthentication(c.typedEmail, c.typedPassword), c.expected);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM UserLoginInfo WHERE IsLastLogin = 1"),
            c.expected != 0 ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalAuthenticationMatch,
    ::testing::Values(LocalMatchCase{"Nour.Ali@Example.com", "Sesame-Open", 21},
                      LocalMatchCase{"nour.ali@example.com", "Sesame-Open", 21},
                      LocalMatchCase{"NOUR.ALI@EXAMPLE.COM", "Sesame-Open", 21},
                      LocalMatchCase{"nour.ali@example.com", "sesame-open", 0},
                      LocalMatchCase{"nour.ali@example.com", "SESAME-OPEN", 0},
                      LocalMatchCase{"nour.ali@example.com", "Sesame-Ope", 0},
                      LocalMatchCase{"nour.ali@example.com", "Sesame-Open!", 0},
                      LocalMatchCase{"nour.ali@example.co", "Sesame-Open", 0},
                      LocalMatchCase{"ÉCLAIR@example.com", "Crème", 0},
                      LocalMatchCase{"éclair@EXAMPLE.com", "Crème", 22},
                      LocalMatchCase{"éclair@example.com", "CRÈME", 0},
                      LocalMatchCase{"nopass@example.com", "", 0},
                      LocalMatchCase{"%", "Sesame-Open", 0}));

TEST_F(AccountRecordsTest, ALoginWithoutAStoredPasswordNeverMatchesLocally) {
  dm.insertUserLoginInfo(login(31, 310, "gone@x.org", "was-here"));
  // Removes only the credential and keeps the row, so the email still matches. A missing password
  // must not count as equal to an empty typed one.
  tp.credentials.remove(DatabaseManager::passwordKey(31));
  EXPECT_EQ(dm.LocalAuthentication("gone@x.org", ""), 0);
  EXPECT_EQ(dm.LocalAuthentication("gone@x.org", "was-here"), 0);
}

TEST_F(AccountRecordsTest, SocialMatchIsExactOnIdAndNetwork) {
  wire::UserLoginInfo social = login(41, 410, "s@x.org", "social-pw");
  social.AuthenticationType = 2;
  social.SocialType = 2;
  social.SocialUserId = "G-1234";
  dm.insertUserLoginInfo(social);
  dm.insertUserLoginInfo(login(42, 420, "plain@x.org", "p"));

  auto found = dm.LocalSocialUserIdAuthentication("G-1234", 2);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Id, 41);
  EXPECT_EQ(found->Email, "s@x.org");
  EXPECT_EQ(found->Password, "social-pw");
  EXPECT_EQ(found->UserProfileId, 0);  // only Id, Email and the password
  // Each of these two lookups changes one thing: first the letter case of the id, then the network
  // number.
  EXPECT_FALSE(dm.LocalSocialUserIdAuthentication("g-1234", 2).has_value());
  EXPECT_FALSE(dm.LocalSocialUserIdAuthentication("G-1234", 1).has_value());
  // E-mail accounts hold an empty social id: it must not find them.
  EXPECT_FALSE(dm.LocalSocialUserIdAuthentication("", 0).has_value());
}

struct VerificationCase {
  const char* name;
  bool signedIn;
  const char* verified;  // IsVerified of logins 1, 2, 3 afterwards
};
void PrintTo(const VerificationCase& c, std::ostream* os) {
  *os << c.name;
}

class VerificationStatus : public AccountRecordsTest,
                           public ::testing::WithParamInterface<VerificationCase> {};

// Logins 1 and 2 belong to profile 10, so signing in as login 1 verifies both and gives "110".
// Without a sign-in nothing changes, although login 3, stored last, carries the last-login flag:
// that flag does not stand for a session.
TEST_P(VerificationStatus, MarksOnlyTheSignedInAccountsLogins) {
  dm.insertUserLoginInfo(login(1, 10, "a@x.org", "a"));
  dm.insertUserLoginInfo(login(2, 10, "a-other@x.org", "a"));
  dm.insertUserLoginInfo(login(3, 30, "b@x.org", "b"));
  if (GetParam().signedIn) signIn(1, 10);
  dm.UpdateUserVerificationStatus(true);
  std::string verified;
  for (const auto& row : query("SELECT IsVerified FROM UserLoginInfo ORDER BY Id"))
    verified += row[0];
  EXPECT_EQ(verified, GetParam().verified);
}

// The generator uses `name` as the test name suffix, so names must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, VerificationStatus,
                         ::testing::Values(VerificationCase{"SignedIn", true, "110"},
                                           VerificationCase{"NobodySignedIn", false, "000"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountRecordsTest, PasswordChangeReplacesOnlyTheSignedInLoginsPassword) {
  dm.insertUserLoginInfo(login(1, 10, "a@x.org", "old-a"));
  dm.insertUserLoginInfo(login(2, 20, "b@x.org", "old-b"));
  // With no one signed in there is no login to change, so the call must leave stored passwords
  // alone. The final check on login 2 covers this call as well as the next.
  dm.UpdateUserPassword("nobody-signed-in");
  EXPECT_EQ(dm.getUserLoginInfo(1)->Password, "old-a");
  signIn(1, 10);
  dm.UpdateUserPassword("new-a");
  EXPECT_EQ(dm.getUserLoginInfo(1)->Password, "new-a");
  EXPECT_EQ(dm.getUserLoginInfo(2)->Password, "old-b");
}

TEST_F(AccountRecordsTest, SocialDataAndPasswordGoToRowsWithExactlyThatEmail) {
  dm.insertUserLoginInfo(login(1, 10, "same@x.org", "a"));
  dm.insertUserLoginInfo(login(2, 10, "same@x.org", "a"));
  dm.insertUserLoginInfo(login(3, 30, "SAME@x.org", "c"));
  wire::UserLoginInfo update;
  update.Email = "same@x.org";
  update.AuthenticationType = 2;
  update.SocialType = 1;
  update.SocialUserId = "fb-9";
  update.Password = "from-server";
  dm.UpdateSocialDataAndPasswordByEmail(update);
  for (std::int64_t id : {1, 2}) {
    auto read = dm.getUserLoginInfo(id);
    EXPECT_EQ(read->SocialUserId, "fb-9");
    EXPECT_EQ(read->AuthenticationType, 2);
    EXPECT_EQ(read->Password, "from-server");
  }
  EXPECT_EQ(dm.getUserLoginInfo(3)->SocialUserId, "");
  EXPECT_EQ(dm.getUserLoginInfo(3)->Password, "c");
}

TEST_F(AccountRecordsTest, AProfileIsInsertedOnceAndUpdatedAfterwards) {
  wire::UserProfile profile;
  profile.Id = 77;
  profile.FullName = "ليلى";
  profile.CurrentYearId = 3;
  dm.insertUserProfile(profile);
  profile.FullName = "ليلى أحمد";
  profile.PhoneNo = "0500000000";
  // The same Id 77 turns this second call into an update: the count stays 1, and the new name and
  // phone number replace the old values.
  dm.insertUserProfile(profile);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM UserProfile WHERE Id = 77"), "1");
  auto read = dm.getUserProfile(77);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->FullName, "ليلى أحمد");
  EXPECT_EQ(read->PhoneNo, "0500000000");
  EXPECT_EQ(read->CurrentYearId, 3);
}

// A login and its password land together or not at all.
TEST_F(AccountRecordsTest, AFailingPasswordWriteLeavesNoLoginRow) {
  dm.insertUserLoginInfo(login(1, 10, "a@x.org", "a"));
  // Writes fail only during the second insert, so login 1 is stored normally beforehand. Storing
  // login 2 would take the flag from login 1; "1=1 " therefore shows that the flag change was
  // undone along with the new row.
  tp.credentials.setFailWrites(true);
  dm.insertUserLoginInfo(login(2, 20, "b@x.org", "b-secret"));
  tp.credentials.setFailWrites(false);
  EXPECT_FALSE(dm.getUserLoginInfo(2).has_value());
  EXPECT_EQ(lastLoginFlags(), "1=1 ");
  EXPECT_TRUE(logContains("insertUserLoginInfo")) << logText();
  EXPECT_EQ(logText().find("b-secret"), std::string::npos);
}

TEST_F(AccountRecordsTest, AFailingStatementLeavesThePasswordAsItWas) {
  dm.insertUserLoginInfo(login(1, 10, "a@x.org", "before"));
  // An UPDATE OF trigger fires when the column is named in the SET clause, whether or not its
  // value changes. RAISE(ABORT) then fails the statement with this text, which is expected in the
  // log.
  exec(
      "CREATE TRIGGER RefuseUpdate BEFORE UPDATE OF SocialUserId ON UserLoginInfo "
      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  // Both ids are 0 because the update finds its rows by email alone.
  wire::UserLoginInfo update = login(0, 0, "a@x.org", "after");
  update.SocialUserId = "x";
  dm.UpdateSocialDataAndPasswordByEmail(update);
  EXPECT_EQ(dm.getUserLoginInfo(1)->Password, "before");
  EXPECT_TRUE(logContains("refused by the test"));
}

TEST_F(AccountRecordsTest, AFailingSecondStatementUndoesTheFirst) {
  // The module preference is written first, then the login rows; the second
  // statement fails, so the preference must stay as it was.
  dm.insertUserLoginInfo(login(1, 10, "a@x.org", "a"));
  // SQLite triggers run once per affected row, so the login of profile 10 is needed: with no
  // matching row the update would succeed and nothing would be undone. A preference that was not
  // rolled back would read "2".
  exec(
      "CREATE TRIGGER RefuseModule BEFORE UPDATE OF CatExamModuleId ON UserLoginInfo "
      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  dm.UpdateUserPreferredModule(2, 10);
  EXPECT_EQ(dm.getUserPreference(2)->Value, "0");
  EXPECT_TRUE(logContains("UpdateUserPreferredModule: refused by the test")) << logText();
}

}  // namespace
}  // namespace zaviro::db::testing
