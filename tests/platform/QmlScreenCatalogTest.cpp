/*
 * Checks how QML source text is turned into a ScreenSpec, whose elements are then looked up by
 * name. parse() takes one screen together with a map from component name to source, and the
 * elements inside a component become part of the screen that uses it. load() does this for a whole
 * UI folder, keeps the screens that parse and lists the others in problems(). The tests go from a
 * handwritten screen through a folder with one broken file to the program's own UI folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/headless/QmlScreenCatalog.h"
#include "support/TempFolder.h"

namespace zaviro::platform {
namespace {

// The root has no objectName, so each use supplies its own. The alias, the signal and the nested
// braces of the handler are syntax the parser has to get past.
const char* kButton = R"(
import QtQuick
Rectangle {
    id: root
    property string action
    property var actionArgs: []
    property alias text: label.text
    signal clicked()
    Text { id: label; color: "white" }
    MouseArea {
        anchors.fill: parent
        onClicked: { if (root.enabled) { zaviroScreen.tap(root.objectName) } }
    }
}
)";

// Names its own root and uses ZButton inside, so reading it means expanding a component within a
// component.
const char* kDialog = R"(
import QtQuick
Item {
    objectName: "MessageDialoge"
    visible: false
    Text { objectName: "txtAlertHeading" }
    Text { objectName: "txtUserMessage"; wrapMode: Text.Wrap }
    ZButton { objectName: "btnAlert"; action: "CloseUserMessage"; image: "ErrorMessageSprite" }
}
)";

TEST(QmlScreenCatalog, ReadsNamesLiteralsActionsAndComponents) {
  // Mixes what the parser must step over (a comment, a grouped property, a function returning an
  // object, a Behavior, an expression across two lines) with the values it must pick up.
  const char* screen = R"(
import QtQuick
import "../components"
// the sign-in screen
Item {
    id: screen
    anchors { fill: parent; margins: 4 }
    function helper(a, b) { return { x: a, y: b }; }
    Behavior on opacity { NumberAnimation { duration: 200 } }
    Column {
        spacing: 8
        Input { objectName: "txtUserName"; placeholder: "e-mail" }
        Text {
            objectName: "Percentage"
            text: "0%"
            font.pixelSize: width > 100
                ? 20 : 14
        }
        ZButton {
            objectName: "btnLogin"
            action: "AuthenticateUser"
            text: qsTr("دخول")
        }
        ZButton { objectName: "btnRegister"; action: "NavigateToRegisterPage"; actionArgs: ["zaviroLogin", 3] }
        LocalizedText { key: "login_title" }
        Image { objectName: "FillBar"; visible: false; source: "a.svg" }
    }
    MessageDialog { }
    MessageDialog { objectName: "SecondDialog" }
    Repeater { model: 3; delegate: Item { objectName: "inDelegate" } }
}
)";
  // Input and LocalizedText are left out of the map on purpose of the checks below: elements of a
  // type without source are still recorded.
  std::map<std::string, std::string> components{{"ZButton", kButton}, {"MessageDialog", kDialog}};
  ScreenSpec spec = QmlScreenCatalog::parse("zaviroLogin", screen, components);

  ASSERT_NE(spec.find("txtUserName"), nullptr);
  ASSERT_NE(spec.find("Percentage"), nullptr);
  EXPECT_EQ(spec.find("Percentage")->text, "0%");
  ASSERT_NE(spec.find("btnLogin"), nullptr);
  EXPECT_EQ(spec.find("btnLogin")->action, "AuthenticateUser");
  EXPECT_FALSE(spec.find("btnLogin")->text.has_value());  // not a literal
  ASSERT_NE(spec.find("btnRegister"), nullptr);
  // Arguments are kept as strings, so the number 3 arrives as "3".
  EXPECT_EQ(spec.find("btnRegister")->args, (std::vector<std::string>{"zaviroLogin", "3"}));
  // An element without an objectName but with a key is filed under "label:" followed by that key.
  ASSERT_NE(spec.find("label:login_title"), nullptr);
  EXPECT_EQ(spec.find("label:login_title")->key, "login_title");
  EXPECT_EQ(spec.find("FillBar")->visible, false);
  ASSERT_NE(spec.find("MessageDialoge"), nullptr);
  // The use on the screen sets neither name nor visibility, so both come from the component's
  // root.
  EXPECT_EQ(spec.find("MessageDialoge")->visible, false);
  EXPECT_EQ(spec.find("btnAlert")->action, "CloseUserMessage");
  EXPECT_EQ(spec.find("btnAlert")->image, "ErrorMessageSprite");
  EXPECT_NE(spec.find("txtAlertHeading"), nullptr);
  // An instance's objectName renames the component's root.
  EXPECT_NE(spec.find("SecondDialog"), nullptr);
  EXPECT_NE(spec.find("inDelegate"), nullptr);
}

TEST(QmlScreenCatalog, ReportsBrokenFilesAndKeepsTheOthers) {
  testsupport::TempFolder ui;
  std::filesystem::create_directories(ui / "screens");
  std::filesystem::create_directories(ui / "components");
  std::ofstream(ui / "screens" / "Good.qml") << "Item { Text { objectName: \"a\" } }";
  // One closing brace short: the Text is closed but the Item is not.
  std::ofstream(ui / "screens" / "Broken.qml") << "Item { Text { objectName: \"a\" }";
  auto catalog = QmlScreenCatalog::load(ui.path());
  // Screens are found by file name without its extension. The ASSERT guards the dereference on the
  // next line.
  ASSERT_NE(catalog.find("Good"), nullptr);
  EXPECT_NE(catalog.find("Good")->find("a"), nullptr);
  EXPECT_EQ(catalog.find("Broken"), nullptr);
  ASSERT_EQ(catalog.problems().size(), 1u);
  EXPECT_NE(catalog.problems()[0].find("Broken"), std::string::npos);
}

TEST(QmlScreenCatalog, EveryScreenOfTheProgramParses) {
  auto catalog = QmlScreenCatalog::load(ZAVIRO_SOURCE_UI_DIR);
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(catalog.problems().empty()) << catalog.problems().front();
}

}  // namespace
}  // namespace zaviro::platform
