import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The Qudrat map: the start camp, the quantitative and the verbal island and
// the treasure at the end, joined by a trail that runs right to left. The map
// is wider than the screen and moves under the two arrows.
Item {
    id: screen

    width: 1280
    height: 720

    MapBackground {}

    TopBar {
        objectName: "TopBar"
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 104
        spacing: 14
        LayoutMirroring.enabled: true

        LocalizedText {
            anchors.verticalCenter: parent.verticalCenter
            key: "MapProgress"
            color: Theme.night
            font.family: Theme.titleFont
            font.pixelSize: 28
            font.bold: true
        }
        Rectangle {
            width: 96
            height: 44
            radius: 22
            color: Theme.orange
            border.color: Theme.white
            border.width: 3

            Text {
                objectName: "txt_Active_Qudrat_Stage_Detail"
                anchors.centerIn: parent
                text: "0/4"
                color: Theme.white
                font.family: Theme.titleFont
                font.pixelSize: 24
                font.bold: true
                Accessible.role: Accessible.StaticText
                // Said with its heading: a bare fraction means nothing heard alone.
                Accessible.name: zaviroHost.localized("MapProgress", zaviroHost.revision) + " " + text
            }
        }
    }

    // Laid out left to right in a mirrored view: on screen the trail starts on
    // the right.
    Item {
        id: viewport
        x: 0
        y: 160
        width: 1280
        height: 500
        clip: true
        transform: Scale {
            origin.x: 640
            xScale: -1
        }

        Item {
            objectName: "ScrollingContent"
            x: 260
            width: 1800
            height: 500

            Behavior on x {
                NumberAnimation {
                    duration: 260
                    easing.type: Easing.OutCubic
                }
            }

            Item {
                id: map
                x: -260
                width: 1800
                height: 500
                // Placed as written inside the mirrored view.
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true

                // The trail between the four places.
                Canvas {
                    anchors.fill: parent
                    onPaint: {
                        var c = getContext("2d")
                        c.reset()
                        c.lineCap = "round"
                        c.strokeStyle = "#7A5230"
                        c.globalAlpha = 0.55
                        c.lineWidth = 9
                        c.setLineDash([3, 3])
                        c.beginPath()
                        c.moveTo(190, 170)
                        c.bezierCurveTo(260, 420, 420, 430, 520, 300)
                        c.bezierCurveTo(620, 170, 760, 120, 860, 260)
                        c.bezierCurveTo(960, 400, 1200, 440, 1330, 300)
                        c.bezierCurveTo(1420, 200, 1500, 160, 1550, 170)
                        c.stroke()
                    }
                }

                StageNode {
                    id: startStage
                    objectName: "btnQudrat_StartStage"
                    // Drawn the right way round inside the mirrored map.
                    transform: Scale {
                        origin.x: 130
                        xScale: -1
                    }
                    x: 60
                    y: 40
                    picture: "StartStage"
                    titleKey: "StartStageTitle"
                    color: Theme.teal
                    action: "Qudrat_StartStage"
                    KeyNavigation.left: kami
                    focus: true

                    SpriteImage {
                        objectName: "StartExamInProgress"
                        x: 186
                        y: -268
                        width: 56
                        height: 56
                        image: "StageInProgress"
                        visible: false
                    }
                    Rectangle {
                        objectName: "LevelStartScoreDetail"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 236
                        height: 74
                        radius: 16
                        color: Theme.card
                        border.color: Theme.sandDark
                        border.width: 2
                        visible: false

                        Column {
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                objectName: "LevelStartMyScore"
                                anchors.right: parent.right
                                color: Theme.ink
                                font.family: Theme.bodyFont
                                font.pixelSize: 18
                                font.bold: true
                            }
                            Text {
                                objectName: "LevelStartTopScore"
                                anchors.right: parent.right
                                color: Theme.inkSoft
                                font.family: Theme.bodyFont
                                font.pixelSize: 16
                            }
                        }
                        SpriteImage {
                            objectName: "LevelStartScoreOrientation"
                            anchors.left: parent.left
                            anchors.leftMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 36
                            height: 36
                            image: "ScoreEqualSprite"
                        }
                    }
                }

                StageNode {
                    id: kami
                    objectName: "btnQudrat_QuantitativeStage"
                    transform: Scale {
                        origin.x: 150
                        xScale: -1
                    }
                    x: 380
                    y: 10
                    width: 300
                    height: 460
                    pictureSize: 260
                    picture: "KamiWorld"
                    titleKey: "KamiWorldTitle"
                    color: Theme.green
                    action: "Qudrat_QuantitativeStage_Subjects"
                    KeyNavigation.left: lafzi
                    KeyNavigation.right: startStage

                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 250
                        height: 164
                        radius: 14
                        color: "#E6FFFDF7"
                        border.color: Theme.sandDark
                        border.width: 2

                        Column {
                            anchors.centerIn: parent
                            spacing: 1
                            SubjectProgress {
                                key: "SubjectGeometry"
                                Text {
                                    objectName: "txt_Number_Level_Attempt_detail"
                                    text: "0/30"
                                    color: Theme.tealDark
                                    font.family: Theme.titleFont
                                    font.pixelSize: 17
                                    font.bold: true
                                }
                            }
                            SubjectProgress {
                                key: "SubjectAlgebra"
                                Text {
                                    objectName: "txt_Algebra_Level_Attempt_detail"
                                    text: "0/30"
                                    color: Theme.tealDark
                                    font.family: Theme.titleFont
                                    font.pixelSize: 17
                                    font.bold: true
                                }
                            }
                            SubjectProgress {
                                key: "SubjectStatistics"
                                Text {
                                    objectName: "txt_Statistics_Level_Attempt_detail"
                                    text: "0/30"
                                    color: Theme.tealDark
                                    font.family: Theme.titleFont
                                    font.pixelSize: 17
                                    font.bold: true
                                }
                            }
                            SubjectProgress {
                                key: "SubjectArithmetic"
                                Text {
                                    objectName: "txt_Mathematics_Level_Attempt_detail"
                                    text: "0/30"
                                    color: Theme.tealDark
                                    font.family: Theme.titleFont
                                    font.pixelSize: 17
                                    font.bold: true
                                }
                            }
                        }
                    }
                }

                StageNode {
                    id: lafzi
                    objectName: "btnQudrat_LinguisticsStage"
                    transform: Scale {
                        origin.x: 150
                        xScale: -1
                    }
                    x: 820
                    y: 0
                    width: 300
                    height: 480
                    pictureSize: 260
                    picture: "LafziWorld"
                    titleKey: "LafziWorldTitle"
                    color: Theme.violet
                    action: "Qudrat_LinguisticsStage_Subjects"
                    KeyNavigation.left: endStage
                    KeyNavigation.right: kami

                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 250
                        height: 200
                        radius: 14
                        color: "#E6FFFDF7"
                        border.color: Theme.sandDark
                        border.width: 2

                        Column {
                            anchors.centerIn: parent
                            spacing: 1
                            SubjectProgress {
                                key: "SubjectVerbalSymmetry"
                                Text {
                                    objectName: "txt_Verbal_Symmetry_Level_Attempt_detail"
                                    text: "0/30"
                                    color: Theme.tealDark
                                    font.family: Theme.titleFont
                                    font.pixelSize: 17
                                    font.bold: true
                                }
                            }
                            SubjectProgress {
                                key: "SubjectCompleteSentences"
                                Text {
                                    objectName: "txt_complete_sentences_Level_Attempt_detail"
                                    text: "0/30"
                                    color: Theme.tealDark
                                    font.family: Theme.titleFont
                                    font.pixelSize: 17
                                    font.bold: true
                                }
                            }
                            SubjectProgress {
                                key: "SubjectContextualError"
                                Text {
                                    objectName: "txt_contextual_error_Level_Attempt_detail"
                                    text: "0/30"
                                    color: Theme.tealDark
                                    font.family: Theme.titleFont
                                    font.pixelSize: 17
                                    font.bold: true
                                }
                            }
                            SubjectProgress {
                                key: "SubjectReadingComprehension"
                                Text {
                                    objectName: "txt_reading_comprehension_Level_Attempt_detail"
                                    text: "0/30"
                                    color: Theme.tealDark
                                    font.family: Theme.titleFont
                                    font.pixelSize: 17
                                    font.bold: true
                                }
                            }
                            SubjectProgress {
                                key: "SubjectOddWord"
                                Text {
                                    objectName: "txt_Link_and_difference_oddity_Level_Attempt_detail"
                                    text: "0/30"
                                    color: Theme.tealDark
                                    font.family: Theme.titleFont
                                    font.pixelSize: 17
                                    font.bold: true
                                }
                            }
                        }
                    }
                }

                StageNode {
                    id: endStage
                    objectName: "btnQudrat_EndStage"
                    transform: Scale {
                        origin.x: 130
                        xScale: -1
                    }
                    x: 1420
                    y: 40
                    picture: "EndStage"
                    titleKey: "EndStageTitle"
                    color: Theme.orange
                    action: "Qudrat_EndStage"
                    KeyNavigation.right: lafzi

                    SpriteImage {
                        objectName: "EndExamInProgress"
                        x: 186
                        y: -268
                        width: 56
                        height: 56
                        image: "StageInProgress"
                        visible: false
                    }
                    Rectangle {
                        objectName: "LevelEndScoreDetail"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 236
                        height: 74
                        radius: 16
                        color: Theme.card
                        border.color: Theme.sandDark
                        border.width: 2
                        visible: false

                        Column {
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                objectName: "LevelEndMyScore"
                                anchors.right: parent.right
                                color: Theme.ink
                                font.family: Theme.bodyFont
                                font.pixelSize: 18
                                font.bold: true
                            }
                            Text {
                                objectName: "LevelEndTopScore"
                                anchors.right: parent.right
                                color: Theme.inkSoft
                                font.family: Theme.bodyFont
                                font.pixelSize: 16
                            }
                        }
                        SpriteImage {
                            objectName: "LevelEndScoreOrientation"
                            anchors.left: parent.left
                            anchors.leftMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 36
                            height: 36
                            image: "ScoreEqualSprite"
                        }
                    }
                }
            }
        }
    }

    // Back towards the start (on the right) and on along the trail (left).
    GameButton {
        objectName: "MoveLeftButton"
        x: 1190
        y: 380
        width: 64
        height: 64
        image: "LeftArrow1"
        action: "MoveContentLeft"
        actionArgs: ["260"]
        accessibleName: zaviroHost.localized("MapBack", zaviroHost.revision)
    }
    GameButton {
        objectName: "MoveRightButton"
        x: 26
        y: 380
        width: 64
        height: 64
        image: "RightArrow1"
        action: "MoveContentRight"
        actionArgs: ["-260"]
        accessibleName: zaviroHost.localized("MapOn", zaviroHost.revision)
    }

    Text {
        objectName: "MainErrorMessage"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 668
        visible: false
        color: Theme.red
        font.family: Theme.bodyFont
        font.pixelSize: 18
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

    StagePanel {
        objectName: "LevelDescription"
        visible: false
        picture: "Compass"

        Text {
            objectName: "txtLevelDescription"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 70
            width: parent.width - 80
            height: 170
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            color: Theme.ink
            font.family: Theme.bodyFont
            font.pixelSize: 24
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 266
            spacing: 28
            LayoutMirroring.enabled: true

            GameButton {
                objectName: "btnPlayStage"
                width: 220
                height: 68
                color: Theme.teal
                labelKey: "Play"
                action: "ShowStageDetailsToPlay"
                accessibleName: zaviroHost.localized("Play", zaviroHost.revision)
            }
            GameButton {
                objectName: "btnCloseLevelDescription"
                width: 220
                height: 68
                color: Theme.red
                labelKey: "Close"
                action: "CloseLevelDescriptionDetails"
                accessibleName: zaviroHost.localized("Close", zaviroHost.revision)
            }
        }
    }

    StagePanel {
        objectName: "StageConfirmationDialog"
        visible: false
        picture: "IconQuestionMark"

        Text {
            objectName: "txtMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 80
            width: parent.width - 80
            height: 150
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            color: Theme.ink
            font.family: Theme.titleFont
            font.pixelSize: 30
            font.bold: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 266
            spacing: 28
            LayoutMirroring.enabled: true

            GameButton {
                objectName: "btnConfirmStage"
                width: 220
                height: 68
                color: Theme.teal
                labelKey: "Confirm"
                action: "ProcessStageExamRequest"
                accessibleName: zaviroHost.localized("Confirm", zaviroHost.revision)
            }
            GameButton {
                objectName: "btnCancelStage"
                width: 220
                height: 68
                color: Theme.red
                labelKey: "Cancel"
                action: "CloseConfirmation"
                accessibleName: zaviroHost.localized("Cancel", zaviroHost.revision)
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
