// Every message text against tests/fixtures/messages.tsv, byte for byte: a
// space dropped, doubled or moved, or a letter changed, fails here and names
// the member.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/MessageTexts.h"

namespace zaviro::core {
namespace {

// Holds the address of the text, not a copy, so the table does not depend on the strings being
// constructed before it; they are read only once the test runs.
struct TextRow {
  const char* member;
  const std::string* text;
};

// Builds the name and the address from one token, so they cannot drift apart: TEXT(MyScore) gives
// "MyScore" and &MessageTexts::MyScore. A name that is no member does not compile.
#define TEXT(name)             \
  TextRow {                    \
#name, &MessageTexts::name \
  }

// One row per member of MessageTexts; a new text gets its row here and in
// messages.tsv.
const TextRow kTexts[] = {
    TEXT(NO_REcomendation_Exist),
    TEXT(Provide_Email_Password),
    TEXT(Invalid_Email_Address),
    TEXT(NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE),
    TEXT(Video_Not_Playing_Message),
    TEXT(NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE),
    TEXT(COMMING_SOON_MESSAGE),
    TEXT(User_Registration_Provide_Email),
    TEXT(User_Registration_Provide_Password),
    TEXT(User_Registration_Confirm_Password),
    TEXT(User_Registration_Provide_Fullname),
    TEXT(Invalid_User_Registration_Fullname_Entered),
    TEXT(PasswordMisMatch),
    TEXT(Whole_Lessaon_Video_Not_Found),
    TEXT(Objective_Video_Not_Found),
    TEXT(Provide_Valid_Video),
    TEXT(NewOldPasswordShouldDiff),
    TEXT(ApplicationLogOutMessage),
    TEXT(UserEmailExists),
    TEXT(UserEmailExistsOnFacebookMessage1),
    TEXT(UserEmailExistsOnFacebookMessage2),
    TEXT(AlmostDoneMessage),
    TEXT(AlmostDoneMessageDetail),
    TEXT(VerificationSuccessfulDetail),
    TEXT(InvalidPassword),
    TEXT(InvalidCode),
    TEXT(InvalidLevel),
    TEXT(InvalidEmail),
    TEXT(SocialUserCannotUseForgotPassword),
    TEXT(ExamAttemptInProgress),
    TEXT(ErrorOccurMessage),
    TEXT(SQLExceptionMessage),
    TEXT(EmailIsEmptyMessage),
    TEXT(SubjectNotIncluded),
    TEXT(ExamAlreadyUnlockedMessage),
    TEXT(ExamAlreadyGenereatedMessage),
    TEXT(ExamAttemptInProgressMessage),
    TEXT(ExamCompletedMessage),
    TEXT(EmptyParameters),
    TEXT(QudratEndStageConfirmationMessage),
    TEXT(QudratStartStageNotCompleatedMessage),
    TEXT(QudratStartStageCompleateMessage),
    TEXT(InvalidLoginMessage),
    TEXT(ExamModuleChooseMessage),
    TEXT(SocialUsersNotAllowedToChangeProfilePasswordMessage),
    TEXT(Level_Attempt_not_available),
    TEXT(MyScore),
    TEXT(TopScore),
    TEXT(Alert_Dialog_Heading),
    TEXT(Error_Dialog_Heading),
    TEXT(Attempt_Heading_Text),
    TEXT(Enter_Verification_Code),
    TEXT(Invalid_Verification_Code),
    TEXT(StartExam_Line1_Text),
    TEXT(StartExam_Line1_Sub1_Text),
    TEXT(StartExam_Line1_Sub2_Text),
    TEXT(StartExam_Line1_Sub3_Text),
    TEXT(StartExam_Review_Note_Text),
    TEXT(Qudrat_Stage_Level_Description),
    TEXT(StartExam_Miniute_Title),
    TEXT(Minute_Heading),
    TEXT(Second_Heading),
    TEXT(PasswordNotChanged),
    TEXT(InvalidOldPassword),
    TEXT(EnterCurrentPassword),
    TEXT(EnterNewPassword),
    TEXT(ReEnterNewPassword),
    TEXT(ExamResultDateHeading),
    TEXT(FailedtoInitializetheFacebookSDK),
    TEXT(GoogleLoginCancelMessage),
    TEXT(SocialSignInRefusedMessage),
    TEXT(BrowserNotOpenedMessage),
    TEXT(Password_Changed_Successfully),
    TEXT(UserEmailExistsOnGoogleMessage1),
    TEXT(UserEmailExistsOnGoogleMessage2),
    TEXT(Qudrat_Start_Stage_Description),
    TEXT(Qudrat_Kami_Description),
    TEXT(Qudrat_Lafzi_Description),
    TEXT(Qudrat_End_Stage_Description),
    TEXT(Qudrat_Stage_Description),
    TEXT(SessionEndedMessage),
    TEXT(SummaryListCutMessage),
    TEXT(DamagedDatabaseReplacedMessage),
    TEXT(ExamNotStoredMessage),
};

#undef TEXT

// Problems are collected rather than ending the read, so one run reports every bad line.
struct Catalogue {
  std::map<std::string, std::string> texts;
  std::vector<std::string> errors;  // malformed or repeated lines
};

// "Member<TAB>"text"" per line; "#" starts a comment line.
Catalogue readCatalogue() {
  Catalogue catalogue;
  const std::string path = std::string(ZAVIRO_TEST_FIXTURES_DIR) + "/messages.tsv";
  // Binary mode keeps the bytes as stored. With CRLF line ends a '\r' would stay behind the
  // closing quote and the line would count as malformed.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    catalogue.errors.push_back(path + ": cannot be opened");
    return catalogue;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counts skipped lines too, so the reported number matches the one an editor shows.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = "messages.tsv:" + std::to_string(number);
    const auto tab = line.find('\t');
    // The shortest valid line has a tab and two quotes after the name: MyScore with an empty text
    // has its tab at 7 and size 10, exactly tab + 3. A lone quote gives size 9 and is refused;
    // otherwise it would pass as both opening and closing quote. The npos test must come first,
    // since the others compute with tab.
    if (tab == std::string::npos || line.size() < tab + 3 || line[tab + 1] != '"' ||
        line.back() != '"') {
      catalogue.errors.push_back(where + ": not Member<TAB>\"text\"");
      continue;
    }
    const std::string member = line.substr(0, tab);
    // Drops the tab and both outer quotes. For MyScore, a tab and "ab", the size is 12 and the tab
    // is at 7, so 2 characters are taken from position 9. Quotes inside the text stay as they are,
    // with no escaping.
    const std::string text = line.substr(tab + 2, line.size() - tab - 3);
    // emplace keeps the first entry when a name repeats, so the comparison uses the earlier line
    // and the later one becomes an error.
    if (!catalogue.texts.emplace(member, text).second)
      catalogue.errors.push_back(where + ": " + member + " is listed twice");
  }
  return catalogue;
}

// The bytes, so that a space or a look-alike letter shows.
std::string bytes(const std::string& text) {
  std::string out;
  // Room for two hex digits, a space and the terminating null.
  char buffer[4];
  // Unsigned matters: a negative char would widen to something like FFFFFFD9 and be cut off by the
  // buffer. "نص" comes out as "D9 86 D8 B5 ".
  for (unsigned char c : text) {
    std::snprintf(buffer, sizeof buffer, "%02X ", c);
    out += buffer;
  }
  return out;
}

// Checks both directions: each row of kTexts needs an equal line in the catalogue, and each
// catalogue line needs a row.
TEST(MessageTexts, EveryTextIsTheCataloguesByteForByte) {
  const Catalogue catalogue = readCatalogue();
  // Not fatal, so the lines that did parse are still compared.
  EXPECT_EQ(catalogue.errors, std::vector<std::string>{});
  // Fatal, because an empty catalogue would only repeat the same failure for every row.
  ASSERT_FALSE(catalogue.texts.empty());
  std::map<std::string, bool> seen;
  for (const TextRow& row : kTexts) {
    // Marked before the lookup; the last loop asks only whether the key is present, not for its
    // value.
    seen[row.member] = true;
    const auto found = catalogue.texts.find(row.member);
    if (found == catalogue.texts.end()) {
      // Reports the row and moves on, as there is no entry to compare with.
      ADD_FAILURE() << row.member << " has no line in messages.tsv";
      continue;
    }
    EXPECT_EQ(*row.text, found->second) << row.member << "\n  code:      " << bytes(*row.text)
                                        << "\n  catalogue: " << bytes(found->second);
  }
  // Catches what the first loop cannot see: a catalogue line whose name is misspelt or whose row
  // was removed from kTexts.
  for (const auto& [member, text] : catalogue.texts)
    EXPECT_TRUE(seen.count(member)) << member << " is in messages.tsv but is no member";
}

}  // namespace
}  // namespace zaviro::core
