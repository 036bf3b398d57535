import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The thirty levels of one subject on a winding trail that runs right to
// left. The levels are list items ("LevelItem") that the code places in
// "LevelsContent"; the trail moves sideways under the two arrows.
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
        spacing: 16
        LayoutMirroring.enabled: true

        Text {
            objectName: "SubjectName"
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.night
            font.family: Theme.titleFont
            font.pixelSize: 36
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        GameButton {
            objectName: "btnLevelDescription"
            anchors.verticalCenter: parent.verticalCenter
            width: 54
            height: 54
            icon: "IconQuestion"
            color: Theme.teal
            action: "DisplayLevelDescription"
            accessibleName: zaviroHost.localized("AboutLevels", zaviroHost.revision)
        }
    }

    // Laid out left to right in a mirrored view: on screen level 1 is on the
    // right and the trail runs to the left.
    Item {
        x: 100
        y: 170
        width: 1080
        height: 420
        clip: true
        transform: Scale {
            origin.x: 540
            xScale: -1
        }

        Item {
            objectName: "ScrollingContent"
            x: 1710
            width: 4500
            height: 420

            Behavior on x {
                NumberAnimation {
                    duration: 260
                    easing.type: Easing.OutCubic
                }
            }

            Row {
                objectName: "LevelsContent"
                x: -1710
                y: 30
                // Left to right inside the mirrored view, whatever the window's direction.
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                layoutDirection: Qt.LeftToRight
            }
        }
    }

    // Back towards level 1 (on the right) and on to the later levels (left).
    GameButton {
        objectName: "MoveLeftButton"
        x: 1196
        y: 330
        width: 64
        height: 64
        image: "LefttArrowGrey1"
        action: "MoveContentPane"
        actionArgs: ["900"]
        accessibleName: zaviroHost.localized("PreviousLevels", zaviroHost.revision)
    }
    GameButton {
        objectName: "MoveRightButton"
        x: 20
        y: 330
        width: 64
        height: 64
        image: "RightArrow1"
        action: "MoveContentPane"
        actionArgs: ["-900"]
        accessibleName: zaviroHost.localized("NextLevels", zaviroHost.revision)
    }

    GameButton {
        objectName: "btnLevelsBack"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 620
        width: 240
        height: 64
        icon: "IconBack"
        labelKey: "Back"
        color: Theme.teal
        action: "Navigate_To_Qudrat_BackStages"
        accessibleName: zaviroHost.localized("Back", zaviroHost.revision)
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
            font.pixelSize: 22
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        GameButton {
            objectName: "btnCloseLevelDescription"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 266
            width: 220
            height: 68
            color: Theme.teal
            labelKey: "Close"
            action: "CloseLevelDescription"
            accessibleName: zaviroHost.localized("Close", zaviroHost.revision)
        }
    }

    StagePanel {
        objectName: "LevelUnlockConfirmation"
        visible: false
        picture: "IconKey"
        cardHeight: 420

        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 62
            key: "UnlockLevelTitle"
            font.family: Theme.titleFont
            font.pixelSize: 30
            font.bold: true
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 112
            spacing: 6

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                LayoutMirroring.enabled: true
                LocalizedText {
                    key: "LevelWord"
                    color: Theme.inkSoft
                }
                Text {
                    objectName: "LevelNo"
                    color: Theme.orangeDark
                    font.family: Theme.titleFont
                    font.pixelSize: 24
                    font.bold: true
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                LayoutMirroring.enabled: true
                LocalizedText {
                    key: "SubjectWord"
                    color: Theme.inkSoft
                }
                Text {
                    objectName: "SubjectValue"
                    color: Theme.ink
                    font.family: Theme.bodyFont
                    font.pixelSize: 22
                    font.bold: true
                }
                LocalizedText {
                    key: "CategoryWord"
                    color: Theme.inkSoft
                }
                Text {
                    objectName: "SubjectCategoryValue"
                    color: Theme.ink
                    font.family: Theme.bodyFont
                    font.pixelSize: 22
                    font.bold: true
                }
            }
            LocalizedText {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 560
                key: "UnlockLevelQuestion"
                wrapMode: Text.WordWrap
                font.pixelSize: 22
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 300
            spacing: 28
            LayoutMirroring.enabled: true

            GameButton {
                objectName: "btnConfirmLevelUnlock"
                width: 220
                height: 68
                color: Theme.teal
                labelKey: "Confirm"
                action: "ProcessLevelUnlock"
                accessibleName: zaviroHost.localized("Confirm", zaviroHost.revision)
            }
            GameButton {
                objectName: "btnCancelLevelUnlock"
                width: 220
                height: 68
                color: Theme.red
                labelKey: "Cancel"
                action: "HideLevelUnlockConfirmationScreen"
                accessibleName: zaviroHost.localized("Cancel", zaviroHost.revision)
            }
        }
    }

    StagePanel {
        objectName: "LevelUnlockSuccessConfirmation"
        visible: false
        picture: "LevelUnLockedSprite"

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 90
            spacing: 12
            LayoutMirroring.enabled: true

            LocalizedText {
                key: "UnlockSuccessTitle"
                font.family: Theme.titleFont
                font.pixelSize: 32
                font.bold: true
            }
            Text {
                objectName: "Level_No"
                color: Theme.orangeDark
                font.family: Theme.titleFont
                font.pixelSize: 34
                font.bold: true
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 266
            spacing: 28
            LayoutMirroring.enabled: true

            GameButton {
                objectName: "btnStartUnlockedLevel"
                width: 220
                height: 68
                color: Theme.orange
                labelKey: "StartNow"
                action: "NavigateToStartExamScreen"
                accessibleName: zaviroHost.localized("StartNow", zaviroHost.revision)
            }
            GameButton {
                objectName: "btnCloseUnlockSuccess"
                width: 220
                height: 68
                color: Theme.teal
                labelKey: "Later"
                action: "HideConfirmationScreenAndSetLevelActive"
                accessibleName: zaviroHost.localized("Later", zaviroHost.revision)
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
