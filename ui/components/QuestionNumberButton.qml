import QtQuick
import "theme.js" as Theme

// One question of a recommended objective: its number on a disc, red when it
// was answered, yellow when it was left; a tap opens its review.
Clickable {
    id: button

    property string text
    property color color: "#F4C43C"
    readonly property bool answered: Qt.colorEqual(button.color, "#E74C3C")

    accessibleName: "السؤال " + button.text + "، " + (button.answered ? "أجبت عنه" : "لم تجب عنه")
    width: 78
    height: 78

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 5
        radius: width / 2
        color: Qt.darker(button.color, 1.3)
    }
    Rectangle {
        width: parent.width
        height: parent.height - 5
        y: button.pressed ? 3 : 0
        radius: width / 2
        color: button.hovered ? Qt.lighter(button.color, 1.08) : button.color
        border.color: Theme.white
        border.width: 3

        Text {
            anchors.centerIn: parent
            text: button.text
            color: Theme.white
            font.family: Theme.titleFont
            font.pixelSize: 28
            font.bold: true
        }
    }
}
