import QtQuick
import "../components"
import "../components/theme.js" as Theme

// Every attempt at the level: one line each, and the percentages as a chart.
Item {
    id: screen

    width: 1280
    height: 720

    MapBackground {}

    // The template of the attempt lines: the list makes one for each row in
    // sight and reuses it for the next rows as it scrolls.
    Item {
        objectName: "AllAttempts_PreFeb_Controller"
        visible: false
        property Component delegate: Component {
            AttemptLine {
                required property int index
                objectName: "AllAttempts_PreFeb_Controller#" + (index + 1)
                // Inset so the focus ring around a line stays inside the
                // list's clip.
                x: 8
                width: ListView.view ? ListView.view.width - 16 : 624
                function activate() {
                    ListView.view.model.tap(index)
                }
            }
        }
    }

    Text {
        objectName: "ExamHeading"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 26
        visible: false
        color: Theme.night
        font.family: Theme.titleFont
        font.pixelSize: 36
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Text {
        objectName: "AttemptsLimitNote"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 70
        visible: false
        color: Theme.inkSoft
        font.family: Theme.bodyFont
        font.pixelSize: 18
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Card {
        objectName: "AllAttemptPanel"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 96
        width: 1160
        height: 600

        AttemptsChart {
            objectName: "AttemptsChart"
            anchors.right: parent.right
            anchors.rightMargin: 30
            y: 40
            width: 380
            height: 260
            visible: false
        }

        // The scroll view: its position is 1 at the top, 0 at the bottom;
        // values beyond are held at the ends.
        Item {
            id: list
            objectName: "AllAttemptParentPanel"
            anchors.left: parent.left
            anchors.leftMargin: 40
            y: 30
            width: 640
            height: 530
            clip: true

            property real scrollPosition: 1
            readonly property real contentHeight: lines.contentHeight + lines.topMargin + lines.bottomMargin
            readonly property real range: Math.max(0, contentHeight - height)
            property bool following: false
            // Where the top of the list (its margin included) is.
            readonly property real topEdge: lines.originY - lines.topMargin

            function place() {
                if (following)
                    return
                lines.contentY = topEdge + (1 - Math.max(0, Math.min(1, scrollPosition))) * range
            }
            onScrollPositionChanged: place()
            onRangeChanged: place()

            ListView {
                id: lines
                objectName: "AllAttemptContentPanel"
                anchors.fill: parent
                spacing: 4
                // Room for the first and last lines' focus rings.
                topMargin: 8
                bottomMargin: 8
                cacheBuffer: 280
                boundsBehavior: Flickable.StopAtBounds
                reuseItems: true
                onContentYChanged: {
                    if (!moving)
                        return
                    list.following = true
                    list.scrollPosition = list.range > 0 ? 1 - (contentY - list.topEdge) / list.range : 1
                    list.following = false
                }
            }
        }
        Rectangle {
            objectName: "Scrollbar"
            anchors.left: parent.left
            anchors.leftMargin: 16
            y: 30
            width: 10
            height: 530
            radius: 5
            color: "#EADBB5"
            visible: list.contentHeight > list.height

            Rectangle {
                width: parent.width
                height: Math.max(30, parent.height * list.height / Math.max(1, list.contentHeight))
                y: (parent.height - height) * (1 - Math.max(0, Math.min(1, list.scrollPosition)))
                radius: 5
                color: Theme.teal
            }
        }
        Clickable {
            objectName: "ScrollMoveUp"
            anchors.right: parent.right
            anchors.rightMargin: 250
            y: 340
            width: 64
            height: 64
            accessibleName: "للأعلى"
            action: "MoveUp"
            visible: false

            Rectangle {
                anchors.fill: parent
                radius: 32
                color: Theme.teal
                border.color: Theme.white
                border.width: 3

                Image {
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    sourceSize: Qt.size(40, 40)
                    source: "../images/IconArrowUp.svg"
                }
            }
        }
        Clickable {
            objectName: "ScrollMoveDown"
            anchors.right: parent.right
            anchors.rightMargin: 150
            y: 340
            width: 64
            height: 64
            accessibleName: "للأسفل"
            action: "MoveDown"
            visible: false

            Rectangle {
                anchors.fill: parent
                radius: 32
                color: Theme.teal
                border.color: Theme.white
                border.width: 3

                Image {
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    sourceSize: Qt.size(40, 40)
                    source: "../images/IconArrowDown.svg"
                }
            }
        }
    }

    GameButton {
        objectName: "btnBackButton"
        x: 40
        y: 20
        width: 180
        height: 58
        icon: "IconBack"
        labelKey: "Back"
        fontSize: 20
        color: Theme.orange
        action: "BackToExamResultPage"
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
