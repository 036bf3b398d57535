import QtQuick
import "theme.js" as Theme

// One subject's line on a world of the map: its name, then the progress text
// the screen puts in it (completed levels out of thirty).
Row {
    id: line

    property string key

    spacing: 10
    LayoutMirroring.enabled: true

    LocalizedText {
        key: line.key
        width: 150
        horizontalAlignment: Text.AlignRight
        color: Theme.ink
        font.pixelSize: 17
    }
}
