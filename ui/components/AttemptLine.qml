import QtQuick
import "theme.js" as Theme

// One attempt of the history: its title with its number, the date and the
// percentage; a tap opens its result.
Clickable {
    id: line

    required property string examAttemptTitle
    required property string examAttemptDate
    required property string examAttemptPercentage
    required property string examAttemptId

    accessibleName: line.examAttemptTitle + "، " + line.examAttemptDate + "، " + line.examAttemptPercentage
    width: parent ? parent.width : 640
    height: 70

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 6
        radius: 18
        color: line.hovered ? "#FFF3D6" : "#FFF9EA"
        border.color: "#E8D6A8"
        border.width: 2

        Row {
            anchors.fill: parent
            anchors.rightMargin: 24
            anchors.leftMargin: 24
            spacing: 20

            Text {
                width: 190
                height: parent.height
                text: line.examAttemptTitle
                color: Theme.night
                font.family: Theme.bodyFont
                font.pixelSize: 24
                font.bold: true
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                width: 240
                height: parent.height
                text: line.examAttemptDate
                color: Theme.inkSoft
                font.family: Theme.bodyFont
                font.pixelSize: 22
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                width: 120
                height: parent.height
                text: line.examAttemptPercentage
                color: Theme.tealDark
                font.family: Theme.titleFont
                font.pixelSize: 26
                font.bold: true
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignRight
            }
        }
    }
}
