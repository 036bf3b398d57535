import QtQuick
import "theme.js" as Theme

// A place on the map: its picture, its name on a ribbon, and whatever the
// screen puts on it (score, progress, markers).
Clickable {
    id: node

    default property alias content: extra.data
    property string picture
    property string titleKey
    property color color: Theme.teal
    property int pictureSize: 200
    // Set by the code for a place that cannot be entered yet.
    property bool locked: false

    accessibleName: zaviroHost.localized(node.titleKey, zaviroHost.revision) + (node.locked ? "، مقفل" : "")
    Accessible.description: node.locked ? "يُفتح بعد إنهاء مرحلة البداية" : ""
    width: 260
    height: 330

    Image {
        id: art
        anchors.horizontalCenter: parent.horizontalCenter
        width: node.pictureSize
        height: node.pictureSize * 0.85
        sourceSize: Qt.size(width, height)
        fillMode: Image.PreserveAspectFit
        source: node.picture !== "" ? "../images/" + node.picture + ".svg" : ""
    }
    Rectangle {
        id: ribbon
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: art.bottom
        anchors.topMargin: -6
        width: title.implicitWidth + 44
        height: 46
        radius: 23
        color: node.color
        border.color: Theme.white
        border.width: 3

        LocalizedText {
            id: title
            anchors.centerIn: parent
            key: node.titleKey
            color: Theme.white
            font.family: Theme.titleFont
            font.pixelSize: 22
            font.bold: true
        }
    }
    Item {
        id: extra
        anchors.top: ribbon.bottom
        anchors.topMargin: 8
        width: parent.width
        height: parent.height - y
    }
}
