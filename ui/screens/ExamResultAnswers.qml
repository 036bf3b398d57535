import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The answered-question summary: one numbered button per question in the
// colour of its outcome, and the three counts.
Item {
    id: screen

    width: 1280
    height: 720

    MapBackground {}

    LocalizedText {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 26
        key: "ResultAnswersTitle"
        color: Theme.night
        font.family: Theme.titleFont
        font.pixelSize: 38
        font.bold: true
    }

    // The template of the summary buttons.
    Item {
        objectName: "SummaryButton_PreFeb_Controller"
        visible: false
        property Component delegate: Component {
            SummaryButton {}
        }
    }

    Card {
        objectName: "ExamResultDetailPanel"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 96
        width: 1120
        height: 600

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 50

            Repeater {
                model: [
                    { "name": "Correct_Answers_Count", "key": "ResultCorrectCount", "tint": "#5BB85D" },
                    { "name": "NotCorrect_Answers_Count", "key": "ResultWrongCount", "tint": "#EF4F45" },
                    { "name": "Skipped_Answers_Count", "key": "ResultSkippedCount", "tint": "#F39C12" }
                ]
                delegate: Row {
                    spacing: 12

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 26
                        height: 26
                        radius: 13
                        color: modelData.tint
                    }
                    LocalizedText {
                        anchors.verticalCenter: parent.verticalCenter
                        key: modelData.key
                        font.pixelSize: 22
                        font.bold: true
                    }
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 64
            spacing: 50

            Text {
                objectName: "Correct_Answers_Count"
                width: 170
                text: "0"
                color: Theme.green
                font.family: Theme.titleFont
                font.pixelSize: 34
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                Accessible.name: "الإجابات الصحيحة " + text
            }
            Text {
                objectName: "NotCorrect_Answers_Count"
                width: 170
                text: "0"
                color: Theme.red
                font.family: Theme.titleFont
                font.pixelSize: 34
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                Accessible.name: "الإجابات الخاطئة " + text
            }
            Text {
                objectName: "Skipped_Answers_Count"
                width: 170
                text: "0"
                color: Theme.orangeDark
                font.family: Theme.titleFont
                font.pixelSize: 34
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                Accessible.name: "الأسئلة المتروكة " + text
            }
        }

        Flickable {
            objectName: "ButtonsParentPanel"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 140
            width: 1020
            height: 420
            visible: false
            clip: true
            // Room for the focus ring of the buttons at the edges.
            topMargin: 10
            bottomMargin: 10
            leftMargin: 10
            rightMargin: 10
            contentWidth: width - leftMargin - rightMargin
            contentHeight: buttons.height
            flickableDirection: Flickable.VerticalFlick

            Flow {
                id: buttons
                objectName: "ButtonsContentPanel"
                width: parent.width
                spacing: 18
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
