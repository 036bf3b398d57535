import QtQuick

// Dims the screen and takes every tap, so that only what lies on it answers.
Rectangle {
    anchors.fill: parent
    color: "#99102030"

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onWheel: function (wheel) { wheel.accepted = true }
    }
}
