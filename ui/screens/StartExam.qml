import QtQuick
import "../components"
import "../components/theme.js" as Theme

// Before the exam of a level: how long it lasts (or how much is left of it),
// what the stage is about, and the button that begins it.
Item {
    id: screen

    width: 1280
    height: 720

    MapBackground {}

    Card {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40
        width: 1080
        height: 560

        // The time, on the right (read first).
        Column {
            x: parent.width - width - 60
            y: 50
            width: 300
            spacing: 8

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 180
                height: 180
                sourceSize: Qt.size(180, 180)
                source: "../images/ExamClock.svg"
            }
            Text {
                objectName: "MinuteHeading"
                anchors.horizontalCenter: parent.horizontalCenter
                color: Theme.inkSoft
                font.family: Theme.bodyFont
                font.pixelSize: 24
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                LayoutMirroring.enabled: true

                Text {
                    objectName: "ExamMinutes"
                    color: Theme.orangeDark
                    font.family: Theme.titleFont
                    font.pixelSize: 64
                    font.bold: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text + " " + unit.text
                }
                Text {
                    id: unit
                    objectName: "MinuteHeadingTitle"
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 10
                    color: Theme.ink
                    font.family: Theme.bodyFont
                    font.pixelSize: 28
                }
            }
        }

        // What the stage is about, on the left.
        Column {
            x: 60
            y: 60
            width: 620
            spacing: 18

            LocalizedText {
                width: parent.width
                horizontalAlignment: Text.AlignLeft  // the start of the line in the mirrored window
                key: "StartExamTitle"
                color: Theme.night
                font.family: Theme.titleFont
                font.pixelSize: 38
                font.bold: true
            }
            Text {
                objectName: "Line1Text"
                width: parent.width
                horizontalAlignment: Text.AlignLeft  // the start of the line in the mirrored window
                wrapMode: Text.WordWrap
                color: Theme.ink
                font.family: Theme.bodyFont
                font.pixelSize: 24
                font.bold: true
            }
            Column {
                width: parent.width
                spacing: 6
                Text {
                    objectName: "Line2Text"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft  // the start of the line in the mirrored window
                    wrapMode: Text.WordWrap
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 21
                }
                Text {
                    objectName: "Line3Text"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft  // the start of the line in the mirrored window
                    wrapMode: Text.WordWrap
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 21
                }
                Text {
                    objectName: "Line4Text"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft  // the start of the line in the mirrored window
                    wrapMode: Text.WordWrap
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 21
                }
            }
            Rectangle {
                width: parent.width
                height: 64
                radius: 18
                color: "#E6F6F2"
                border.color: Theme.teal
                border.width: 2

                Text {
                    objectName: "ReviewResultNote"
                    anchors.fill: parent
                    anchors.margins: 12
                    horizontalAlignment: Text.AlignLeft  // the start of the line in the mirrored window
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    color: Theme.tealDark
                    font.family: Theme.bodyFont
                    font.pixelSize: 20
                }
            }
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 624
        spacing: 30
        LayoutMirroring.enabled: true

        GameButton {
            objectName: "btnBeginYourJourny"
            width: 320
            height: 70
            color: Theme.orange
            labelKey: "BeginExam"
            action: "StartExam"
            focus: true
            accessibleName: zaviroHost.localized("BeginExam", zaviroHost.revision)
        }
        GameButton {
            objectName: "btnBackFromStart"
            width: 240
            height: 70
            icon: "IconBack"
            labelKey: "Back"
            color: Theme.teal
            action: "BackFromStartScene"
            accessibleName: zaviroHost.localized("Back", zaviroHost.revision)
        }
    }

    MessageDialog {
        objectName: "MessageDialoge"
        visible: false
    }
    ConfirmationDialog {
        objectName: "ConfirmationMessageDialoge"
        visible: false
    }
    AsyncLoader {
        objectName: "AsyncLoader"
        visible: false
    }
}
