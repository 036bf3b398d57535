import QtQuick
import "theme.js" as Theme

// A button of the result screens: an icon over a caption on a coloured tile.
Clickable {
    id: button

    property string icon
    property string labelKey
    property color color: Theme.teal

    accessibleName: zaviroHost.localized(button.labelKey, zaviroHost.revision)
    implicitWidth: 176
    implicitHeight: 112

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 6
        radius: 22
        color: Qt.darker(button.color, 1.35)
    }
    Rectangle {
        width: parent.width
        height: parent.height - 6
        y: button.pressed ? 3 : 0
        radius: 22
        color: button.hovered ? Qt.lighter(button.color, 1.08) : button.color

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 14
            width: 42
            height: 42
            sourceSize: Qt.size(42, 42)
            source: button.icon !== "" ? "../images/" + button.icon + ".svg" : ""
        }
        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 64
            width: parent.width - 12
            key: button.labelKey
            color: Theme.white
            font.pixelSize: 19
            font.bold: true
            elide: Text.ElideRight
        }
    }
}
