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
    // Before the first progress is known a short piece runs along the track,
    // so a wait never looks like an empty bar.
    Item {
        anchors.fill: parent
        clip: true
        visible: slider.value <= 0

        Rectangle {
            id: runner
            width: parent.width * 0.3
            height: parent.height
            radius: height / 2
            color: Theme.teal
            x: 0

            SequentialAnimation on x {
                running: slider.visible && slider.value <= 0
                loops: Animation.Infinite
                NumberAnimation {
                    from: 0
                    to: slider.width - runner.width
                    duration: 900
                    easing.type: Easing.InOutQuad
                }
                NumberAnimation {
                    from: slider.width - runner.width
                    to: 0
                    duration: 900
                    easing.type: Easing.InOutQuad
                }
            }
        }
    }
}
