import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The lesson video: the picture, a spinner while it loads, and a bar with
// play/pause, the steps, the jump to one tenth and the seek bar. Space plays
// or pauses, the arrow keys step, Escape goes back.
Item {
    id: screen

    width: 1280
    height: 720
    focus: true
    // The keys work from the moment the screen shows.
    Component.onCompleted: screen.forceActiveFocus()

    Keys.onSpacePressed: zaviroHost.tapped("", "PlayPause", [])
    Keys.onRightPressed: zaviroHost.tapped("", "StepForward", [])
    Keys.onLeftPressed: zaviroHost.tapped("", "StepBackward", [])
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Home) {
            zaviroHost.tapped("", "MoveVideoToFirst", [])
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#0E1A26"
    }

    // First in Tab order: it sits at the top of the screen; drawn over
    // what is laid out after it.
    GameButton {
        objectName: "btnBackButton"
        z: 1
        x: 40
        y: 16
        width: 180
        height: 58
        icon: "IconBack"
        labelKey: "Back"
        fontSize: 20
        color: Theme.orange
        action: "BackToExamRecommendations"
    }

    VideoSurface {
        objectName: "DisplayVideoRawImage"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 84
        width: 1040
        height: 520
        Accessible.role: Accessible.Animation
        Accessible.name: "فيديو الدرس"
    }

    // The captions the content server offers beside the video.
    Rectangle {
        objectName: "Captions"
        property string text
        anchors.horizontalCenter: parent.horizontalCenter
        y: 604 - height - 14
        width: line.implicitWidth + 36
        height: line.implicitHeight + 14
        radius: 10
        color: "#C0000000"
        visible: false
        Accessible.role: Accessible.StaticText
        Accessible.name: text

        Text {
            id: line
            anchors.centerIn: parent
            text: parent.text
            color: "#FFFFFF"
            font.family: Theme.bodyFont
            font.pixelSize: 26
            horizontalAlignment: Text.AlignHCenter
        }
    }

    // The play symbol over the picture before playback starts.
    VideoControl {
        objectName: "playIcon"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 300
        width: 110
        height: 110
        image: "VideoPlayIcon"
        accessibleName: "تشغيل"
        action: "PlayPause"
    }

    Item {
        objectName: "VideoPreparingAnimation"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 84
        width: 1040
        height: 520
        visible: false
        Accessible.role: Accessible.ProgressBar
        Accessible.name: "جارٍ تحميل الفيديو"

        Rectangle {
            anchors.fill: parent
            color: "#000000"
            opacity: 0.35
        }
        Image {
            objectName: "VideoLoader"
            property string image: "LoadingSpinner_0"
            anchors.centerIn: parent
            width: 96
            height: 96
            sourceSize: Qt.size(96, 96)
            source: "../images/" + image + ".svg"
        }
    }

    Row {
        objectName: "BottomBar"
        // Mirrored with the window: time runs from right to left, as the
        // text does; the arrows point the way the video goes.
        anchors.horizontalCenter: parent.horizontalCenter
        y: 622
        spacing: 18

        VideoControl {
            objectName: "btnMoveVideoToFirst"
            image: "VideoJumpTenth"
            accessibleName: "الانتقال إلى عُشر الفيديو"
            action: "MoveVideoToFirst"
        }
        VideoControl {
            objectName: "btnStepBackward"
            image: "VideoStepBackward"
            accessibleName: "رجوع قليلًا"
            action: "StepBackward"
        }
        Clickable {
            objectName: "PlayButton"
            width: 72
            height: 72
            accessibleName: status.image === "VideoPauseIcon" ? "إيقاف مؤقت" : "تشغيل"
            action: "PlayPause"

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Theme.orange
                border.color: Theme.white
                border.width: 3
            }
            Image {
                id: status
                objectName: "VideoStatus"
                property string image: "VideoPlayIcon"
                anchors.centerIn: parent
                width: 38
                height: 38
                sourceSize: Qt.size(64, 64)
                source: "../images/" + image + ".svg"
            }
        }
        VideoControl {
            objectName: "btnStepForward"
            image: "VideoStepForward"
            accessibleName: "تقدم قليلًا"
            action: "StepForward"
        }

        // The seek bar: a press or a drag seeks to that point.
        Item {
            objectName: "ProgressBar"
            width: 640
            height: 64
            activeFocusOnTab: true
            Accessible.role: Accessible.Slider
            Accessible.name: "موضع الفيديو"
            Keys.onRightPressed: zaviroHost.tapped("", "StepForward", [])
            Keys.onLeftPressed: zaviroHost.tapped("", "StepBackward", [])

            Rectangle {
                id: track
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 14
                radius: 7
                color: "#3B4B5A"

                Rectangle {
                    objectName: "Progress"
                    property real fillAmount: 0
                    anchors.left: parent.left
                    width: parent.width * Math.max(0, Math.min(1, fillAmount))
                    height: parent.height
                    radius: 7
                    color: Theme.orange
                }
            }
            // The focus ring, as on every control.
            Rectangle {
                anchors.fill: parent
                anchors.margins: -4
                radius: 16
                color: "transparent"
                border.color: Theme.focusOuter
                border.width: 2
                visible: parent.activeFocus

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 2
                    radius: 14
                    color: "transparent"
                    border.color: Theme.focusInner
                    border.width: 3
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                // The distance from the bar's start, which is on the right.
                onPressed: function (mouse) {
                    zaviroHost.tapped("", "TrySkip", [width - mouse.x, width])
                }
                onPositionChanged: function (mouse) {
                    if (pressed)
                        zaviroHost.tapped("", "TrySkip", [width - mouse.x, width])
                }
            }
        }
    }

    MessageDialog {
        objectName: "MessageDialoge"
        visible: false
    }
    AsyncLoader {
        objectName: "AsyncLoader"
        visible: false
    }
}
