import QtQuick
import "theme.js" as Theme

// One question of the answered-question summary: its number on a disc in the
// colour of its outcome (correct, wrong, skipped).
Clickable {
    id: button

    property string text
    property color color: Theme.inkSoft
    property string itemId
    readonly property string outcome: Qt.colorEqual(button.color, "#5BB85D") ? "صحيحة"
                                    : Qt.colorEqual(button.color, "#EF4F45") ? "خاطئة" : "متروكة"

    accessibleName: "السؤال " + button.text + "، " + button.outcome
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
