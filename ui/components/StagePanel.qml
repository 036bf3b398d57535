import QtQuick
import "theme.js" as Theme
import "modal.js" as Modal

// A card over the dimmed map with a picture on top, for the descriptions and
// questions of the stage screens. Children go on the card.
Item {
    id: panel

    default property alias content: card.content
    property string picture: "Compass"
    property int cardWidth: 640
    property int cardHeight: 380

    anchors.fill: parent
    z: 90

    // It holds the keyboard while it shows; Escape reaches the screen's
    // controller, which closes the panel on top.
    property bool keepsKeyboard: true
    property Item returnFocus: null
    onVisibleChanged: Modal.follow(panel, null, Window.activeFocusItem, Window.contentItem)
    Accessible.role: Accessible.Dialog

    Overlay {}

    Card {
        id: card
        anchors.centerIn: parent
        width: panel.cardWidth
        height: panel.cardHeight

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            y: -48
            width: 96
            height: 96
            sourceSize: Qt.size(96, 96)
            source: "../images/" + panel.picture + ".svg"
        }
    }
}
