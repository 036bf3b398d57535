import QtQuick
import "theme.js" as Theme

// A text that acts: secondary ways on and back.
Clickable {
    id: link

    accessibleName: zaviroHost.localized(link.labelKey, zaviroHost.revision)

    property string labelKey
    property color color: Theme.tealDark
    property int fontSize: 20

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 40

    LocalizedText {
        id: label
        anchors.centerIn: parent
        key: link.labelKey
        color: link.color
        font.pixelSize: link.fontSize
        font.bold: true
        font.underline: link.hovered
    }
}
