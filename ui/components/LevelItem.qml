import QtQuick
import "theme.js" as Theme

// One level of a subject's list, made by the list-item pool: the item is
// "Level" N and its parts are found as "Level" N followed by their own names.
// Items sit in a row that zigzags; the line leads to the next level.
Clickable {
    id: level

    property string text
    property int zig: (Positioner.index % 2) * 110

    width: 150
    height: 320

    // The path to the next level. The list is laid out left to right in a
    // mirrored view, so on screen it runs right to left.
    Item {
        objectName: "Line"
        property string image: "LockedLineSprite"
        x: level.width / 2
        y: level.zig + 56 - height / 2
        width: Math.sqrt(150 * 150 + 110 * 110)
        height: 2
        opacity: level.Positioner.isLastItem ? 0 : 1
        transformOrigin: Item.Left
        rotation: level.Positioner.index % 2 === 0 ? 36.25 : -36.25

        Image {
            anchors.fill: parent
            source: parent.image !== "" ? "../images/" + parent.image + ".svg" : ""
            sourceSize: Qt.size(width, Math.max(2, height))
        }
    }

    Item {
        id: face
        y: level.zig
        width: level.width
        height: 200
        // Drawn the right way round inside the mirrored list.
        transform: Scale {
            origin.x: face.width / 2
            xScale: -1
        }

        Item {
            objectName: "Selected"
            anchors.horizontalCenter: parent.horizontalCenter
            y: -6
            width: 124
            height: 124
            visible: false

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.color: Theme.orange
                border.width: 5
                opacity: 0.8
            }
        }
        Item {
            objectName: "AttemptStatus"
            property string image: "LevelLockedSprite"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 112
            height: 112

            Image {
                anchors.fill: parent
                sourceSize: Qt.size(112, 112)
                source: parent.image !== "" ? "../images/" + parent.image + ".svg" : ""
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            text: level.text
            color: Theme.white
            style: Text.Outline
            styleColor: "#662D3047"
            font.family: Theme.titleFont
            font.pixelSize: 34
            font.bold: true
        }
        // A finished level wears its mark: a medal over its stone.
        Image {
            x: parent.width / 2 + 14
            y: -4
            width: 46
            height: 46
            sourceSize: Qt.size(46, 46)
            source: "../images/IconVerified.svg"
            visible: score.visible
        }
        Item {
            objectName: "Lock"
            x: parent.width / 2 + 18
            y: 64
            width: 40
            height: 44
            visible: false

            Image {
                anchors.fill: parent
                sourceSize: Qt.size(40, 44)
                source: "../images/LevelLock.svg"
            }
        }
        Clickable {
            id: score
            objectName: "ScoreDetail"
            action: ""
            anchors.horizontalCenter: parent.horizontalCenter
            y: 116
            width: 146
            height: 74
            visible: false
            accessibleName: level.accessibleName

            Rectangle {
                anchors.fill: parent
                radius: 14
                color: Theme.card
                border.color: Theme.sandDark
                border.width: 2
            }
            Column {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Text {
                    objectName: "MyScore"
                    anchors.right: parent.right
                    color: Theme.ink
                    font.family: Theme.bodyFont
                    font.pixelSize: 16
                    font.bold: true
                }
                Text {
                    objectName: "TopScore"
                    anchors.right: parent.right
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 14
                }
            }
            Item {
                objectName: "ScoreOrientation"
                property string image: "ScoreEqualSprite"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30

                Image {
                    anchors.fill: parent
                    sourceSize: Qt.size(30, 30)
                    source: parent.image !== "" ? "../images/" + parent.image + ".svg" : ""
                }
            }
        }
    }

    // Arrows move to the neighbouring levels: left is the next one on a
    // right-to-left path.
    Keys.onLeftPressed: nextItemInFocusChain(true).forceActiveFocus()
    Keys.onRightPressed: nextItemInFocusChain(false).forceActiveFocus()
}
