import QtQuick
import "theme.js" as Theme

// A round control of the video's bar with a drawn symbol.
Clickable {
    id: control

    property string image

    width: 64
    height: 64

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: control.hovered ? Qt.lighter(Theme.teal, 1.15) : Theme.teal
        border.color: Theme.white
        border.width: 3

        Image {
            anchors.centerIn: parent
            width: parent.width * 0.55
            height: parent.height * 0.55
            sourceSize: Qt.size(64, 64)
            source: control.image !== "" ? "../images/" + control.image + ".svg" : ""
            // Drawn for a bar that runs left to right; the mirrored bar turns them.
            mirror: control.LayoutMirroring.enabled
        }
    }
}
