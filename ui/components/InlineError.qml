import QtQuick
import "theme.js" as Theme

// A short error line under an input; the code writes and shows it.
Text {
    width: 520
    height: 28
    color: Theme.red
    font.family: Theme.bodyFont
    font.pixelSize: 18
    font.bold: true
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
}
