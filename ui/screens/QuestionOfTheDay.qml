import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The day's question is shown by its page, which covers this screen once it
// has loaded; until then (or when the page cannot load) the screen says what
// it waits for and keeps a way back.
Item {
    id: screen

    width: 1280
    height: 720

    MapBackground {}

    Card {
        objectName: "QuestionOfTheDayWaiting"
        anchors.centerIn: parent
        // Under a shown page the wait is over: a reader must not find it.
        visible: !zaviroHost.pageShown
        width: 560
        height: 300

        Column {
            anchors.centerIn: parent
            spacing: 22

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 110
                height: 110
                sourceSize: Qt.size(110, 110)
                source: "../images/Compass.svg"

                RotationAnimation on rotation {
                    from: 0
                    to: 360
                    duration: 2400
                    loops: Animation.Infinite
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "جارٍ فتح سؤال اليوم…"
                color: Theme.night
                font.family: Theme.titleFont
                font.pixelSize: 32
                font.bold: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    GameButton {
        objectName: "btnQuestionOfTheDayBack"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 560
        width: 260
        height: 64
        icon: "IconBack"
        labelKey: "Back"
        color: Theme.teal
        action: "backButton"
    }
}
