import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The five subjects of the verbal world, each with its completed levels.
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
        key: "LinguisticsSubjectsTitle"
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
                objectName: "btnSubjectVerbalSymmetry"
                picture: "SubjectVerbalSymmetry"
                titleKey: "SubjectVerbalSymmetry"
                color: Theme.violet
                action: "Navigate_To_VerbalSymmetrySubjectLevels"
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
                            objectName: "txt_Verbal_Symmetry_Level_Attempt_detail"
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
                objectName: "btnSubjectCompleteSentences"
                picture: "SubjectCompleteSentences"
                titleKey: "SubjectCompleteSentences"
                color: Theme.violet
                action: "Navigate_To_CompleteSentencesSubjectLevels"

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
                            objectName: "txt_complete_sentences_Level_Attempt_detail"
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
                objectName: "btnSubjectContextualError"
                picture: "SubjectContextualError"
                titleKey: "SubjectContextualError"
                color: Theme.violet
                action: "Navigate_To_ContextualErrorSubjectLevels"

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
                            objectName: "txt_contextual_error_Level_Attempt_detail"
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
                objectName: "btnSubjectReadingComprehension"
                picture: "SubjectReadingComprehension"
                titleKey: "SubjectReadingComprehension"
                color: Theme.violet
                action: "Navigate_To_ReadingComprehensionSubjectLevels"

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
                            objectName: "txt_reading_comprehension_Level_Attempt_detail"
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
                objectName: "btnSubjectOddWord"
                picture: "SubjectOddWord"
                titleKey: "SubjectOddWord"
                color: Theme.violet
                action: "Navigate_To_AbnormalWordSubjectLevels"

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
                            objectName: "txt_Link_and_difference_oddity_Level_Attempt_detail"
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
        action: "Qudrat_Linguistics_BackButton"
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
