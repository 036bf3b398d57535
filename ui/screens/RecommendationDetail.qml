import QtQuick
import "../components"
import "../components/theme.js" as Theme

// One recommended objective: where to read about it, the attempt's questions
// on it, and its two lesson videos.
Item {
    id: screen

    width: 1280
    height: 720

    MapBackground {}

    // First in Tab order: it sits at the top of the screen; drawn over
    // what is laid out after it.
    GameButton {
        objectName: "btnBackButton"
        z: 1
        x: 40
        y: 20
        width: 180
        height: 58
        icon: "IconBack"
        labelKey: "Back"
        fontSize: 20
        color: Theme.orange
        action: "BackToExamRecommendations"
    }

    Text {
        objectName: "ObjectiveTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 26
        width: 820
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideLeft
        color: Theme.night
        font.family: Theme.titleFont
        font.pixelSize: 34
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    // The template of the question buttons.
    Item {
        objectName: "Attempted_Question_PreFeb_Controller"
        visible: false
        property Component delegate: Component {
            QuestionNumberButton {}
        }
    }

    Card {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 96
        width: 1120
        height: 600

        Text {
            objectName: "PageReference"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 18
            width: 1000
            horizontalAlignment: Text.AlignHCenter
            color: Theme.inkSoft
            font.family: Theme.bodyFont
            font.pixelSize: 22
            Accessible.name: "المرجع: " + text
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 40
            y: 60
            text: "أسئلتك في هذا الهدف"
            color: Theme.night
            font.family: Theme.bodyFont
            font.pixelSize: 24
            font.bold: true
        }
        Flickable {
            id: list
            objectName: "Attempted_Questions_Main_Panel"
            anchors.left: parent.left
            anchors.leftMargin: 160
            y: 104
            width: 880
            height: 300
            clip: true
            contentWidth: width
            contentHeight: content.height
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds

            // 1 at the top, 0 at the bottom; values beyond are held at the ends.
            property real scrollPosition: 1
            readonly property real range: Math.max(0, contentHeight - height)
            property bool following: false

            function place() {
                if (following)
                    return
                contentY = (1 - Math.max(0, Math.min(1, scrollPosition))) * range
            }
            onScrollPositionChanged: place()
            onRangeChanged: place()
            onContentYChanged: {
                if (!moving)
                    return
                following = true
                scrollPosition = range > 0 ? 1 - contentY / range : 1
                following = false
            }

            Flow {
                id: content
                objectName: "Attempted_QuestionsContentPanel"
                width: parent.width
                spacing: 18
            }
        }
        Rectangle {
            objectName: "Scrollbar"
            anchors.left: parent.left
            anchors.leftMargin: 136
            y: 104
            width: 10
            height: 300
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
        Column {
            anchors.left: parent.left
            anchors.leftMargin: 40
            y: 130
            spacing: 30

            ScrollArrow {
                objectName: "ScrollMoveUp"
                image: "ArrowTopGrey"
                action: "MoveUp"
                visible: false
            }
            ScrollArrow {
                objectName: "ScrollMoveDown"
                image: "ArrowDown"
                action: "MoveDown"
                visible: false
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 460
            spacing: 40

            GameButton {
                objectName: "btnObjectiveVideo"
                width: 340
                height: 72
                icon: "IconVideo"
                text: "فيديو الهدف"
                color: Theme.teal
                action: "DisplayObjectiveVideo"
            }
            GameButton {
                objectName: "btnWholeLessonVideo"
                width: 340
                height: 72
                icon: "IconVideo"
                text: "فيديو الدرس كاملًا"
                color: Theme.violet
                action: "DisplayWholeLessonVideo"
            }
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
