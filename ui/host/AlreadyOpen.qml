import QtQuick
import QtQuick.Controls

// Shown instead of the game when another window of it already uses the same
// data folder: one sentence and a way to close it (Enter or Escape too).
Rectangle {
    id: root
    objectName: "AlreadyOpen"
    width: 720
    height: 300
    color: "#17324D"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    signal closeRequested()

    Text {
        id: sentence
        objectName: "txtAlreadyOpen"
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 36 }
        text: "اللعبة مفتوحة بالفعل في نافذة أخرى على هذا الجهاز. تابع اللعب فيها."
        color: "#FFFFFF"
        font.pixelSize: 28
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Button {
        id: close
        objectName: "btnCloseAlreadyOpen"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 36 }
        text: "إغلاق"
        font.pixelSize: 24
        focus: true
        Accessible.name: "إغلاق هذه الرسالة"
        onClicked: root.closeRequested()
        Keys.onReturnPressed: root.closeRequested()
        Keys.onEnterPressed: root.closeRequested()
    }

    Keys.onEscapePressed: root.closeRequested()
    Component.onCompleted: close.forceActiveFocus()
}
