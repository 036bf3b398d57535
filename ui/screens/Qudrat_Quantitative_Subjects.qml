import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The four subjects of the quantitative world, each with its completed levels.
Item {
    id: screen

    width: 1280
    height: 720

    MapBackground {}

    TopBar {
        objectName: "TopBar"
    }

    LocalizedText {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 112
        key: "QuantitativeSubjectsTitle"
        color: Theme.night
        font.family: Theme.titleFont
        font.pixelSize: 40
        font.bold: true
    }

    Item {
        x: 0
        y: 190
        width: 1280
        height: 420
        clip: true

        Item {
            objectName: "ScrollingContent"
            width: 1280
            height: 420

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 40
                spacing: 26
                LayoutMirroring.enabled: true

            SubjectCard {
                objectName: "btnSubjectGeometry"
                picture: "SubjectGeometry"
                titleKey: "SubjectGeometry"
                color: Theme.green
                action: "Navigate_To_QudratNumberSubjectLevels"
                focus: true

                Rectangle {
                    anchors.fill: parent
                    radius: 25
                    color: Theme.sand

                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        LayoutMirroring.enabled: true

                        LocalizedText {
                            key: "LevelsCompleted"
                            color: Theme.inkSoft
                            font.pixelSize: 16
                        }
                        Text {
                            objectName: "txt_Number_Level_Attempt_detail"
                            text: "٠/٣٠"
                            color: Theme.tealDark
                            font.family: Theme.titleFont
                            font.pixelSize: 20
                            font.bold: true
                        }
                    }
                }
            }
            SubjectCard {
                objectName: "btnSubjectAlgebra"
                picture: "SubjectAlgebra"
                titleKey: "SubjectAlgebra"
                color: Theme.green
                action: "Navigate_To_QudratAlgebraSubjectLevels"

                Rectangle {
                    anchors.fill: parent
                    radius: 25
                    color: Theme.sand

                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        LayoutMirroring.enabled: true

                        LocalizedText {
                            key: "LevelsCompleted"
                            color: Theme.inkSoft
                            font.pixelSize: 16
                        }
                        Text {
                            objectName: "txt_Algebra_Level_Attempt_detail"
                            text: "٠/٣٠"
                            color: Theme.tealDark
                            font.family: Theme.titleFont
                            font.pixelSize: 20
                            font.bold: true
                        }
                    }
                }
            }
            SubjectCard {
                objectName: "btnSubjectStatistics"
                picture: "SubjectStatistics"
                titleKey: "SubjectStatistics"
                color: Theme.green
                action: "Navigate_To_QudratStatisticsSubjectLevels"

                Rectangle {
                    anchors.fill: parent
                    radius: 25
                    color: Theme.sand

                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        LayoutMirroring.enabled: true

                        LocalizedText {
                            key: "LevelsCompleted"
                            color: Theme.inkSoft
                            font.pixelSize: 16
                        }
                        Text {
                            objectName: "txt_Statistics_Level_Attempt_detail"
                            text: "٠/٣٠"
                            color: Theme.tealDark
                            font.family: Theme.titleFont
                            font.pixelSize: 20
                            font.bold: true
                        }
                    }
                }
            }
            SubjectCard {
                objectName: "btnSubjectArithmetic"
                picture: "SubjectArithmetic"
                titleKey: "SubjectArithmetic"
                color: Theme.green
                action: "Navigate_To_MathSubjectLevels"

                Rectangle {
                    anchors.fill: parent
                    radius: 25
                    color: Theme.sand

                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        LayoutMirroring.enabled: true

                        LocalizedText {
                            key: "LevelsCompleted"
                            color: Theme.inkSoft
                            font.pixelSize: 16
                        }
                        Text {
                            objectName: "txt_Mathematics_Level_Attempt_detail"
                            text: "٠/٣٠"
                            color: Theme.tealDark
                            font.family: Theme.titleFont
                            font.pixelSize: 20
                            font.bold: true
                        }
                    }
                }
            }
            }
        }
    }

    GameButton {
        objectName: "btnSubjectsBack"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 620
        width: 240
        height: 64
        icon: "IconBack"
        labelKey: "Back"
        color: Theme.teal
        action: "Qudrat_Quantitative_BackButton"
        accessibleName: zaviroHost.localized("Back", zaviroHost.revision)
    }

    Text {
        objectName: "txtError"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 80
        visible: false
        color: Theme.red
        font.family: Theme.bodyFont
        font.pixelSize: 16
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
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
