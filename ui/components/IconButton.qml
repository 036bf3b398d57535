import QtQuick
import "theme.js" as Theme

// A round button with a drawn icon and a small caption under it.
Clickable {
    id: button

    property string image
    property string labelKey
    property color color: Theme.teal

    accessibleName: zaviroHost.localized(button.labelKey, zaviroHost.revision)
    implicitWidth: 84
    implicitHeight: 78

    Rectangle {
        id: disc
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        width: 52
        height: 52
        radius: 26
        color: button.hovered ? Qt.lighter(button.color, 1.1) : button.color
        border.color: Theme.white
        border.width: 3

        Image {
            anchors.centerIn: parent
            width: 30
            height: 30
            sourceSize: Qt.size(30, 30)
            source: button.image !== "" ? "../images/" + button.image + ".svg" : ""
        }
    }
    LocalizedText {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: disc.bottom
        anchors.topMargin: 2
        key: button.labelKey
        color: Theme.white
        font.pixelSize: 14
        font.bold: true
    }
}
