import QtQuick
import "theme.js" as Theme

// One recommended objective; a tap opens it.
Clickable {
    id: line

    property string text
    property color color: "#30504F"

    accessibleName: "الهدف: " + line.text.trim()
    // Laid out as written: the star and the title at the right, where an
    // Arabic line starts, whatever the window's mirroring.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    width: parent ? parent.width : 900
    height: 74

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 8
        radius: 18
        color: line.hovered ? Qt.lighter(line.color, 1.15) : line.color
        border.color: Theme.white
        border.width: 2

        Image {
            id: mark
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            sourceSize: Qt.size(34, 34)
            source: "../images/IconRecommend.svg"
        }
        Text {
            anchors.right: mark.left
            anchors.rightMargin: 14
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            text: line.text
            color: Theme.white
            elide: Text.ElideLeft
            font.family: Theme.bodyFont
            font.pixelSize: 24
            font.bold: true
            horizontalAlignment: Text.AlignRight
        }
    }
}
