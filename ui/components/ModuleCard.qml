import QtQuick
import "theme.js" as Theme

// A big choice card: picture, title, detail and a ribbon.
Clickable {
    id: choice

    property string image
    property string titleKey
    property string detailKey
    property string ribbonKey
    property color color: Theme.teal

    implicitWidth: 440
    implicitHeight: 420

    Card {
        anchors.fill: parent
        color: choice.hovered ? "#FFFFFF" : Theme.card

        Rectangle {
            width: parent.width
            height: 150
            radius: Theme.radius
            color: choice.color

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: Theme.radius
                color: choice.color
            }
        }
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 40
            width: 160
            height: 160
            sourceSize: Qt.size(160, 160)
            source: choice.image !== "" ? "../images/" + choice.image + ".svg" : ""
        }
        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 214
            key: choice.titleKey
            color: Theme.ink
            font.family: Theme.titleFont
            font.pixelSize: 38
            font.bold: true
        }
        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 282
            width: parent.width - 60
            key: choice.detailKey
            color: Theme.inkSoft
            font.pixelSize: 20
            wrapMode: Text.WordWrap
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height - 74
            width: ribbon.implicitWidth + 48
            height: 46
            radius: 23
            color: choice.color

            LocalizedText {
                id: ribbon
                anchors.centerIn: parent
                key: choice.ribbonKey
                color: Theme.white
                font.pixelSize: 20
                font.bold: true
            }
        }
    }
}
