import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The result of one level of a subject.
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
        action: "NavigateToQudratStages"
    }

    // The subject-details button is looked up only on a layout that has this.
    Item {
        objectName: "ShowDetailsButton"
        visible: false
    }
    Card {
        objectName: "ResultDetail"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 104
        width: 1120
        height: 580

        ResultRing {
            objectName: "FillCircle"
            anchors.left: parent.left
            anchors.leftMargin: 70
            y: 50
            width: 330
            height: 330
            image: "RedSCircleprite"
            fillAmount: 0
            Accessible.role: Accessible.ProgressBar
            Accessible.name: percentage.text

            Text {
                id: percentage
                objectName: "ExamPercentage"
                anchors.centerIn: parent
                text: "0 %"
                color: Theme.ink
                font.family: Theme.titleFont
                font.pixelSize: 64
                font.bold: true
            }
        }

        Column {
            anchors.right: parent.right
            anchors.rightMargin: 70
            y: 70
            width: 600
            spacing: 22

            Text {
                objectName: "ExamResultMainHeading"
                width: parent.width
                color: Theme.night
                font.family: Theme.titleFont
                font.pixelSize: 38
                font.bold: true
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Row {
                anchors.left: parent.left
                spacing: 14

                Text {
                    objectName: "ExamResultDateHeading"
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 24
                    font.bold: true
                }
                Text {
                    objectName: "ExamResultDate"
                    color: Theme.ink
                    font.family: Theme.bodyFont
                    font.pixelSize: 24
                }
            }
        }

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 70
            y: 410
            spacing: 22

            ResultPanelButton {
                objectName: "btnDetails"
                icon: "IconSubjects"
                labelKey: "ResultSubjectsButton"
                color: Theme.violet
                action: "NavigateToExamSubjectDetail"
            }
            ResultPanelButton {
                objectName: "btnAnswers"
                icon: "IconAnswers"
                labelKey: "ResultAnswersButton"
                color: Theme.teal
                action: "NavigateToExamAnswerPage"
            }
            ResultPanelButton {
                objectName: "btnRecommendations"
                icon: "IconRecommend"
                labelKey: "ResultRecommendationsButton"
                color: Theme.orange
                action: "NavigateToRecomendationPage"
            }
            ResultPanelButton {
                objectName: "btnAllAttempts"
                icon: "IconHistory"
                labelKey: "ResultAttemptsButton"
                color: Theme.night
                action: "NavigateToAllAttempts"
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
