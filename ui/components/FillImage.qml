import QtQuick
import "theme.js" as Theme

// An image shown up to `fillAmount` (0 to 1) of its width, filled from the
// reading start (the right, in Arabic) over a sunken track.
Item {
    id: bar

    property string image
    property real fillAmount: 0

    implicitWidth: 640
    implicitHeight: 44

    Rectangle {
        anchors.fill: parent
        anchors.margins: -6
        radius: height / 2
        color: "#7A5230"
        opacity: 0.18
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "#FFF7E2"
        border.color: Theme.sandDark
        border.width: 2
    }
    Item {
        anchors.left: parent.left
        width: parent.width * Math.max(0, Math.min(1, bar.fillAmount))
        height: parent.height
        clip: true

        Image {
            anchors.left: parent.left
            width: bar.width
            height: bar.height
            sourceSize: Qt.size(bar.width, bar.height)
            source: bar.image !== "" ? "../images/" + bar.image + ".svg" : ""
        }
        // A passing bar deepens towards a full score: three quarters reads
        // lighter than all, not the same green.
        Rectangle {
            anchors.fill: parent
            radius: bar.height / 2
            color: Theme.white
            opacity: bar.image === "GreenCircleSprite"
                     ? 0.5 * (1 - Math.max(0, Math.min(1, (bar.fillAmount - 0.5) / 0.5))) : 0
        }
    }
}
