import QtQuick
import "theme.js" as Theme

// The welcoming side of an account screen (where reading starts): a picture,
// a title and a line of detail, all from the resource file unless the code
// writes the texts.
Item {
    id: side

    property string picture: "Logo"
    property string titleKey
    property string detailKey
    property bool onDisc: false
    property color discColor: Theme.teal

    anchors.left: parent.left
    width: 520
    height: parent.height

    // A light icon is drawn on a disc of its own.
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 126
        width: 184
        height: 184
        radius: 92
        color: side.discColor
        border.color: Theme.white
        border.width: 8
        visible: side.onDisc
    }
    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: side.onDisc ? 168 : 120
        width: side.onDisc ? 100 : 190
        height: side.onDisc ? 100 : 190
        sourceSize: Qt.size(width, height)
        source: "../images/" + side.picture + ".svg"
    }
    LocalizedText {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 334
        width: 480
        height: 64
        key: side.titleKey
        color: Theme.night
        font.family: Theme.titleFont
        font.pixelSize: 42
        font.bold: true
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 24
    }
    LocalizedText {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 420
        width: 430
        key: side.detailKey
        color: Theme.inkSoft
        font.pixelSize: 23
        wrapMode: Text.WordWrap
    }
}
