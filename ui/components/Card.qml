import QtQuick
import "theme.js" as Theme

// A raised, rounded card; children go on its face.
Item {
    id: card

    default property alias content: face.data
    property color color: Theme.card
    property int radius: Theme.radius

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 10
        radius: card.radius
        color: "#33603E14"
    }
    Rectangle {
        id: face
        width: parent.width
        height: parent.height - 8
        radius: card.radius
        color: card.color
        border.color: "#E8D6A8"
        border.width: 2
    }
}
