import QtQuick
import "theme.js" as Theme

// A slider that only shows progress: `value` from 0 to 1.
Item {
    id: slider

    property real value: 0

    implicitWidth: 360
    implicitHeight: 18

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "#E9DDBF"
    }
    Rectangle {
        anchors.left: parent.left
        width: Math.max(height, parent.width * Math.max(0, Math.min(1, slider.value)))
        height: parent.height
        radius: height / 2
        color: Theme.teal
        visible: slider.value > 0
    }
}
