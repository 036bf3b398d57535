import QtQuick
import "theme.js" as Theme

// A subject on its world's screen: picture, name, and the progress text the
// screen puts on it.
Clickable {
    id: card

    default property alias content: slot.data
    property string picture
    property string titleKey
    property color color: Theme.teal

    accessibleName: zaviroHost.localized(card.titleKey, zaviroHost.revision)
    width: 220
    height: 300

    Card {
        anchors.fill: parent
        color: card.hovered ? "#FFFFFF" : Theme.card

        Rectangle {
            width: parent.width
            height: 92
            radius: Theme.radius
            color: card.color
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: Theme.radius
                color: card.color
            }
        }
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 26
            width: 120
            height: 120
            sourceSize: Qt.size(120, 120)
            source: card.picture !== "" ? "../images/" + card.picture + ".svg" : ""
        }
        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 156
            width: parent.width - 20
            key: card.titleKey
            color: Theme.ink
            font.family: Theme.titleFont
            font.pixelSize: 24
            font.bold: true
            wrapMode: Text.WordWrap
        }
        Item {
            id: slot
            anchors.horizontalCenter: parent.horizontalCenter
            y: 226
            width: parent.width - 30
            height: 50
        }
    }
    Keys.onLeftPressed: nextItemInFocusChain(true).forceActiveFocus()
    Keys.onRightPressed: nextItemInFocusChain(false).forceActiveFocus()
}
