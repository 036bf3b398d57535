import QtQuick
import "theme.js" as Theme

// A label from the resource file: `key` names its text; "N/A" when the file
// has no such key. It is looked up again each time a screen opens.
Text {
    id: label

    property string key

    text: zaviroHost.localized(label.key, zaviroHost.revision)
    color: Theme.ink
    font.family: Theme.bodyFont
    font.pixelSize: 22
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    lineHeight: 0.9
}
