// The account screens by keyboard and screen reader, in the real window: Tab
// walks the inputs and buttons in reading order (right to left, top to
// bottom), every one of them has an Arabic accessible name, Enter in a form
// submits it and Escape is the back key. Also pictures of the account
// dialogs.
#include <QAccessible>
#include <QQuickWindow>

#include "GuiFixture.h"
#include "core/GlobalData.h"
#include "platform/TextShaper.h"

namespace zaviro::testsupport {
namespace {

using core::GlobalData;

// One row describes a screen for both parameterised tests. tabOrder must not be empty, and its
// last entry must be a control that acts on Enter, because the Enter test focuses that entry and
// expects exactly one action.
struct KeyboardCase {
  std::string screen;
  std::vector<std::string> tabOrder;  // the named controls, as Tab reaches them
  std::string firstInput;             // where Enter is pressed ("" : no form)
  std::string submitAction;           // what Enter then does
};

// GoogleTest finds this by argument-dependent lookup and prints the screen's name for a failed
// case; otherwise it would dump the struct's bytes.
void PrintTo(const KeyboardCase& c, std::ostream* os) {
  *os << c.screen;
}

// The table is built on the first call, so its use in the suite's instantiation does not depend on
// the order of static initialisation.
const std::vector<KeyboardCase>& keyboardCases() {
  static const std::vector<KeyboardCase> cases = {
      {"ZaviroLoginOptions",
       {"btnLoginWithEmail", "btnRegisterUser", "btnFacebook", "btnGoogle"},
       "",
       ""},
      {"zaviroLogin",
       {"txtUserName", "Password", "chkFillLoginCheckBox", "btnForgotPassword", "btnLogin",
        "btnFacebook", "btnGoogle", "btnRegister", "btnLoginOptions"},
       "Password",
       "AuthenticateUser"},
      {"RegisterUserOptions",
       {"btnBack", "btnRegisterWithEmail", "btnFacebook", "btnGoogle", "btnHaveAccount"},
       "",
       ""},
      {"RegisterUser",
       {"btnBack", "txtFullName", "txtUserName", "Password", "ConfirmPassword", "MaleOption",
        "FemaleOption", "btnRegister", "btnHaveAccount", "btnOtherRegisterWays"},
       "ConfirmPassword",
       "SubmitUserDetail"},
      {"VerifyUser",
       {"btnBack", "txtVerifyUser", "btnVerify", "txtUserName", "btnUpdateEmail"},
       "txtVerifyUser",
       "VerifyUser"},
      {"VerifyUserSuccessful", {"btnGoToLogin"}, "", ""},
      {"ForgotPassword",
       {"btnBack", "txtUserName", "btnSendCode", "btnHaveCode", "btnBackToLogin"},
       "txtUserName",
       "RecoverForgotPassword"},
      {"ForgotPasswordVerifyCode",
       {"btnBack", "txtVerifyAccessCode", "btnConfirmCode", "btnSendNewCode", "btnBackToLogin"},
       "txtVerifyAccessCode",
       "ForgtPasswordAccessCode"},
      {"CreateNewPassword",
       {"NewPassword", "ConfirmPassword", "btnSavePassword"},
       "ConfirmPassword",
       "CreateNewPasswordAfterForgotPassword"},
      {"ChangeProfilePassword",
       {"btnBack", "OldPassword", "NewPassword", "ConfirmPassword", "btnChangePassword"},
       "ConfirmPassword",
       "ChangePassword"},
  };
  return cases;
}

// One letter from hamza (U+0621) to yeh (U+064A) is enough: "Google" gives false, "دخول" gives
// true at its first letter. Arabic digits, punctuation and the shaped presentation forms lie
// outside the range, so a name made only of those does not count.
bool hasArabicLetter(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() >= 0x0621 && c.unicode() <= 0x064A) return true;
  }
  return false;
}

class AccountKeyboard : public GuiFixture, public ::testing::WithParamInterface<KeyboardCase> {
 protected:
  // The nearest item with a name at or above the keyboard focus.
  std::string focusedControl() {
    // The focus often sits on an unnamed inner text field, so the walk climbs the parents until it
    // meets a name. The result is empty when nothing has the focus or no ancestor is named.
    for (QQuickItem* i = desktop->window().activeFocusItem(); i != nullptr; i = i->parentItem()) {
      if (!i->objectName().isEmpty()) return i->objectName().toStdString();
    }
    return "";
  }
  // Looks at the control and its direct children only, and gives null when none of them is a Tab
  // stop. Callers also use which item comes back: one other than the control itself marks an
  // input.
  QQuickItem* focusTarget(const std::string& control) {
    // An input takes the focus in its text field, a button itself.
    QQuickItem* outer = item(control);
    if (outer == nullptr) return nullptr;
    if (outer->activeFocusOnTab()) return outer;
    for (QQuickItem* child : outer->childItems())
      if (child->activeFocusOnTab()) return child;
    return nullptr;
  }
  // What a screen reader is told about a control.
  QAccessibleInterface* accessible(QQuickItem* target) {
    // Null when Qt has no accessible interface for the item. Qt keeps ownership of the interface,
    // so callers must not delete it.
    return QAccessible::queryAccessibleInterface(target);
  }
  void pressTab() { QTest::keyClick(&desktop->window(), Qt::Key_Tab); }
};

// Walks one full round with Tab, compares it with the table, then asks the accessibility interface
// of each listed control for its name and role.
TEST_P(AccountKeyboard, TabFollowsTheReadingOrderAndEveryControlIsNamed) {
  const KeyboardCase& c = GetParam();
  ASSERT_TRUE(openScreen(c.screen));
  ASSERT_TRUE(processUntil([&] { return desktop->window().isExposed(); }));

  std::vector<std::string> reached;
  // The limit ends the walk if the focus never comes back to the first control. A screen with 4
  // controls gets at most 10 presses, enough to record unexpected stops and show them in the
  // comparison.
  for (std::size_t i = 0; i < c.tabOrder.size() * 2 + 2; ++i) {
    pressTab();
    const std::string control = focusedControl();
    // Tested before the push, so the return to the start is not recorded. With a single control
    // the second Tab finds the same name and stops, leaving just that one entry.
    if (!reached.empty() && control == reached.front()) break;  // round once
    reached.push_back(control);
  }
  EXPECT_EQ(reached, c.tabOrder);

  for (const auto& control : c.tabOrder) {
    QQuickItem* target = focusTarget(control);
    ASSERT_NE(target, nullptr) << control;
    QAccessibleInterface* iface = accessible(target);
    ASSERT_NE(iface, nullptr) << control;
    const QString name = iface->text(QAccessible::Name);
    EXPECT_TRUE(hasArabicLetter(name)) << control << ": \"" << name.toStdString() << "\"";
    EXPECT_NE(name, QStringLiteral("N/A")) << control;
    // An input's focus target is its inner text field, so it differs from the named item; for a
    // button the two are the same.
    const bool isInput = target != item(control);
    // An input must be editable text. For the rest, a check box or radio button role is compared
    // with itself and so accepted, and any other role must be Button.
    EXPECT_EQ(iface->role(),
              isInput ? QAccessible::EditableText
              : iface->role() == QAccessible::CheckBox || iface->role() == QAccessible::RadioButton
                  ? iface->role()
                  : QAccessible::Button)
        << control;
    if (isInput) {
      // A password input says so, and never its text.
      const bool password = item(control)->property("password").toBool();
      // Compared in both directions: a password field must be announced as one, and a plain field
      // must not be.
      EXPECT_EQ(iface->state().passwordEdit, password) << control;
    }
  }
  EXPECT_TRUE(warnings().empty()) << ::testing::PrintToString(warnings());
}

// Three separate checks: Enter in a form input, for screens that have a form; Enter on the last
// control; and Escape. The recorded actions are cleared before each Enter so that only its own
// effect is counted.
TEST_P(AccountKeyboard, EnterSubmitsTheFormAndEscapeGoesBack) {
  const KeyboardCase& c = GetParam();
  ASSERT_TRUE(openScreen(c.screen));
  ASSERT_TRUE(processUntil([&] { return desktop->window().isExposed(); }));
  if (!c.firstInput.empty()) {
    ASSERT_TRUE(click(c.firstInput));
    typeText("abc");
    listener.actions.clear();
    QTest::keyClick(&desktop->window(), Qt::Key_Return);
    // Exactly one action, so a submission sent twice fails too. It has to stop the test, since the
    // next line reads the first entry.
    ASSERT_EQ(listener.actions.size(), 1u);
    EXPECT_EQ(listener.actions[0].name, c.submitAction);
    EXPECT_EQ(screens().find(c.firstInput)->text(), "abc") << "the form keeps what was typed";
  }
  // Enter on a button uses that button.
  listener.actions.clear();
  // Focus is set directly instead of by a click, because a click would use the button and record
  // an action of its own.
  focusTarget(c.tabOrder.back())->forceActiveFocus();
  QTest::keyClick(&desktop->window(), Qt::Key_Return);
  ASSERT_EQ(listener.actions.size(), 1u);

  // Compared with the count just before the key, so earlier back events do not matter.
  const int backs = listener.backs;
  QTest::keyClick(&desktop->window(), Qt::Key_Escape);
  EXPECT_EQ(listener.backs, backs + 1);
}

// The screen name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AccountScreens, AccountKeyboard, ::testing::ValuesIn(keyboardCases()),
                         [](const auto& info) { return info.param.screen; });

// While the message dialog shows, Enter closes it instead of sending the form
// again; the loader takes every key.
class AccountOverlays : public GuiFixture {};

// The same Enter key is tried in three states, with the dialog up, with the loader up and with
// neither, and must give a different result in each.
TEST_F(AccountOverlays, TheDialogTakesTheKeyboardAndTheLoaderSwallowsIt) {
  ASSERT_TRUE(openScreen("RegisterUser"));
  // Puts the focus in a form field first, so Enter would submit the form if the dialog did not
  // take it.
  ASSERT_TRUE(click("txtFullName"));
  screens().find("MessageDialoge")->setVisible(true);
  listener.actions.clear();
  QTest::keyClick(&desktop->window(), Qt::Key_Return);
  ASSERT_EQ(listener.actions.size(), 1u);
  EXPECT_EQ(listener.actions[0].name, "CloseUserMessage");
  // Hidden by hand, so that the loader part starts without the dialog whatever the recorded action
  // does.
  screens().find("MessageDialoge")->setVisible(false);

  screens().find("AsyncLoader")->setVisible(true);
  listener.actions.clear();
  // Enter could submit, Tab could move the focus and Space could press a button; none of them may
  // reach the form while the loader shows.
  QTest::keyClick(&desktop->window(), Qt::Key_Return);
  QTest::keyClick(&desktop->window(), Qt::Key_Tab);
  QTest::keyClick(&desktop->window(), Qt::Key_Space);
  EXPECT_TRUE(listener.actions.empty());
  screens().find("AsyncLoader")->setVisible(false);

  // Back on the form, Enter submits it.
  QTest::keyClick(&desktop->window(), Qt::Key_Return);
  ASSERT_EQ(listener.actions.size(), 1u);
  EXPECT_EQ(listener.actions[0].name, "SubmitUserDetail");
}

// Apart from saving the pictures, this checks which action each dialog's buttons or Enter key
// report.
TEST_F(AccountOverlays, PicturesOfTheAccountDialogs) {
  platform::LogicalOrderShaper shaper;
  ASSERT_TRUE(openScreen("RegisterUser"));
  // Only the screen is opened here, so the test fills in the dialog's texts itself before showing
  // it.
  platform::setText(screens().find("UpdateAccountUserMessage1"),
                    shaper.display(GlobalData::UserEmailExistsOnGoogleMessage1));
  platform::setText(screens().find("UpdateAccountUserMessage2"),
                    shaper.display(GlobalData::UserEmailExistsOnGoogleMessage2));
  screens().find("ConfirmationMessageDialoge")->setVisible(true);
  EXPECT_TRUE(desktop->saveScreenshot(screenshotFolder() / "RegisterUser-Conversion.png"));
  listener.actions.clear();
  ASSERT_TRUE(click("btnConvertContinue"));
  ASSERT_EQ(listener.actions.size(), 1u);
  EXPECT_EQ(listener.actions[0].name, "UpdatesocialAccountInformation");
  ASSERT_TRUE(click("btnConvertCancel"));
  // The list is not cleared between the two clicks, so the cancel action is the newest entry and
  // not the first.
  EXPECT_EQ(listener.actions.back().name, "ConfirmationUserMessage_Controller.CloseUserMessage");

  ASSERT_TRUE(openScreen("ChangeProfilePassword"));
  platform::setText(screens().find("txtPasswordChangeHeading"),
                    shaper.display(GlobalData::Alert_Dialog_Heading));
  platform::setText(screens().find("PasswordChangeMessage"),
                    shaper.display(GlobalData::Password_Changed_Successfully));
  // Shown only after both texts are set, so the picture has the finished dialog.
  screens().find("PasswordChangeMessageDialoge")->setVisible(true);
  EXPECT_TRUE(desktop->saveScreenshot(screenshotFolder() / "ChangeProfilePassword-Changed.png"));
  listener.actions.clear();
  QTest::keyClick(&desktop->window(), Qt::Key_Return);  // the dialog has the keyboard
  ASSERT_EQ(listener.actions.size(), 1u);
  EXPECT_EQ(listener.actions[0].name, "NavigateToMainExamePage");
}

}  // namespace
}  // namespace zaviro::testsupport
