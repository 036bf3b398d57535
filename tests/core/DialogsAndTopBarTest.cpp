/*
 * Drives the message dialog, the confirmation dialog and the top bar buttons through a headless
 * app running on small screens written to a temporary folder. A test puts a user or result flags
 * into the app's shared global state, starts a screen and taps a button. It then reads back
 * element texts, visibility, the current screen and that same global state. Screen changes take
 * effect only as frames run, so a test runs a frame or advances time before it checks where the
 * app went.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/DisplayUserMessage_Controller.h"
#include "core/ScreenNames.h"
#include "support/TestApp.h"

namespace zaviro::core {
namespace {

// A screen with the two dialogs, the loader and a top bar, and one without a
// dialog button; written for these tests so that they do not depend on the
// program's layouts.
class DialogsAndTopBarTest : public ::testing::Test {
 protected:
  // Writes the screens first and builds the app on their folder last. Each ofstream is a temporary
  // that closes at the end of its statement, so its file is complete before the next step.
  void SetUp() override {
    ui_ = std::make_unique<testsupport::TempFolder>();
    std::filesystem::create_directories(*ui_ / "screens");
    std::filesystem::create_directories(*ui_ / "components");
    // Shared by the screens through "Dialogs {}". Both dialogs start hidden, so a later visible
    // state must come from the code under test. The object names are the ones the tests look up.
    std::ofstream(*ui_ / "components" / "Dialogs.qml") << R"(
Item {
  Item { objectName: "MessageDialoge"; visible: false
    Text { objectName: "txtAlertHeading" } Text { objectName: "txtUserMessage" }
    Button { objectName: "btnAlert"; action: "DisplayUserMessage_Controller.CloseUserMessage" } }
  Item { objectName: "ConfirmationMessageDialoge"; visible: false
    Text { objectName: "ConfirmationMessageHeading" } Text { objectName: "ConfirmationUserMessage" }
    Button { objectName: "btnYes"; action: "ConfirmYesClickedMessage" }
    Button { objectName: "btnNo"; action: "ConfirmationUserMessage_Controller.CloseUserMessage" } }
})";
    // The Back button carries "Previous" as its target, which lets the Back tests tell this
    // argument apart from the scene kept in global state.
    std::ofstream(*ui_ / "screens" / "WithTopBar.qml") << R"(
Item { Dialogs {}
  Item { objectName: "AsyncLoader"; visible: false } Slider { objectName: "SceneLoadingBar" }
  Button { objectName: "btnQotd"; action: "QueastionOfTheDay"; actionArgs: ["WithTopBar"] }
  Button { objectName: "btnBack"; action: "NavigateToBackScene"; actionArgs: ["Previous"] }
})";
    std::ofstream(*ui_ / "screens" / "ZaviroExams.qml") << R"(
Item { Dialogs {}
  Button { objectName: "btnQotd"; action: "QueastionOfTheDay"; actionArgs: ["ZaviroExams"] }
  Button { objectName: "btnProfile"; action: "DisplayUserProfile"; actionArgs: ["ZaviroExams"] }
  Button { objectName: "btnLogout"; action: "confirmLogout" }
})";
    // The screens the top bar leads to.
    for (const char* target :
         {"QuestionOfTheDay", "ChangeProfilePassword", "QudratSubjectLevels", "Previous"}) {
      // Empty screens are enough, because the tests only ask for the name of the screen reached.
      std::ofstream(*ui_ / "screens" / (std::string(target) + ".qml")) << "Item {}";
    }
    std::ofstream(*ui_ / "screens" / "NoButton.qml") << R"(
Item { Item { objectName: "MessageDialoge"; visible: false
    Text { objectName: "txtAlertHeading" } Text { objectName: "txtUserMessage" } } })";
    testsupport::TestApp::Options options;
    options.ui = ui_->path();
    app_ = std::make_unique<testsupport::TestApp>(options);
  }

  // Puts a user straight into global state without any login request, so it works before or after
  // start. A module of 0 stands for none chosen; authentication type 2 is treated as a social
  // account, type 1 is not. Each call replaces the whole record.
  void signIn(std::int32_t module, std::int32_t authenticationType) {
    wire::AuthenticationResponse user;
    user.UserLoginInfo = wire::UserLoginInfo{};
    user.UserLoginInfo->Id = 5;
    user.UserLoginInfo->UserProfileId = 50;
    user.UserLoginInfo->CatExamModuleId = module;
    user.UserLoginInfo->AuthenticationType = authenticationType;
    app_->global.LoggedInUserDetail = user;
  }

  // The element must exist on the current screen, as the lookup result is used unchecked; the same
  // holds for visible().
  std::string text(const char* element) { return app_->element(element)->text(); }
  bool visible(const char* element) { return app_->element(element)->visible(); }

  // Declared before app_ so that it is destroyed after it: the folder outlives the app that was
  // given its path.
  std::unique_ptr<testsupport::TempFolder> ui_;
  std::unique_ptr<testsupport::TestApp> app_;
};

TEST_F(DialogsAndTopBarTest, MessageDialogShowsTextsWithItsLookAndCloses) {
  app_->start("WithTopBar");
  EXPECT_FALSE(visible("MessageDialoge"));
  auto* dialog = static_cast<DisplayUserMessage_Controller*>(
      app_->app.component(DisplayUserMessage_Controller::Name));
  // Stops the test here, as the lines below call through this pointer.
  ASSERT_NE(dialog, nullptr);
  dialog->DisplayUserMessage("نص", "تنبيه", false);
  EXPECT_TRUE(visible("MessageDialoge"));
  EXPECT_EQ(text("txtUserMessage"), "نص");
  EXPECT_EQ(text("txtAlertHeading"), "تنبيه");
  EXPECT_EQ(app_->element("btnAlert")->image(), "ErrorMessageSprite");
  // Called while the dialog is still open: the new text and look replace the old ones. The last
  // argument picks the button image, false for error and true for success.
  dialog->DisplayUserMessage("تم", "تنبيه", true);
  EXPECT_EQ(text("txtUserMessage"), "تم");
  EXPECT_EQ(app_->element("btnAlert")->image(), "SuccessMessageSprite");
  ASSERT_TRUE(app_->headless.screens.tap("btnAlert"));
  EXPECT_FALSE(visible("MessageDialoge"));
}

// The NoButton screen has no btnAlert to carry the error or success image; showing the message
// must not depend on it.
TEST_F(DialogsAndTopBarTest, MessageDialogWithoutItsButtonStillShowsItsTexts) {
  app_->start("NoButton");
  auto* dialog = static_cast<DisplayUserMessage_Controller*>(
      app_->app.component(DisplayUserMessage_Controller::Name));
  dialog->DisplayUserMessage("رسالة", "خطأ", false);
  EXPECT_TRUE(visible("MessageDialoge"));
  EXPECT_EQ(text("txtUserMessage"), "رسالة");
  EXPECT_EQ(text("txtAlertHeading"), "خطأ");
}

TEST_F(DialogsAndTopBarTest, QuestionOfTheDayNeedsAUserAndAModuleOnTheModuleChoice) {
  app_->start(screens::ZaviroExams);
  // Nobody signed in: the login text, heading left as it was.
  app_->element("txtAlertHeading")->setText("heading before");
  ASSERT_TRUE(app_->headless.screens.tap("btnQotd"));
  // The expected text passes through the app's own shaper, so the comparison holds whether or not
  // shaping alters the string.
  EXPECT_EQ(text("txtUserMessage"), app_->headless.shaper.display(GlobalData::InvalidLoginMessage));
  EXPECT_EQ(text("txtAlertHeading"), "heading before");

  // Signed in now, but with module 0, so the same tap gets past the login check and meets the
  // module check.
  signIn(0, 1);
  ASSERT_TRUE(app_->headless.screens.tap("btnQotd"));
  // Gives a requested screen change the chance to happen, so that staying on the screen means
  // something.
  app_->frames.frame();
  EXPECT_EQ(app_->screen(), screens::ZaviroExams);
  EXPECT_EQ(text("txtUserMessage"),
            app_->headless.shaper.display(GlobalData::ExamModuleChooseMessage));
  EXPECT_EQ(text("txtAlertHeading"), GlobalData::Alert_Dialog_Heading);
  // A refused tap must not leave a scene to return to.
  EXPECT_FALSE(app_->global.QueastionOfTheDayPreviousScene.has_value());
}

// Same user with module 0 as in the refused case above; only the starting screen differs, so the
// module is demanded on ZaviroExams alone.
TEST_F(DialogsAndTopBarTest, QuestionOfTheDayOpensFromAnyOtherScreenEvenWithoutAModule) {
  signIn(0, 1);
  app_->start("WithTopBar");
  ASSERT_TRUE(app_->headless.screens.tap("btnQotd"));
  app_->frames.frame();
  EXPECT_EQ(app_->screen(), screens::QuestionOfTheDay);
  EXPECT_EQ(app_->global.QueastionOfTheDayPreviousScene, "WithTopBar");
}

TEST_F(DialogsAndTopBarTest, ProfileOfASocialAccountOpensNothing) {
  signIn(2, 2);
  app_->start(screens::ZaviroExams);
  ASSERT_TRUE(app_->headless.screens.tap("btnProfile"));
  app_->frames.frame();
  EXPECT_EQ(app_->screen(), screens::ZaviroExams);
  EXPECT_EQ(text("txtUserMessage"),
            app_->headless.shaper.display(
                GlobalData::SocialUsersNotAllowedToChangeProfilePasswordMessage));
  EXPECT_FALSE(app_->global.ProfilePreviousScene.has_value());

  // Only the authentication type changes, from 2 to 1, so it alone decides between the refusal and
  // the profile screen.
  signIn(2, 1);
  ASSERT_TRUE(app_->headless.screens.tap("btnProfile"));
  app_->frames.frame();
  EXPECT_EQ(app_->screen(), screens::ChangeProfilePassword);
  EXPECT_EQ(app_->global.ProfilePreviousScene, screens::ZaviroExams);
  EXPECT_TRUE(app_->log().contains("DisplayUserProfile"));
}

// With a level result on display and the subject flag off, the stored ExamResultBackScene wins
// over the button's own "Previous".
TEST_F(DialogsAndTopBarTest, BackFromALevelResultGoesToItsBackSceneWithTheLoader) {
  app_->start("WithTopBar");
  app_->global.LevelResultToDisplay = true;
  app_->global.CoursetWiseResultDisplay = false;
  app_->global.ExamResultBackScene = "QudratSubjectLevels";
  ASSERT_TRUE(app_->headless.screens.tap("btnBack"));
  app_->frames.frame();
  EXPECT_TRUE(visible("AsyncLoader"));  // the screen loader covers the screen meanwhile
  // One frame was enough to see the loader; the added time lets the load finish before the screen
  // is checked.
  app_->advance(0.5);
  EXPECT_EQ(app_->screen(), "QudratSubjectLevels");
}

// Differs from the test above only in CoursetWiseResultDisplay. ExamResultBackScene is still
// filled in but must be ignored in favour of "Previous".
TEST_F(DialogsAndTopBarTest, BackFromASubjectResultGoesWhereTheScreenSays) {
  app_->start("WithTopBar");
  app_->global.LevelResultToDisplay = true;
  app_->global.CoursetWiseResultDisplay = true;
  app_->global.ExamResultBackScene = "QudratSubjectLevels";
  ASSERT_TRUE(app_->headless.screens.tap("btnBack"));
  app_->advance(0.5);
  EXPECT_EQ(app_->screen(), "Previous");
}

TEST_F(DialogsAndTopBarTest, SignOutAsksFirstAndNoChangesNothing) {
  signIn(2, 1);
  app_->start(screens::ZaviroExams);
  EXPECT_FALSE(visible("ConfirmationMessageDialoge"));
  ASSERT_TRUE(app_->headless.screens.tap("btnLogout"));
  EXPECT_TRUE(visible("ConfirmationMessageDialoge"));
  EXPECT_EQ(text("ConfirmationUserMessage"),
            app_->headless.shaper.display(GlobalData::ApplicationLogOutMessage));
  EXPECT_EQ(app_->global.CurrentConfirmationTypes, 1);
  ASSERT_TRUE(app_->headless.screens.tap("btnNo"));
  EXPECT_FALSE(visible("ConfirmationMessageDialoge"));
  // Lets time pass before the last checks, so a sign-out or screen change that was merely delayed
  // would still be caught.
  app_->advance(0.5);
  EXPECT_EQ(app_->screen(), screens::ZaviroExams);
  EXPECT_TRUE(app_->global.LoggedInUserDetail.has_value());
}

}  // namespace
}  // namespace zaviro::core
