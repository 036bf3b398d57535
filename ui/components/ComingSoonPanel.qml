import QtQuick
import "theme.js" as Theme

// What a screen of a later version shows meanwhile: the map, the logo and a
// note. The screen adds its own way back.
Item {
    anchors.fill: parent

    MapBackground {}

    Card {
        anchors.centerIn: parent
        width: 640
        height: 480

        Column {
            anchors.centerIn: parent
            spacing: 18

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 150
                height: 150
                sourceSize: Qt.size(150, 150)
                source: "../images/Logo.svg"
            }
            LocalizedText {
                anchors.horizontalCenter: parent.horizontalCenter
                key: "ComingNextVersion"
                color: Theme.night
                font.family: Theme.titleFont
                font.pixelSize: 40
                font.bold: true
            }
            LocalizedText {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 520
                horizontalAlignment: Text.AlignHCenter
                key: "ComingSoonDetail"
                color: Theme.inkSoft
                font.pixelSize: 22
                wrapMode: Text.WordWrap
            }
            // Room for the screen's own back button.
            Item {
                width: 1
                height: 64
            }
        }
    }
}
