import QtQuick

// The drawn treasure map every screen sits on. A screen whose own places and
// trail scroll over it takes the map without the drawn trail and flags, which
// would otherwise stand still under the moving ones.
Image {
    property bool trail: true

    anchors.fill: parent
    source: trail ? "../images/MapBackground.svg" : "../images/MapBackgroundPlain.svg"
    sourceSize: Qt.size(1280, 720)
}
