import QtQuick
import "../components"
import "../components/theme.js" as Theme

// What to study after the exam: one line per recommended objective.
Item {
    id: screen

    width: 1280
    height: 720

    MapBackground {}

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 26
        text: "التوصيات"
        color: Theme.night
        font.family: Theme.titleFont
        font.pixelSize: 38
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    // The template of the recommendation lines.
    Item {
        objectName: "Recomendation_PreFeb_Controller"
        visible: false
        property Component delegate: Component {
            RecommendationLine {}
        }
    }

    Card {
        objectName: "RecommendationPanel"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 96
        width: 1120
        height: 600

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            text: "اختر هدفًا لترى أسئلتك فيه ودروسه المصورة"
            color: Theme.inkSoft
            font.family: Theme.bodyFont
            font.pixelSize: 22
        }
        Flickable {
            id: list
            objectName: "RecommendationsParentPanel"
            anchors.left: parent.left
            anchors.leftMargin: 56
            y: 70
            width: 900
            height: 500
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
                objectName: "RecommendationContentPanel"
                width: parent.width
                spacing: 0
            }
        }
        Rectangle {
            objectName: "Scrollbar"
            anchors.left: parent.left
            anchors.leftMargin: 30
            y: 70
            width: 10
            height: 500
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
            anchors.right: parent.right
            anchors.rightMargin: 40
            anchors.verticalCenter: parent.verticalCenter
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
