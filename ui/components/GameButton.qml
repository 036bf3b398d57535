import QtQuick
import "theme.js" as Theme

// A rounded, raised button. Its face is a colour, or a sprite when `image`
// names one; its label is `text` when the code sets one, else the label
// `labelKey` of the resource file.
Clickable {
    id: button

    property string image
    property string text
    property string labelKey
    property string icon
    property color color: Theme.orange
    property color textColor: Theme.white
    property int fontSize: 22

    accessibleName: button.text !== "" ? button.text : zaviroHost.localized(button.labelKey, zaviroHost.revision)
    implicitWidth: 300
    implicitHeight: 64

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 6
        radius: height / 2
        color: Qt.darker(button.color, 1.35)
        visible: button.image === ""
    }
    Rectangle {
        id: face
        width: parent.width
        height: parent.height - 6
        y: button.pressed ? 3 : 0
        radius: height / 2
        color: button.hovered ? Qt.lighter(button.color, 1.06) : button.color
        visible: button.image === ""

        Rectangle {
            x: parent.radius * 0.6
            y: 4
            width: parent.width - 2 * x
            height: parent.height * 0.16
            radius: height / 2
            color: "#38FFFFFF"
        }
    }
    Image {
        anchors.fill: parent
        source: button.image !== "" ? "../images/" + button.image + ".svg" : ""
        sourceSize: Qt.size(width, height)
        visible: button.image !== ""
    }
    Row {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -3
        spacing: 12

        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            sourceSize: Qt.size(34, 34)
            source: button.icon !== "" ? "../images/" + button.icon + ".svg" : ""
            visible: button.icon !== ""
        }
        // A larger text size grows the label as far as the face has room.
        LocalizedText {
            anchors.verticalCenter: parent.verticalCenter
            width: button.icon === "" ? Math.min(Math.max(implicitWidth + 1, button.width - 32), button.width - 12) : implicitWidth
            height: implicitHeight
            key: button.labelKey
            visible: button.text === "" && button.labelKey !== ""
            color: button.textColor
            font.pixelSize: button.fontSize
            font.bold: true
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: button.icon === "" ? Math.min(Math.max(implicitWidth + 1, button.width - 32), button.width - 12) : implicitWidth
            height: implicitHeight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: button.text
            visible: button.text !== ""
            color: button.textColor
            font.family: Theme.bodyFont
            font.pixelSize: button.fontSize
            font.bold: true
        }
    }
}
