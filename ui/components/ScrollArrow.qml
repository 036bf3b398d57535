import QtQuick
import "theme.js" as Theme

// A scroll button whose image the controller sets: "ArrowTop", "ArrowDown",
// or their "Grey" forms once the list has reached that end.
Clickable {
    id: arrow

    property string image: "ArrowTop"
    readonly property bool up: arrow.image.indexOf("Top") >= 0
    readonly property bool grey: arrow.image.indexOf("Grey") >= 0

    width: 64
    height: 64
    accessibleName: arrow.up ? "للأعلى" : "للأسفل"

    Rectangle {
        anchors.fill: parent
        radius: 32
        color: arrow.grey ? "#9AA5A4" : Theme.teal
        border.color: Theme.white
        border.width: 3

        Image {
            anchors.centerIn: parent
            width: 40
            height: 40
            sourceSize: Qt.size(40, 40)
            opacity: arrow.grey ? 0.6 : 1
            source: arrow.up ? "../images/IconArrowUp.svg" : "../images/IconArrowDown.svg"
        }
    }
}
