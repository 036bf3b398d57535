// Every screen layout loads cleanly in the real window, has every element its
// controllers look up, starts with the right things hidden, and its controls
// call the actions the controllers answer. A picture of each screen goes to
// the build tree.
#include <QQuickWindow>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "GuiFixture.h"

namespace zaviro::testsupport {
namespace {

// One tappable element and the call its tap must produce. The tap has to be possible right after
// opening, so a button inside a hidden dialog belongs in DialogCase instead.
struct Control {
  std::string element;
  std::string action;
  // Compared whole, in order and as text: "-260" has to match the layout's argument character for
  // character. An empty list means that the action must arrive without arguments, not that they
  // are ignored.
  std::vector<std::string> args;
};

// One row of the table, describing a screen just after it opens. ScreenLayout opens the screen
// once and goes through the lists in turn: look-ups, hidden elements, a picture, then the taps.
struct ScreenExpectation {
  // Serves as the name to open, the picture's file name, the test's name suffix and the stem of
  // the screen's file, so its spelling and letter case must match the file: "zaviroLogin" but
  // "ZaviroLoginOptions".
  std::string screen;
  std::vector<std::string> elements;         // looked up by the controllers
  // Each name is looked up again for this check, so it must exist on the screen as well as be
  // invisible. A name that is absent fails; it does not count as hidden.
  std::vector<std::string> hiddenAtOpening;  // hidden by the layout itself
  // Tapped in the order given, all on the same opening of the screen, so no tap may hide or cover
  // a control that comes later in the list.
  std::vector<Control> controls;             // a tap calls this action
};

// What the account dialogs and the screen loader need on every screen that
// carries them.
const std::vector<std::string> kDialogElements = {"MessageDialoge",
                                                  "txtUserMessage",
                                                  "txtAlertHeading",
                                                  "btnAlert",
                                                  "ConfirmationMessageDialoge",
                                                  "ConfirmationUserMessage",
                                                  "ConfirmationMessageHeading",
                                                  "AsyncLoader",
                                                  "SceneLoadingBar"};
// The part of kDialogElements that must be invisible at opening. Screens with more hidden elements
// add theirs through with(); screens that carry fewer dialogs spell out their own list.
const std::vector<std::string> kDialogsHidden = {"MessageDialoge", "ConfirmationMessageDialoge",
                                                 "AsyncLoader"};

// Returns the names of `a` followed by those of `b`. `a` is taken by value, so the caller's list
// stays unchanged and shared lists such as kDialogElements can be reused in many rows. Duplicates
// are kept, which only means that a name is looked up twice. For example, with({"txtError"},
// kDialogsHidden) gives four names.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The four elements of each of the nine subject rows.
std::vector<std::string> subjectRowElements() {
  // Names are built as prefix plus part, nine prefixes by four parts, so 36 in all. "Algebra_" and
  // "ResultFillBar" give "Algebra_ResultFillBar". The prefixes carry their own trailing underscore
  // and their uneven capitals, and look-ups need both exactly as written.
  std::vector<std::string> names;
  for (const char* prefix :
       {"Verbal_Symmetry_", "Complete_Sentences_", "Contextual_error_", "Reading_comprehension_",
        "Link_and_difference_oddity_", "Algebra_", "Math_", "Number_", "Statistic_"}) {
    for (const char* part : {"Heading", "ResultFillBar", "ResultPercentage", "SubjectDetail"})
      names.push_back(std::string(prefix) + part);
  }
  return names;
}

// The table is built on the first call and shared afterwards by the parameterised tests and by
// ScreenTable. A new screen needs a row here, or CoversEveryScreenFile fails. Rows use
// kDialogElements only where the screen has all of those names: RegisterUser, for one, lists its
// dialog names itself, without ConfirmationUserMessage and ConfirmationMessageHeading.
const std::vector<ScreenExpectation>& expectations() {
  static const std::vector<ScreenExpectation> table = {
      {"Loading", {"FillBar", "Percentage", "txtError"}, {"txtError"}, {}},
      {"ZaviroLoginOptions",
       kDialogElements,
       kDialogsHidden,
       {{"btnLoginWithEmail", "NavigateToLogin", {}},
        {"btnRegisterUser", "NavigateToRegisterUser", {}},
        {"btnFacebook", "BtnFacebook_Login_Click", {}},
        {"btnGoogle", "BtnGoogle_SignIn_Click", {}}}},
      {"zaviroLogin",
       with({"txtUserName", "UserName", "Password", "chkFillLoginCheckBox"}, kDialogElements),
       kDialogsHidden,
       {{"btnLogin", "AuthenticateUser", {}},
        {"btnForgotPassword", "NavigateToForgotPassword", {}},
        {"btnRegister", "NavigateToRegisterPage", {"zaviroLogin"}},
        {"btnLoginOptions", "NavigateToZaviroLoginOptionPage", {}},
        {"chkFillLoginCheckBox", "FillLoginCheckBoxChange", {}},
        {"btnFacebook", "BtnFacebook_Login_Click", {}},
        {"btnGoogle", "BtnGoogle_SignIn_Click", {}}}},
      {"ZaviroExams",
       with({"txtError"}, kDialogElements),
       with({"txtError"}, kDialogsHidden),
       {{"btnQudrat", "Navigate_To_Qudrat_Stages", {}},
        {"btnTahsili", "Navigate_To_Tehsili_Stages", {}},
        {"btnQueastionOfTheDay", "QueastionOfTheDay", {"ZaviroExams"}},
        {"btnUserProfile", "DisplayUserProfile", {"ZaviroExams"}},
        {"btnLogout", "confirmLogout", {}},
        {"btnBack", "NavigateToBackScene", {"ZaviroExams"}}}},
      // The account screens.
      {"RegisterUserOptions",
       kDialogElements,
       kDialogsHidden,
       {{"btnBack", "NavigateToLogin", {}},
        {"btnRegisterWithEmail", "NavigateToRegisterPage", {"RegisterUserOptions"}},
        {"btnFacebook", "BtnFacebook_Login_Click", {}},
        {"btnGoogle", "BtnGoogle_SignIn_Click", {}},
        {"btnHaveAccount", "NavigateToLogin", {}}}},
      {"RegisterUser",
       {"txtFullName", "txtUserName", "UserName", "Password", "txtPassword", "ConfirmPassword",
        "txtConfirmPassword", "MaleOption", "FemaleOption", "UpdateAccountUserMessage1",
        "UpdateAccountUserMessage2", "btnConvertContinue", "btnConvertCancel",
        // its question dialog is the account conversion
        "MessageDialoge", "txtUserMessage", "txtAlertHeading", "btnAlert",
        "ConfirmationMessageDialoge", "AsyncLoader", "SceneLoadingBar"},
       kDialogsHidden,
       {{"btnBack", "NavigateBackToRegisterPageReferral", {}},
        {"MaleOption", "SelectMale", {}},
        {"FemaleOption", "SelectFemale", {}},
        {"btnRegister", "SubmitUserDetail", {}},
        {"btnHaveAccount", "NavigateToLogin", {}},
        {"btnOtherRegisterWays", "NavigateToExamResult", {}}}},
      {"VerifyUser",
       with({"VerificationTitle", "VerificationTitleDetail", "txtVerifyUser",
             "VerifyUserErrorMessage", "txtUserName"},
            kDialogElements),
       with({"VerifyUserErrorMessage"}, kDialogsHidden),
       {{"btnBack", "NavigateToLogin", {}},
        {"btnVerify", "VerifyUser", {}},
        {"btnUpdateEmail", "UpdateStudentEmail", {}}}},
      {"VerifyUserSuccessful",
       {"VerificationSuccessfullMessage", "MessageDialoge", "AsyncLoader", "SceneLoadingBar"},
       {"MessageDialoge", "AsyncLoader"},
       {{"btnGoToLogin", "NavigateToLogin", {}}}},
      {"ForgotPassword",
       with({"txtUserName", "UserName"}, kDialogElements),
       kDialogsHidden,
       {{"btnBack", "NavigateToLogin", {}},
        {"btnSendCode", "RecoverForgotPassword", {}},
        {"btnHaveCode", "HaveAccessCode", {}},
        {"btnBackToLogin", "NavigateToLogin", {}}}},
      {"ForgotPasswordVerifyCode",
       with({"txtVerifyAccessCode", "VerifyForgotPasswordAccessCodeErrorMessage"}, kDialogElements),
       with({"VerifyForgotPasswordAccessCodeErrorMessage"}, kDialogsHidden),
       {{"btnBack", "NavigateToForgotPassword", {}},
        {"btnConfirmCode", "ForgtPasswordAccessCode", {}},
        {"btnSendNewCode", "NavigateToForgotPassword", {}},
        {"btnBackToLogin", "NavigateToLogin", {}}}},
      {"CreateNewPassword",
       with({"NewPassword", "ConfirmPassword", "PasswordChangeMessageDialoge",
             "PasswordChangeMessage", "txtPasswordChangeHeading", "btnPasswordChangeContinue"},
            kDialogElements),
       with({"PasswordChangeMessageDialoge"}, kDialogsHidden),
       {{"btnSavePassword", "CreateNewPasswordAfterForgotPassword", {}}}},
      {"ChangeProfilePassword",
       with({"OldPassword", "NewPassword", "ConfirmPassword", "PasswordChangeMessageDialoge",
             "PasswordChangeMessage", "txtPasswordChangeHeading", "btnPasswordChangeContinue"},
            kDialogElements),
       with({"PasswordChangeMessageDialoge"}, kDialogsHidden),
       {{"btnBack", "NavigateBackFromProfile", {}}, {"btnChangePassword", "ChangePassword", {}}}},
      // Stage map, subject levels and the exam start.
      {"QudratStages",
       with({"txt_Active_Qudrat_Stage_Detail",
             "LevelStartScoreDetail",
             "LevelStartMyScore",
             "LevelStartTopScore",
             "LevelStartScoreOrientation",
             "StartExamInProgress",
             "LevelEndScoreDetail",
             "LevelEndMyScore",
             "LevelEndTopScore",
             "LevelEndScoreOrientation",
             "EndExamInProgress",
             "ScrollingContent",
             "MoveLeftButton",
             "MoveRightButton",
             "LevelDescription",
             "txtLevelDescription",
             "StageConfirmationDialog",
             "txtMessage",
             "MainErrorMessage",
             "txtError",
             "txt_Number_Level_Attempt_detail",
             "txt_Link_and_difference_oddity_Level_Attempt_detail"},
            kDialogElements),
       with({"LevelStartScoreDetail", "StartExamInProgress", "LevelEndScoreDetail",
             "EndExamInProgress", "LevelDescription", "StageConfirmationDialog", "MainErrorMessage",
             "txtError"},
            kDialogsHidden),
       {{"btnQudrat_StartStage", "Qudrat_StartStage", {}},
        {"btnQudrat_QuantitativeStage", "Qudrat_QuantitativeStage_Subjects", {}},
        {"btnQudrat_LinguisticsStage", "Qudrat_LinguisticsStage_Subjects", {}},
        {"MoveRightButton", "MoveContentRight", {"-260"}},
        {"MoveLeftButton", "MoveContentLeft", {"260"}},
        {"btnLogout", "confirmLogout", {}}}},
      {"Qudrat_Quantitative_Subjects",
       with({"txt_Number_Level_Attempt_detail", "txt_Algebra_Level_Attempt_detail",
             "txt_Statistics_Level_Attempt_detail", "txt_Mathematics_Level_Attempt_detail",
             "ScrollingContent", "txtError"},
            kDialogElements),
       with({"txtError"}, kDialogsHidden),
       {{"btnSubjectGeometry", "Navigate_To_QudratNumberSubjectLevels", {}},
        {"btnSubjectAlgebra", "Navigate_To_QudratAlgebraSubjectLevels", {}},
        {"btnSubjectStatistics", "Navigate_To_QudratStatisticsSubjectLevels", {}},
        {"btnSubjectArithmetic", "Navigate_To_MathSubjectLevels", {}},
        {"btnSubjectsBack", "Qudrat_Quantitative_BackButton", {}}}},
      {"Qudrat_Linguistics_Subjects",
       with({"txt_Verbal_Symmetry_Level_Attempt_detail",
             "txt_complete_sentences_Level_Attempt_detail",
             "txt_contextual_error_Level_Attempt_detail",
             "txt_reading_comprehension_Level_Attempt_detail",
             "txt_Link_and_difference_oddity_Level_Attempt_detail", "ScrollingContent", "txtError"},
            kDialogElements),
       with({"txtError"}, kDialogsHidden),
       {{"btnSubjectVerbalSymmetry", "Navigate_To_VerbalSymmetrySubjectLevels", {}},
        {"btnSubjectCompleteSentences", "Navigate_To_CompleteSentencesSubjectLevels", {}},
        {"btnSubjectContextualError", "Navigate_To_ContextualErrorSubjectLevels", {}},
        {"btnSubjectReadingComprehension", "Navigate_To_ReadingComprehensionSubjectLevels", {}},
        {"btnSubjectOddWord", "Navigate_To_AbnormalWordSubjectLevels", {}},
        {"btnSubjectsBack", "Qudrat_Linguistics_BackButton", {}}}},
      {"TehsiliStages",
       {"MessageDialoge", "AsyncLoader", "SceneLoadingBar"},
       {"MessageDialoge", "AsyncLoader"},
       {{"btnTehsiliBack", "Tehsili_Stages_BackButton", {}}}},
      {"QudratSubjectLevels",
       with(
           {"SubjectName", "LevelsContent", "ScrollingContent", "MoveLeftButton", "MoveRightButton",
            "LevelDescription", "txtLevelDescription", "LevelUnlockConfirmation", "LevelNo",
            "SubjectValue", "SubjectCategoryValue", "LevelUnlockSuccessConfirmation", "Level_No"},
           kDialogElements),
       with({"LevelDescription", "LevelUnlockConfirmation", "LevelUnlockSuccessConfirmation"},
            kDialogsHidden),
       {{"btnLevelDescription", "DisplayLevelDescription", {}},
        {"MoveRightButton", "MoveContentPane", {"-900"}},
        {"MoveLeftButton", "MoveContentPane", {"900"}},
        {"btnLevelsBack", "Navigate_To_Qudrat_BackStages", {}}}},
      {"StartExam",
       with({"MinuteHeading", "ExamMinutes", "MinuteHeadingTitle", "ReviewResultNote", "Line1Text",
             "Line2Text", "Line3Text", "Line4Text", "btnBeginYourJourny"},
            kDialogElements),
       kDialogsHidden,
       {{"btnBeginYourJourny", "StartExam", {}}, {"btnBackFromStart", "BackFromStartScene", {}}}},
      // The exam runs in its page; the screen only says it is loading.
      {"ExamConduction", {"txtExamLoading"}, {}, {}},
      // Its page covers it once loaded; meanwhile it waits and keeps a way back.
      {"QuestionOfTheDay",
       {"QuestionOfTheDayWaiting"},
       {},
       {{"btnQuestionOfTheDayBack", "backButton", {}}}},
      // Results
      {"ExamResult",
       with({"FillCircle", "ExamPercentage", "ExamResultDate", "ExamResultDateHeading",
             "ExamResultMainHeading", "ResultDetail", "btnDetails", "ShowDetailsButton",
             "btnBackButton"},
            kDialogElements),
       with({"ShowDetailsButton"}, kDialogsHidden),
       {{"btnDetails", "NavigateToExamSubjectDetail", {}},
        {"btnAnswers", "NavigateToExamAnswerPage", {}},
        {"btnRecommendations", "NavigateToRecomendationPage", {}},
        {"btnAllAttempts", "NavigateToAllAttempts", {}},
        {"btnBackButton", "NavigateToQudratStages", {}}}},
      {"ExamResultLevel",
       with({"FillCircle", "ExamPercentage", "ExamResultDate", "ExamResultDateHeading",
             "ExamResultMainHeading", "ResultDetail", "btnDetails", "ShowDetailsButton",
             "btnBackButton", "btnNextLevel"},
            kDialogElements),
       with({"ShowDetailsButton", "btnNextLevel"}, kDialogsHidden),
       {{"btnDetails", "NavigateToExamSubjectDetail", {}},
        {"btnAnswers", "NavigateToExamAnswerPage", {}},
        {"btnRecommendations", "NavigateToRecomendationPage", {}},
        {"btnAllAttempts", "NavigateToAllAttempts", {}},
        {"btnBackButton", "NavigateToQudratStages", {}}}},
      {"ExamResultWithOutDetailButton",
       with({"FillCircle", "ExamPercentage", "ExamResultDate", "ExamResultDateHeading",
             "ExamResultMainHeading", "ResultDetail", "btnBackButton"},
            kDialogElements),
       kDialogsHidden,
       {{"btnAnswers", "NavigateToExamAnswerPage", {}},
        {"btnRecommendations", "NavigateToRecomendationPage", {}},
        {"btnBackButton", "NavigateToExamSubjectDetail", {}}}},
      {"ExamResultSubjectWise",
       with(subjectRowElements(), with({"QuantitativeResultSection", "LinguisticsResultSection",
                                        "QuantitativeText", "LinguisticText"},
                                       kDialogElements)),
       kDialogsHidden,
       {{"btnQuantitativeTab", "DisplayStageResults", {"2"}},
        {"btnLinguisticTab", "DisplayStageResults", {"3"}},
        {"btnBackButton", "BackToExamResut", {}}}},
      {"ExamResultAnswers",
       with({"ExamResultDetailPanel", "ButtonsParentPanel", "ButtonsContentPanel",
             "SummaryButton_PreFeb_Controller", "Correct_Answers_Count", "NotCorrect_Answers_Count",
             "Skipped_Answers_Count"},
            kDialogElements),
       with({"ButtonsParentPanel", "SummaryButton_PreFeb_Controller"}, kDialogsHidden),
       {{"btnBackButton", "BackToExamResultPage", {}}}},
      {"Attempted_Queastion_Detail", kDialogElements, kDialogsHidden, {}},
      {"AllAttempts",
       with({"AllAttemptParentPanel", "AllAttemptPanel", "AllAttemptContentPanel", "ExamHeading",
             "ScrollMoveUp", "ScrollMoveDown", "Scrollbar", "AttemptsChart",
             "AllAttempts_PreFeb_Controller"},
            kDialogElements),
       with({"ExamHeading", "ScrollMoveUp", "ScrollMoveDown", "Scrollbar", "AttemptsChart"},
            kDialogsHidden),
       {{"btnBackButton", "BackToExamResultPage", {}}}},
      // Recommendations and the lesson video.
      {"ExamRecommendations",
       with({"RecommendationPanel", "RecommendationsParentPanel", "RecommendationContentPanel",
             "Recomendation_PreFeb_Controller", "ScrollMoveUp", "ScrollMoveDown", "Scrollbar"},
            kDialogElements),
       with({"ScrollMoveUp", "ScrollMoveDown", "Scrollbar", "Recomendation_PreFeb_Controller"},
            kDialogsHidden),
       {{"btnBackButton", "BackToExamResultPage", {}}}},
      {"RecommendationDetail",
       with({"ObjectiveTitle", "PageReference", "Attempted_Questions_Main_Panel",
             "Attempted_QuestionsContentPanel", "Attempted_Question_PreFeb_Controller",
             "ScrollMoveUp", "ScrollMoveDown", "Scrollbar"},
            kDialogElements),
       with({"ScrollMoveUp", "ScrollMoveDown", "Scrollbar", "Attempted_Question_PreFeb_Controller"},
            kDialogsHidden),
       {{"btnObjectiveVideo", "DisplayObjectiveVideo", {}},
        {"btnWholeLessonVideo", "DisplayWholeLessonVideo", {}},
        {"btnBackButton", "BackToExamRecommendations", {}}}},
      {"PlayRecommendationVideo",
       {"DisplayVideoRawImage", "VideoStatus", "VideoPreparingAnimation", "VideoLoader",
        "BottomBar", "PlayButton", "playIcon", "Progress", "ProgressBar", "Captions",
        "MessageDialoge", "txtUserMessage", "txtAlertHeading", "AsyncLoader", "SceneLoadingBar"},
       {"VideoPreparingAnimation", "Captions", "MessageDialoge", "AsyncLoader"},
       {{"PlayButton", "PlayPause", {}},
        {"btnStepForward", "StepForward", {}},
        {"btnStepBackward", "StepBackward", {}},
        {"btnMoveVideoToFirst", "MoveVideoToFirst", {}},
        {"btnBackButton", "BackToExamRecommendations", {}}}},
  };
  return table;
}

// Keeps failure messages to the screen's name. Without it GoogleTest would fall back to a raw dump
// of the whole row.
void PrintTo(const ScreenExpectation& e, std::ostream* os) {
  *os << e.screen;
}

class ScreenLayout : public GuiFixture, public ::testing::WithParamInterface<ScreenExpectation> {};

TEST_P(ScreenLayout, LoadsCleanlyWithItsElementsAndActions) {
  const ScreenExpectation& expected = GetParam();
  ASSERT_TRUE(openScreen(expected.screen)) << ::testing::PrintToString(warnings());
  // The whole list is compared, so the opening must raise exactly this one event. A layout that
  // opened or closed another screen while loading would add an entry and fail here.
  EXPECT_EQ(listener.events, std::vector<std::string>{"opened " + expected.screen});

  // A missing element is a non-fatal failure, so one run reports every name that the layout lacks.
  for (const auto& name : expected.elements) {
    EXPECT_NE(screens().find(name), nullptr) << expected.screen << " lacks " << name;
  }
  for (const auto& name : expected.hiddenAtOpening) {
    auto* element = screens().find(name);
    // Fatal, unlike the check above, because the next line dereferences the element.
    ASSERT_NE(element, nullptr) << name;
    EXPECT_FALSE(element->visible()) << name << " should start hidden";
  }

  // The picture is taken before any tap changes the screen.
  ASSERT_TRUE(processUntil([&] { return desktop->window().isExposed(); }));
  // The wait above matters because Qt does not render a window that is not exposed. The file takes
  // the screen's name, so Loading gives "Loading.png".
  EXPECT_TRUE(desktop->saveScreenshot(screenshotFolder() / (expected.screen + ".png")));

  for (const auto& control : expected.controls) {
    // Clearing before each tap makes the count of one below belong to this tap alone. A control
    // that fired twice, or set off a second action, would give two. The listener records the
    // actions and the screen stays open, which is what lets the next control be tapped.
    listener.actions.clear();
    ASSERT_TRUE(click(control.element)) << control.element << " is missing or hidden";
    ASSERT_EQ(listener.actions.size(), 1u) << control.element;
    EXPECT_EQ(listener.actions[0].name, control.action) << control.element;
    EXPECT_EQ(listener.actions[0].args, control.args) << control.element;
  }
  // Checked last so that it covers the opening, the look-ups, the picture and every tap. A layout
  // problem that only appears when a control is pressed is caught as well.
  EXPECT_TRUE(warnings().empty()) << ::testing::PrintToString(warnings());
}

// Makes one test per row, named after its screen. GoogleTest requires these names to be unique and
// made of letters, digits and underscores, so two rows for the same screen would be rejected.
INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenLayout, ::testing::ValuesIn(expectations()),
                         [](const auto& info) { return info.param.screen; });

// Compares both ways: a screen file without a row fails, and so does a row whose file was renamed
// or removed. As sets are compared, the order of the rows does not matter.
TEST(ScreenTable, CoversEveryScreenFile) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(ZAVIRO_SOURCE_UI_DIR) / "screens")) {
    // stem() drops the extension, so "Loading.qml" becomes "Loading", the form the table uses.
    // Other file types are passed over, and the iterator does not descend into subfolders.
    if (entry.path().extension() == ".qml") files.insert(entry.path().stem().string());
  }
  std::set<std::string> listed;
  for (const auto& e : expectations()) listed.insert(e.screen);
  EXPECT_EQ(files, listed) << "every screen file needs its row of expected names";
}

// Every item of the window's scene, the window's own root included.
std::size_t itemsInWindow(QQuickWindow& window) {
  // findChildren() searches the whole tree below the content item but leaves out the item it is
  // called on, hence the added one. The count is only meant for comparing the same window before
  // and after some work.
  return window.contentItem()->findChildren<QQuickItem*>().size() + 1;
}

// What the program does once its first screen shows: every screen and
// component (and the web view's) compiles without an error; the screens the
// window names are made once and the level items made ahead, all outside the
// window (nothing drawn, focused or read out); the first level list then
// takes those items; and a page opened afterwards loads as usual.
TEST_F(GuiFixture, TheWarmUpCompilesEveryScreenAndMakesTheFirstListAhead) {
  ASSERT_TRUE(openScreen("Loading"));
  // Item count and focus are recorded once Loading is open and before the warm-up starts. Both
  // must be the same afterwards, so nothing that changes the window on purpose may come between
  // here and those checks.
  const std::size_t before = itemsInWindow(desktop->window());
  QQuickItem* focused = desktop->window().activeFocusItem();
  desktop->warmUp();
  // As the program's frames do.
  ASSERT_TRUE(processUntil(
      [&] {
        // Each poll does both jobs of a frame, the host's update and the making of list items,
        // before asking whether the warm-up has finished. The budget is thirty seconds, twice that
        // of updateUntil, as every screen and component has to compile.
        screens().update();
        desktop->listItems().makeAhead(3);
        return desktop->warm();
      },
      30000));
  // The expected number is counted from the folders, so adding a screen or component needs no
  // change here. Both folders count towards screensReady(), despite its name. Files other than
  // .qml add nothing.
  std::size_t files = 0;
  for (const char* folder : {"screens", "components"}) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(ZAVIRO_SOURCE_UI_DIR) / folder))
      files += entry.path().extension() == ".qml" ? 1 : 0;
  }
  EXPECT_EQ(static_cast<std::size_t>(screens().screensReady()), files);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(warnings().empty()) << warnings().front();
  auto& pool = desktop->listItems();
  // Thirty items exist and none is taken: they were made in advance and are waiting. Thirty is
  // also the number of levels taken below, so the first list should need no item of its own.
  EXPECT_EQ(pool.created(), 30u);
  EXPECT_EQ(pool.inUse(), 0u);
  EXPECT_EQ(itemsInWindow(desktop->window()), before) << "the warm-up put something in the window";
  EXPECT_EQ(desktop->window().activeFocusItem(), focused);
  EXPECT_EQ(screens().currentScreen(), "Loading");

  // The real level list is its own: its elements are in the window, and its
  // thirty levels are the items made ahead.
  ASSERT_TRUE(openScreen("QudratSubjectLevels"));
  ASSERT_NE(item("SubjectName"), nullptr);
  // The warm-up made screens outside the window. This check makes sure that the element found by
  // name belongs to the opened screen and not to one of those.
  EXPECT_EQ(item("SubjectName")->window(), &desktop->window());
  // Takes Level1 to Level30 for the LevelsContent container. Each item must then be findable under
  // its given name, its inner parts under that name plus a suffix (Level7 gives "Level7Lock"), and
  // it must now be inside the window.
  for (int n = 1; n <= 30; ++n) {
    const std::string name = "Level" + std::to_string(n);
    ASSERT_NE(pool.takeNamed("LevelItem", "LevelsContent", name), nullptr) << name;
    ASSERT_NE(item(name + "Lock"), nullptr) << name;
    EXPECT_EQ(item(name)->window(), &desktop->window()) << name;
  }
  EXPECT_EQ(pool.created(), 30u) << "the first list made items of its own";
  // With `created` still at 30, thirty in use means that every item made ahead was handed out and
  // none was made anew.
  EXPECT_EQ(pool.inUse(), 30u);

  ASSERT_TRUE(openScreen("ExamConduction"));
  bool loaded = false;
  // The handler is set before the page is opened, so a page that loads quickly cannot finish
  // unnoticed. Each poll below calls deliver() before it reads the flag.
  desktop->webView().setLoadedHandler([&] { loaded = true; });
  desktop->webView().open("/Conduction/ExamConduction.html");
  EXPECT_TRUE(processUntil([&] {
    desktop->webView().deliver();
    return loaded;
  }));
}

// A screen counts as drawn only once a frame synchronised after it showed
// has been swapped. Here a frame of the old screen is swapped while the new
// one shows, and its notice reaches the GUI thread afterwards: it is not the
// new screen's drawing (the first-opening figures and the screenshots rest
// on this).
TEST_F(GuiFixture, AScreenIsDrawnOnlyByAFrameThatHoldsIt) {
  ASSERT_TRUE(openScreen("Loading"));
  // Atomic because with Qt's threaded rendering both signals are emitted on the render thread,
  // while the test reads the counts on the GUI thread.
  std::atomic<int> syncs{0}, swaps{0};
  // A direct connection runs the counter on the emitting thread at the moment of the signal. A
  // queued one would wait for the GUI thread's event loop, and the count would lag behind the
  // frames this test has to tell apart.
  auto synced = QObject::connect(
      &desktop->window(), &QQuickWindow::afterSynchronizing, &desktop->window(), [&] { ++syncs; },
      Qt::DirectConnection);
  auto swapped = QObject::connect(
      &desktop->window(), &QQuickWindow::frameSwapped, &desktop->window(), [&] { ++swaps; },
      Qt::DirectConnection);
  std::vector<std::pair<std::string, int>> drawn;  // screen, frames synchronised since it showed
  int syncsAtShow = 0;
  // Remembers how many frames had been synchronised when a screen showed. Each new showing
  // overwrites it, so the differences below are counted from the latest screen.
  QObject::connect(&desktop->screens(), &platform::QtScreenHost::screenShown,
                   [&] { syncsAtShow = syncs.load(); });
  QObject::connect(desktop.get(), &platform::QtDesktop::screenDrawn, [&](const QString& name) {
    // If five frames were synchronised when the screen showed and the count is still five here,
    // the difference is 0: the frame behind this notice cannot hold the screen. At six it is 1,
    // and a frame has taken the screen in.
    drawn.emplace_back(name.toStdString(), syncs.load() - syncsAtShow);
  });

  // A frame of the old screen: synchronised (the GUI thread waits for that),
  // then swapped by the render thread while the GUI thread handles nothing.
  const int syncsBefore = syncs.load(), swapsBefore = swaps.load();
  desktop->window().update();
  ASSERT_TRUE(processUntil([&] { return syncs.load() > syncsBefore; }));
  // The wait below spins instead of calling processUntil, which would handle events and with them
  // the swap notice that must still be pending when the new screen opens. yield() leaves the
  // processor to the render thread. The timer ends the wait after fifteen seconds, and the
  // assertion that follows then reports the missing swap.
  QElapsedTimer waited;
  waited.start();
  while (swaps.load() == swapsBefore && waited.elapsed() < 15000) std::this_thread::yield();
  ASSERT_GT(swaps.load(), swapsBefore);
  // The new screen shows before the old frame's swap notice is handled.
  ASSERT_TRUE(openScreen("zaviroLogin"));
  // Waits for the new screen's own entry. Entries for Loading may be in the list too, and they do
  // not end the wait.
  ASSERT_TRUE(processUntil([&] {
    return std::any_of(drawn.begin(), drawn.end(),
                       [](const auto& d) { return d.first == "zaviroLogin"; });
  }));
  // The render thread may go on emitting after the test has its answer, so both direct connections
  // are cut before the counters they write to go out of scope.
  QObject::disconnect(synced);
  QObject::disconnect(swapped);
  for (const auto& [name, framesSince] : drawn) {
    // Every entry for the new screen is checked, not just the first. Those of the old screen are
    // skipped, since its frames are not what this test is about.
    if (name == "zaviroLogin")
      EXPECT_GE(framesSince, 1) << "drawn by a frame from before it showed";
  }
}

// The loading dialog before any progress is known: its bar shows a running
// piece rather than an empty track, and a picture shows it.
TEST_F(GuiFixture, LoadingDialogBeforeAnyProgress) {
  ASSERT_TRUE(openScreen("QudratStages"));
  auto* bar = screens().find("SceneLoadingBar");
  ASSERT_NE(bar, nullptr);
  // Zero stands for progress not yet known, the state in which the dialog first appears. The value
  // is set before the dialog is made visible, so the first picture shows that state.
  bar->setValue(0);
  screens().find("AsyncLoader")->setVisible(true);
  ASSERT_TRUE(processUntil([&] { return desktop->window().isExposed(); }));
  EXPECT_TRUE(desktop->saveScreenshot(screenshotFolder() / "AsyncLoader-Waiting.png"));
  // The same dialog with a known value, saved under a second name so that the two states can be
  // compared side by side.
  bar->setValue(0.6);
  EXPECT_TRUE(desktop->saveScreenshot(screenshotFolder() / "AsyncLoader-Progress.png"));
}

// A whole score draws a whole ring, with no seam at its top.
TEST_F(GuiFixture, ResultRingAtAFullScore) {
  ASSERT_TRUE(openScreen("ExamResult"));
  auto* ring = screens().find("FillCircle");
  ASSERT_NE(ring, nullptr);
  // Image and fill are set by code, as the layout alone does not give a full score. 1.0 is the top
  // of the fill range, the one value at which the two ends of the ring meet.
  ring->setImage("GreenCircleSprite");
  ring->setFillAmount(1.0);
  platform::setText(screens().find("ExamPercentage"), "١٠٠ %");
  // The ring's canvas paints on a later frame: wait for a few to be drawn.
  int drawn = 0;
  auto counter =
      QObject::connect(&desktop->window(), &QQuickWindow::frameSwapped, [&] { ++drawn; });
  // Each poll asks for another frame, because Qt Quick does not redraw a scene in which nothing
  // changes, and the count might otherwise stop short of three.
  ASSERT_TRUE(processUntil([&] {
    desktop->window().update();
    return drawn >= 3;
  }));
  QObject::disconnect(counter);
  EXPECT_TRUE(desktop->saveScreenshot(screenshotFolder() / "ResultRing-Full.png"));
}

// The dialog buttons are only reachable once their dialog shows.
struct DialogCase {
  // The element made visible by the test, and also the name of the picture. The two confirmation
  // rows share a dialog and therefore write to the same file.
  std::string dialog;
  // Must be out of reach while the dialog is hidden. It also names the test, so each button can
  // have only one row.
  std::string button;
  // The full action name, compared as one string. A name may carry a controller prefix with a dot:
  // that is what tells the confirmation dialog's closing action apart from the plain
  // CloseUserMessage.
  std::string action;
};

void PrintTo(const DialogCase& c, std::ostream* os) {
  *os << c.dialog << "/" << c.button;
}

class DialogButtons : public GuiFixture, public ::testing::WithParamInterface<DialogCase> {};

// Taps the same button twice, before and after its dialog is made visible. Only the second tap may
// succeed, and only one action may reach the listener. The dialogs are tried on zaviroLogin, which
// carries both.
TEST_P(DialogButtons, CallTheirActionOnceShown) {
  const DialogCase& c = GetParam();
  ASSERT_TRUE(openScreen("zaviroLogin"));
  EXPECT_FALSE(click(c.button)) << "a hidden dialog's button cannot be tapped";
  platform::setText(screens().find("txtAlertHeading"), "تنبيه");
  platform::setText(screens().find("txtUserMessage"), "يرجى إدخال البريد الإلكتروني وكلمة المرور");
  platform::setText(screens().find("ConfirmationUserMessage"), "هل تريد تسجيل الخروج؟");
  screens().find(c.dialog)->setVisible(true);
  EXPECT_TRUE(desktop->saveScreenshot(screenshotFolder() / (c.dialog + ".png")));
  ASSERT_TRUE(click(c.button));
  // The actions are not cleared after the first tap, so the count of one also covers it: had that
  // tap reached the hidden button after all, there would be two.
  ASSERT_EQ(listener.actions.size(), 1u);
  EXPECT_EQ(listener.actions[0].name, c.action);
}

// Named after the button and not the dialog, because ConfirmationMessageDialoge appears in two
// rows and GoogleTest needs unique names.
INSTANTIATE_TEST_SUITE_P(
    BothDialogs, DialogButtons,
    ::testing::Values(DialogCase{"MessageDialoge", "btnAlert", "CloseUserMessage"},
                      DialogCase{"ConfirmationMessageDialoge", "btnConfirmYes",
                                 "ConfirmYesClickedMessage"},
                      DialogCase{"ConfirmationMessageDialoge", "btnConfirmNo",
                                 "ConfirmationUserMessage_Controller.CloseUserMessage"}),
    [](const auto& info) { return info.param.button; });

}  // namespace
}  // namespace zaviro::testsupport
