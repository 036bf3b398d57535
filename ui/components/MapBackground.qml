import QtQuick

// The drawn treasure map every screen sits on.
Image {
    anchors.fill: parent
    source: "../images/MapBackground.svg"
    sourceSize: Qt.size(1280, 720)
}
