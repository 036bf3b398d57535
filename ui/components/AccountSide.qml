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

    anchors.left: parent.left
    width: 520
    height: parent.height

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 120
        width: 190
        height: 190
        sourceSize: Qt.size(190, 190)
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
